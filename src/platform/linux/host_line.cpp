/*
 * Reads the inner line, lent or not, and captures only bytes actually returned.
 */
#include "platform/linux/host_line.h"

namespace pc::host {

size_t HostLine::ReadLine(uint8_t* buffer, size_t max) {
  const size_t n = inner_->Read(buffer, max);
  if (capture_ && n > 0) capture_->Append(buffer, n);
  return n;
}

}  // namespace pc::host
