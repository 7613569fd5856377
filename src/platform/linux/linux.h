// Running a program of the suite on Linux: the real terminal (or plain
// standard output), the real clock, serial devices and sound under the
// emulated PC.
#pragma once

#include <memory>
#include <string>

#include "platform/line.h"

namespace pc {

enum class LinuxProgram {
  Screen,   // draws its screens on the terminal (ncursesw)
  Console,  // writes lines to standard output only
};

// How a COM port's device name becomes a line device.
using LineOpener = std::unique_ptr<LineDevice> (*)(const std::string& portName, std::string& error);

struct LinuxOptions {
  LinuxProgram program = LinuxProgram::Screen;
  // nullptr: the program has no serial ports.
  LineOpener openLine = &OpenLineDevice;
  // The program takes "--log FILE": what its lines bring is appended to
  // FILE (the option is taken out of the arguments the program sees).
  bool logOption = false;
};

// Builds the platform and the machine (with its UARTs), runs programMain and
// ends the process through pc::Halt. A screen program draws on the
// controlling terminal; standard output gets the console text. Every way out
// gives the terminal and the serial ports back: the program's end, Halt and
// RunError, SIGINT, SIGTERM and SIGHUP (taken at the next safe point through
// the program's end-request procedure, exit code 128 + signal), a crash (the
// crash report, DTR kept, exit code the run-time error number) and a
// sanitizer's report. Returns only when the terminal cannot be used (exit
// code 1, the reason on standard error).
int RunOnLinux(int argc, char** argv, void (*programMain)(), LinuxOptions options = {});

}  // namespace pc
