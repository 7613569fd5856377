// ZOLTGEN: writes the login scripts of the communications programs.
#include "apps/usage.h"
#include "platform/linux/linux.h"
#include "scriptgen/generator.h"

namespace {

// valued stays empty because no option takes a value, so Answer looks at each argument in turn and
// "zoltgen x --help" still prints the usage.
constexpr usage::Program kProgram{"zoltgen", R"(Usage: zoltgen

Writes the login script with which a communications program (Procomm Plus,
Boyan, GT Power, Qmodem or Telix) dials the local Telenet number, answers
Telenet's terminal prompt and starts "zolt206 -D". Every start opens on the
user configuration of ZOLT206.CFG (first made from the defaults when there
is none); Esc saves it and shows the menu, whose G asks for the program, the
speed and the modem's connect message. It runs in a terminal of 80x25 or
more and takes no other arguments.

  -h, --help  this text
  --version   the program's name and version

Files, in the current folder:
  ZOLT206.CFG
              the user configuration zolt206 uses too (read and saved)
  ZOLT-12.ASP, ZOLT-24.ASP, ZOLT-12.BSC, ZOLT-12.SCR, ZOLT-12.QMS,
  ZOLT-12.SLT, ...
              the scripts it writes, for 1200 or 2400 bit/s (a script of
              the same name is replaced)
)"};

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = usage::Answer(kProgram, argc, argv)) return *answered;
  // Has to follow Answer, because it turns away any argument, --help too. Past this line the
  // command line is known to hold no arguments.
  if (const auto refused = usage::RefuseArguments(kProgram, argc, argv)) return *refused;
  pc::LinuxOptions options;
  options.openLine = nullptr;  // never opens the serial port
  // The lambda drops whatever ZoltGenMain may return; the exit status is the one RunOnLinux gives.
  return pc::RunOnLinux(argc, argv, [] { scriptgen::ZoltGenMain(); }, options);
}
