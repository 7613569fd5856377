// Which kind of line device a port name asks for.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/linux/lines/internal.h"

namespace pc {

namespace {

std::unique_ptr<LineDevice> OpenSim(const std::string& file, std::string& error) {
  return OpenSimWorldLine(file, error);
}

struct Kind {
  std::string_view prefix;
  std::unique_ptr<LineDevice> (*open)(const std::string& rest, std::string& error);
};

constexpr Kind kKinds[] = {
    {"rfc2217://", lines::OpenRfc2217},
    {"tcp://", lines::OpenTcp},
    {"sim:", OpenSim},
};

// The controlling terminal's device number, from field 7 of
// /proc/self/stat (after the command name in parentheses); 0 when none.
dev_t ControllingTerminal() {
  std::ifstream file("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return 0;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string state;
  long parent = 0, group = 0, session = 0;
  unsigned long tty = 0;
  if (!(fields >> state >> parent >> group >> session >> tty) || tty == 0) return 0;
  return makedev((tty >> 8) & 0xFFF, (tty & 0xFF) | ((tty >> 12) & 0xFFF00));
}

// The terminal the program runs on is no serial line: opening it as one
// would take the keyboard and the screen away from the program.
bool IsOwnTerminal(const std::string& path) {
  struct stat device{};
  if (stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return false;
  return device.st_rdev == makedev(5, 0) || device.st_rdev == ControllingTerminal();  // 5,0: /dev/tty
}

}  // namespace

std::unique_ptr<LineDevice> OpenLineDevice(const std::string& portName, std::string& error) {
  for (const Kind& k : kKinds)
    if (portName.compare(0, k.prefix.size(), k.prefix) == 0) return k.open(portName.substr(k.prefix.size()), error);
  if (portName.empty()) {
    error = "no line device named";
    return nullptr;
  }
  if (IsOwnTerminal(portName)) {
    error = portName + ": the terminal this program runs on, not a serial port";
    return nullptr;
  }
  return lines::OpenTty(portName, error);
}

}  // namespace pc
