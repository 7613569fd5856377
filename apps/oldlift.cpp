// OLDLIFT: converts a version-3 directory file into the current format.
#include "platform/linux/linux.h"
#include "upgrade/upgrade.h"

int main(int argc, char** argv) {
  pc::LinuxOptions options;
  options.program = pc::LinuxProgram::Console;
  options.openLine = nullptr;
  return pc::RunOnLinux(argc, argv, upgrade::OldLiftMain, options);
}
