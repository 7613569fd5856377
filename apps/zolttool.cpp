// ZoltTool: dialing-directory files to ".ICE" text and back.
#include "dirtool/zolttool.h"
#include "platform/linux/linux.h"

int main(int argc, char** argv) {
  pc::LinuxOptions options;
  options.openLine = nullptr;  // no serial ports
  return pc::RunOnLinux(argc, argv, [] { dirtool::ZoltToolMain(); }, options);
}
