/*
 * Splits a line format into driver parameters: "7E1" gives parity E, 7 data bits and 1 stop bit.
 */
#include "dialers/line_format.h"

#include "config/user_config.h"
#include "serial/driver.h"

namespace dialers {

void SetEntryLine(std::string_view lineFormat) {
  auto at = [lineFormat](size_t i) { return i < lineFormat.size() ? lineFormat[i] : ' '; };
  serial::SetLineParams(config::Cfg.Port, uint32_t(config::Cfg.Baud), at(1), at(0) - '0', at(2) - '0');
}

}  // namespace dialers
