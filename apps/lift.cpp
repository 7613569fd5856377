/*
 * Joins the caller's name and version sentence into one usage text and lets Answer look at the
 * arguments first; only when it has nothing to say does liftMain run under RunOnLinux, whose
 * result becomes the exit status.
 */
#include "apps/lift.h"

#include <string>

#include "apps/usage.h"
#include "platform/linux/linux.h"

namespace usage {

int RunLift(int argc, char** argv, const char* name, const char* versions, void (*liftMain)()) {
  // Kept in a named local because the Program handed to Answer only views the text and does not
  // own it.
  const std::string help = std::string("Usage: ") + name + " SOURCEFILE [DESTFILE]\n\n" + versions + R"(
With one file name the file is replaced by its new form; with two the new
form goes to DESTFILE (a file of that name is replaced) and SOURCEFILE stays
as it is. The new form is written to ZOLTTEMP.$$$ in the destination's
folder first and then takes the destination's name, so the old file stays
whole until the new one is.

  -h, --help  this text
  --version   the program's name and version

Exit status: 0 when the directory is upgraded; 1 when the arguments are
wrong or the source cannot be read, with the message on standard error; the
run-time error's number when reading or writing fails on the way.
)";
  if (const auto answered = Answer({name, help}, argc, argv)) return *answered;
  pc::LinuxOptions options;
  options.program = pc::LinuxProgram::Console;
  options.openLine = nullptr;
  return pc::RunOnLinux(argc, argv, liftMain, options);
}

}  // namespace usage
