// OLDLIFT: converts a version-3 directory file into the current format.
#include "apps/usage.h"
#include "platform/linux/linux.h"
#include "upgrade/upgrade.h"

namespace {

constexpr usage::Program kProgram{"oldlift", R"(Usage: oldlift SOURCEFILE [DESTFILE]

Upgrades a dialing directory of version 3 (138-byte records without a
header) to the current format. With one file name the file is replaced by
its new form; with two the new form goes to DESTFILE (a file of that name is
replaced) and SOURCEFILE stays as it is. The new form is written to
ZOLTTEMP.$$$ in the destination's folder first and then takes the
destination's name, so the old file stays whole until the new one is.

  -h, --help  this text
  --version   the program's name and version

Exit status: 0 when the directory is upgraded; 1 when the arguments are
wrong or the source cannot be read, with the message on standard error; the
run-time error's number when reading or writing fails on the way.
)"};

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = usage::Answer(kProgram, argc, argv)) return *answered;
  pc::LinuxOptions options;
  options.program = pc::LinuxProgram::Console;
  options.openLine = nullptr;
  return pc::RunOnLinux(argc, argv, upgrade::OldLiftMain, options);
}
