// Which kind of line device a port name asks for.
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

}  // namespace

std::unique_ptr<LineDevice> OpenLineDevice(const std::string& portName, std::string& error) {
  for (const Kind& k : kKinds)
    if (portName.compare(0, k.prefix.size(), k.prefix) == 0) return k.open(portName.substr(k.prefix.size()), error);
  if (portName.empty()) {
    error = "no line device named";
    return nullptr;
  }
  return lines::OpenTty(portName, error);
}

}  // namespace pc
