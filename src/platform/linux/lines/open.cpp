// Which kind of line device a port name asks for.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstring>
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
  // Read with the C library: a C++ stream here would set up the whole C++
  // locale at every start.
  char stat[512];
  const int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = read(fd, stat, sizeof stat - 1);
  close(fd);
  if (n <= 0) return 0;
  stat[n] = '\0';
  const char* nameEnd = std::strrchr(stat, ')');
  unsigned long tty = 0;
  if (!nameEnd || std::sscanf(nameEnd + 1, " %*s %*d %*d %*d %lu", &tty) != 1 || tty == 0) return 0;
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
