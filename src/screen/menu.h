// The menu driver: a vertical pop-up menu chosen from with the arrow keys
// and Enter or by an item's hot key.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace screen {

constexpr int kMenuMaxItems = 14;

// A menu description, kept as a constant in the program's data.
struct MenuRecord {
  int ItemCount = 0;                     // 1..14
  int ItemWidth = 0;                     // the window is ItemWidth + 4 wide
  std::string HotKeys;                   // 14 upper-case characters, spaces beyond ItemCount
  std::array<std::string, kMenuMaxItems> Items;  // each ItemWidth characters
  std::string Title;                     // centred in the top frame line
  uint8_t BorderStyle = 2;
  int BorderAttr = 0;
  int ItemAttr = 0;                      // window attribute, items not highlighted
  uint8_t HighlightBack = 0;             // 0..7
  uint8_t HighlightFore = 0;             // 0..15
  int TitleAttr = 0;
};

// Shows the menu, lets the user choose, closes it and returns the chosen
// item's hot key.
char RunMenu(const MenuRecord& menu);

}  // namespace screen
