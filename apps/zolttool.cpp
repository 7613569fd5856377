// ZoltTool: dialing-directory files to ".ICE" text and back.
#include "apps/usage.h"
#include "dirtool/zolttool.h"
#include "platform/linux/linux.h"

namespace {

// The two file names are asked for in the program's dialog, so no option takes a value and valued
// stays empty.
constexpr usage::Program kProgram{"zolttool", R"(Usage: zolttool

Turns a dialing directory (CITY.LIS, DC.LIS, CODE-1.206, ...) into
fixed-column text (".ICE", one 74-column line an entry) that any text editor
can change, and such text back into a directory: 1 or 2 in its menu, then
the source and the destination file, each named in full with its extension
(CAPAL-1.206, CAPAL-1.ICE). It runs in a terminal of 80x25 or more and takes
no other arguments.

  -h, --help  this text
  --version   the program's name and version

Files: the two named in its dialog, in any folder (the destination is
replaced).
)"};

}  // namespace

int main(int argc, char** argv) {
  // Help and version come first: "zolttool x --version" prints the version with status 0, while
  // "zolttool x" goes on to the refusal and ends with 2.
  if (const auto answered = usage::Answer(kProgram, argc, argv)) return *answered;
  if (const auto refused = usage::RefuseArguments(kProgram, argc, argv)) return *refused;
  pc::LinuxOptions options;
  options.openLine = nullptr;  // no serial ports
  return pc::RunOnLinux(argc, argv, [] { dirtool::ZoltToolMain(); }, options);
}
