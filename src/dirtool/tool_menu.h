// ZoltTool's menu driver: fixed colours, hot-key letters drawn in their own
// colour, the bar drawn by changing attributes only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace dirtool {

constexpr int kToolMenuMaxItems = 14;

struct ToolMenuRecord {
  int ItemCount = 0;
  int ItemWidth = 0;
  std::string HotKeys;                                   // upper-case, one per item
  std::array<uint8_t, kToolMenuMaxItems> HotKeyPos{};    // 0-based place of the hot key in its item
  std::array<std::string, kToolMenuMaxItems> Items;
  std::string Title;
  uint8_t BorderStyle = 2;
};

// "ZOLT Tool": export, import, exit (hot keys 1, 2, E).
extern const ToolMenuRecord kToolMenu;

// Shows the menu centred on a 25 x 80 screen, lets the user choose with the
// arrow keys and Enter or a hot key, closes it and returns the hot key.
char RunToolMenu(const ToolMenuRecord& menu);

}  // namespace dirtool
