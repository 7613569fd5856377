// The attribute byte of a screen cell.
#pragma once

#include <cstdint>

namespace screen {

// (background x 16 + foreground) without the blink bit.
constexpr uint8_t MakeAttr(uint8_t background, uint8_t foreground) {
  return uint8_t((background * 16 + foreground) & 0x7F);
}

}  // namespace screen
