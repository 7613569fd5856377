// ZOLT206: dials Telenet, connects to a PC Pursuit city and dials its BBSs
// from a dialing directory until one answers.
#include "platform/linux/linux.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  pc::LinuxOptions options;
  options.logOption = true;  // --log FILE: what the line brings, kept in FILE
  return pc::RunOnLinux(argc, argv, shell::Zolt206Main, options);
}
