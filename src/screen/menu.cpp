/*
 * Runs a pop-up menu from opening its window to returning a hot key. RunMenu adjusts a copy of the
 * record, draws the items and enters a key loop that moves the bar until Enter or a hot key ends
 * it, then closes the window. Items are numbered from 1 and drawn relative to the current window,
 * so the menu's window has to be open before drawing starts.
 */
#include "screen/menu.h"

#include <algorithm>

#include "codec/upper_case.h"
#include "screen/attr.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/keys.h"
#include "serial/tunes.h"
#include "shell/flags.h"

namespace screen {

namespace {

constexpr uint16_t kExtended = 0x100;
constexpr uint8_t kScanUp = 0x48, kScanDown = 0x50;
constexpr uint8_t kMonoAttr = 3, kMonoHighlight = 0x70;
constexpr int kMenuWindowId = 6;

// An item beyond the end of HotKeys yields a space instead of reading past the string.
char HotKey(const MenuRecord& m, int item) {
  return size_t(item - 1) < m.HotKeys.size() ? m.HotKeys[item - 1] : ' ';
}

void DrawItem(const MenuRecord& m, int item, int attr) {
  const WindowRecord& w = CurrentWindow();
  WriteAt(w.Row + item, w.Col + 2, attr, m.Items[item - 1]);
}

// The item whose hot key is ch (compared in upper case), or 0.
int ItemOfKey(const MenuRecord& m, uint8_t ch) {
  ch = uint8_t(codec::UpperCase(char(ch)));
  for (int i = 1; i <= m.ItemCount; ++i)
    if (uint8_t(HotKey(m, i)) == ch) return i;
  return 0;
}

// Moves the bar for an extended key (Up, Down wrap round); others beep.
int MoveBar(const MenuRecord& m, int current, uint16_t key) {
  const uint8_t scan = key & 0xFF;
  int next = current;
  if (scan == kScanUp) next = current - 1;
  else if (scan == kScanDown) next = current + 1;
  else serial::Beep();
  // With 5 items, Up from 1 gives 0 and wraps to 5; Down from 5 gives 6 and wraps to 1.
  if (next < 1) next = m.ItemCount;
  if (next > m.ItemCount) next = 1;
  return next;
}

// Reads keys until an item is chosen; returns it.
int Choose(const MenuRecord& m, int highlight) {
  int current = 1;
  for (;;) {
    DrawItem(m, current, highlight);
    const uint16_t key = serial::GetKey();
    if ((key & 0xFF00) == kExtended) {
      const int next = MoveBar(m, current, key);
      // The old bar is repainted in the item attribute only if it moved; the next pass draws the
      // highlight anyway.
      if (next != current) DrawItem(m, current, m.ItemAttr);
      current = next;
    } else if (key == serial::kKeyEnter) {
      return current;
    } else if (const int item = ItemOfKey(m, uint8_t(key))) {
      return item;
    } else {
      serial::Beep();
    }
  }
}

}  // namespace

char RunMenu(const MenuRecord& menu) {
  MenuRecord m = menu;
  // Keeps every item number within the Items array and guarantees Choose at least one item.
  m.ItemCount = std::clamp(m.ItemCount, 1, kMenuMaxItems);
  int highlight = screen::MakeAttr(m.HighlightBack, m.HighlightFore);
  if (shell::Monochrome) {
    highlight = kMonoHighlight;
    m.ItemAttr = m.BorderAttr = m.TitleAttr = kMonoAttr;
  }
  const int n = m.ItemCount, width = m.ItemWidth;
  // Centres on 80 x 25: 5 items of width 20 need 7 rows by 24 columns, placed at row 9, column 28.
  OpenWindow((25 - (n + 2)) / 2, (80 - (width + 4)) / 2, n + 2, width + 4, m.ItemAttr, m.BorderAttr,
             m.BorderStyle, kMenuWindowId);
  WriteFrameText(kEdgeTop, kAlignCentre, m.TitleAttr, "\x10" + m.Title + "\x11");
  SetCursorHidden(0x2000);
  for (int i = 1; i <= n; ++i) DrawItem(m, i, kKeepAttr);
  const int chosen = Choose(m, highlight);
  CloseWindow();
  SetCursorHidden(0);
  return HotKey(m, chosen);
}

}  // namespace screen
