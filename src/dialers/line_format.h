// The serial line switched to an entry's format once it is connected.
#pragma once

#include <string_view>

namespace dialers {

// The configured port and speed with lineFormat's data bits, parity and stop
// bits ("8N1", "7E1"); a character missing from a short format counts as a
// blank, which the driver takes as 8 bits, no parity, 1 stop bit.
void SetEntryLine(std::string_view lineFormat);

}  // namespace dialers
