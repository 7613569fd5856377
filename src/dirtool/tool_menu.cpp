#include "dirtool/tool_menu.h"

#include "codec/upper_case.h"
#include "dirtool/toolscreen.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/keys.h"
#include "serial/tunes.h"

namespace dirtool {

// Place 3 is the character after the three leading blanks, and the items are padded to the full
// width of 40 so that the bar covers the whole line.
const ToolMenuRecord kToolMenu = {
    3,
    40,
    "12E",
    {3, 3, 3},
    {"   1. Convert 2.06 directory to ASCII   ", "   2. Convert ASCII to 2.06 directory   ",
     "   E. Exit                              "},
    "ZOLT Tool",
    2,
};

namespace {

struct MenuColours {
  int window, title, highlight, hotKey;
};

MenuColours Colours() {
  // The bar is set through ToolSetAttrBlock, which has no monochrome rule, so the monochrome
  // colours must be chosen here.
  if (MonochromeScreen()) return {kMonoAttr, kMonoAttr, 0x30, kMonoAttr};
  return {0x70, 0x7F, 0x0F, 0x74};
}

// The item's hot-key character again in its own colour.
void DrawHotKey(const ToolMenuRecord& m, int i, const MenuColours& c) {
  const std::string& item = m.Items[i - 1];
  const size_t at = m.HotKeyPos[i - 1];
  if (at < item.size()) ToolWriteAt(i, 2 + int(at), c.hotKey, item.substr(at, 1));
}

void SetItemAttr(const ToolMenuRecord& m, int i, int attr) {
  ToolSetAttrBlock(i, 2, 1, int(m.Items[i - 1].size()), attr);
}

void OpenMenu(const ToolMenuRecord& m, const MenuColours& c) {
  const int n = m.ItemCount, w = m.ItemWidth;
  screen::SetCursorHidden(0x2000);
  // For 3 items of width 40 this is a box of 5 rows and 44 columns at row 10, column 18: a frame
  // and one blank on either side of the items.
  ToolOpenWindow((25 - (n + 2)) / 2, (80 - (w + 4)) / 2, n + 2, w + 4, c.window, c.window,
                 m.BorderStyle, 6);
  ToolWriteFrameText(screen::kEdgeTop, screen::kAlignCentre, c.title, m.Title);
  for (int i = 1; i <= n; ++i) {
    ToolWriteAt(i, 2, screen::kKeepAttr, m.Items[i - 1]);
    DrawHotKey(m, i, c);
  }
}

// The item whose hot key is key (upper-cased), or 0.
int ItemOfHotKey(const ToolMenuRecord& m, uint16_t key) {
  if (key >= 0x100) return 0;
  const char upper = codec::UpperCase(char(key));
  for (int i = 1; i <= m.ItemCount && i <= int(m.HotKeys.size()); ++i)
    if (m.HotKeys[i - 1] == upper) return i;
  return 0;
}

// The bar's move for an extended key: -1, +1, or 0 (not a bar key).
int BarStep(uint16_t key) {
  if (key == serial::kKeyUp) return -1;
  if (key == serial::kKeyDown) return 1;
  return 0;
}

}  // namespace

char RunToolMenu(const ToolMenuRecord& m) {
  const MenuColours c = Colours();
  const int n = m.ItemCount;
  OpenMenu(m, c);
  int current = 1, chosen = 0;
  while (chosen == 0) {
    SetItemAttr(m, current, c.highlight);
    ToolGotoRC(current, 2);
    const uint16_t key = serial::GetKey();
    if (key == serial::kKeyEnter) {
      chosen = current;
    } else if (key >= 0x100) {
      const int step = BarStep(key);
      if (step == 0) {
        serial::Beep();
        continue;
      }
      // The bar has painted over the hot key's colour, so the letter is drawn again after the line
      // gets its window colour back.
      SetItemAttr(m, current, c.window);
      DrawHotKey(m, current, c);
      // Wraps at both ends: with 3 items, up from 1 gives (1 - 1 + 3 - 1) % 3 + 1 = 3, and down
      // from 3 gives 6 % 3 + 1 = 1.
      current = (current + step + n - 1) % n + 1;
    } else if ((chosen = ItemOfHotKey(m, key)) == 0) {
      serial::Beep();
    }
  }
  screen::CloseWindow();
  screen::SetCursorHidden(0);
  return m.HotKeys[chosen - 1];
}

}  // namespace dirtool
