// ZOLTGEN: writes the login scripts of the communications programs.
#include "platform/linux/linux.h"
#include "scriptgen/generator.h"

int main(int argc, char** argv) {
  pc::LinuxOptions options;
  options.openLine = nullptr;  // never opens the serial port
  return pc::RunOnLinux(argc, argv, [] { scriptgen::ZoltGenMain(); }, options);
}
