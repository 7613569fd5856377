// ZOLT206: dials Telenet, connects to a PC Pursuit city and dials its BBSs
// from a dialing directory until one answers.
#include <string_view>

#include "apps/usage.h"
#include "platform/linux/linux.h"
#include "shell/program.h"

namespace {

// Answer skips the argument after --log, so in "zolt206 --log --version" the second word is the
// value of --log and no version is printed. Names are compared exactly, letter case included.
constexpr std::string_view kValued[] = {"--log"};

// --log is described here, listed in kValued and switched on through logOption in main; the three
// belong together, and a change to one needs the others.
constexpr const char* kHelp = R"(Usage: zolt206 [-D] [-I] [-M] [-A] [-N] [-C] [-E] [--log FILE]

Dials the local Telenet number, asks PC Pursuit for the outdial modem of a
distant city, then has it dial the city's bulletin-board systems from a
dialing directory until one answers, and hands the line and a login script
to the communications program (or to its own terminal). It runs in a
terminal of 80x25 or more, in the folder that holds its files.

Options, in any order and letter case (other arguments are ignored):
  -D          started again by the communications program: keep the line
              up, take the port's speed and format, end with DTR raised
              after a connection
  -I          edit the user configuration at start-up, from the defaults
  -M          monochrome menus
  -A          start dialing as soon as a dialing directory opens
  -N          do not save a directory left with Esc
  -C          ignore a missing carrier (a line that does not signal it)
  -E          send the outdial modem's set-up sequence before dialing
  --log FILE  append every byte the line brings to FILE, as it comes
  -h, --help  this text
  --version   the program's name and version

Environment:
  ZOLT206_COM1 .. ZOLT206_COM4
              the line of each serial port: a tty such as /dev/ttyUSB0 (a
              real modem), rfc2217://HOST:PORT (a network serial server,
              pcpsim), tcp://HOST:PORT, sim: or sim:FILE (the simulated
              world, built in or from a scenario file). Unset, COM1 is sim:
              and COM2 to COM4 are /dev/ttyS1 to /dev/ttyS3. A real modem:
              ZOLT206_COM1=/dev/ttyUSB0 zolt206
  ZOLT206_SOUND
              pcm (PulseAudio, the default), bell or off
  ZOLT206_MONO
              1: a monochrome screen
  ZOLT206_DOWNLOADS
              the folder ZMODEM downloads go to (rz, of lrzsz, receives
              them); by default the current folder
  COMSPEC, SHELL
              the shell the terminal's F5 starts

Files:
  ZOLT206.CFG, ZOLT206.CLR
              the user and the colour configuration, in the current folder
  CITY.LIS, DC.LIS, CODE-1.206 ... CODE-99.206
              the city list, the direct-connect list and the boards of each
              city, in the configuration's support folder
  LastCity.ice, chain.scr, generic.scr, the boards' own scripts
              the hand-off to the communications program, in the current
              folder

zolt206-demo lays out a working folder with the demo's city list,
directories and scripts in $XDG_DATA_HOME/zolt206 (by default
~/.local/share/zolt206) and starts zolt206 there on the simulated world.
)";

}  // namespace

int main(int argc, char** argv) {
  // Help and version are settled before RunOnLinux is entered. The Program built here is a
  // temporary, but it lasts until Answer has returned and views only static text.
  if (const auto answered = usage::Answer({"zolt206", kHelp, kValued}, argc, argv)) return *answered;
  // openLine keeps its default here, because this program does use the line; zoltgen and zolttool
  // set it to null.
  pc::LinuxOptions options;
  options.logOption = true;  // --log FILE: what the line brings, kept in FILE
  // RefuseArguments is not called, since the usage says that other arguments are ignored. argv
  // goes on whole to RunOnLinux, options and all, and the result is the exit status.
  return pc::RunOnLinux(argc, argv, shell::Zolt206Main, options);
}
