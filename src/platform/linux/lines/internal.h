// The line device kinds behind OpenLineDevice.
#pragma once

#include <memory>
#include <string>

#include "platform/line.h"

namespace pc::lines {

std::unique_ptr<LineDevice> OpenTty(const std::string& path, std::string& error);
// A crash keeps DTR up on the open serial ports (HUPCL cleared, so that the
// close at the process's end does not drop it), as the run-time error
// report's close does, and gives their locks up. Async-signal-safe.
void KeepSerialPortsUp();
std::unique_ptr<LineDevice> OpenTcp(const std::string& address, std::string& error);
std::unique_ptr<LineDevice> OpenRfc2217(const std::string& address, std::string& error);

// A device of kind Line opened on name, or nullptr with the reason in error.
template <typename Line>
std::unique_ptr<LineDevice> OpenAs(const std::string& name, std::string& error) {
  auto line = std::make_unique<Line>();
  if (!line->Open(name, error)) return nullptr;
  return line;
}

}  // namespace pc::lines
