#include "screen/textout.h"

#include <algorithm>

#include "screen/cells.h"
#include "serial/clock.h"

namespace screen {

namespace {

TextWindowRect g_window;
uint8_t g_attr = 0x07;
bool g_snow = false;
ScreenTarget g_screen;

constexpr uint8_t kBel = 0x07, kBs = 0x08, kLf = 0x0A, kCr = 0x0D;

ScreenTarget& Screen() {
  g_screen.SnowCheck = g_snow;
  return g_screen;
}

void Blank(int row, int col, int cols) {
  ScreenTarget& t = Screen();
  cells::PutFill(t, cells::CellOffset(t, row, col), 1, cols, g_attr, ' ');
}

// Moves down a line from the last row by scrolling the window up.
void NewLine(int& y) {
  if (y < g_window.Row2) {
    ++y;
    return;
  }
  const TextWindowRect& w = g_window;
  cells::Scroll(Screen(), w.Row1, w.Col1, w.Row2 - w.Row1 + 1, w.Col2 - w.Col1 + 1, g_attr, true);
}

// One character at absolute column x, row y; moves x and y on.
void Put(uint8_t ch, int& x, int& y) {
  switch (ch) {
    case kCr: x = g_window.Col1; return;
    case kLf: NewLine(y); return;
    case kBs: if (x > g_window.Col1) --x; return;
    case kBel: serial::Beep(); return;
    default: break;
  }
  ScreenTarget& t = Screen();
  cells::PutText(t, cells::CellOffset(t, y, x), g_attr, std::string_view(reinterpret_cast<const char*>(&ch), 1));
  if (++x > g_window.Col2) {
    x = g_window.Col1;
    NewLine(y);
  }
}

}  // namespace

void TextWrite(std::string_view text) {
  int x = std::clamp<int>(CursorCol(), g_window.Col1, g_window.Col2);
  int y = std::clamp<int>(CursorRow(), g_window.Row1, g_window.Row2);
  for (char c : text) Put(uint8_t(c), x, y);
  GotoRC(y, x);
}

void TextWriteLn(std::string_view text) {
  TextWrite(text);
  TextWrite("\r\n");
}

void TextWriteChar(uint8_t ch) {
  TextWrite(std::string_view(reinterpret_cast<const char*>(&ch), 1));
}

void TextGotoXY(int x, int y) {
  const TextWindowRect& w = g_window;
  if (x < 1 || y < 1 || x > w.Col2 - w.Col1 + 1 || y > w.Row2 - w.Row1 + 1) return;
  GotoRC(w.Row1 + y - 1, w.Col1 + x - 1);
}

int TextWhereX() { return CursorCol() - g_window.Col1 + 1; }
int TextWhereY() { return CursorRow() - g_window.Row1 + 1; }

void TextClrScr() {
  const TextWindowRect& w = g_window;
  ScreenTarget& t = Screen();
  cells::PutFill(t, cells::CellOffset(t, w.Row1, w.Col1), w.Row2 - w.Row1 + 1, w.Col2 - w.Col1 + 1,
                 g_attr, ' ');
  GotoRC(w.Row1, w.Col1);
}

void TextClrEol() {
  const int x = std::clamp<int>(CursorCol(), g_window.Col1, g_window.Col2);
  const int y = std::clamp<int>(CursorRow(), g_window.Row1, g_window.Row2);
  Blank(y, x, g_window.Col2 - x + 1);
}

uint8_t TextAttr() { return g_attr; }
void SetTextAttr(int attr) { g_attr = uint8_t(attr); }

void SetTextWindow(int col1, int row1, int col2, int row2) {
  if (col1 < 1 || col1 > col2 || col2 > g_screen.Cols) return;
  if (row1 < 1 || row1 > row2 || row2 > g_screen.Rows) return;
  g_window = {col1, row1, col2, row2};
  GotoRC(row1, col1);
}

const TextWindowRect& TextWindow() { return g_window; }

void SetTextScreen(const ScreenTarget& screen) {
  g_screen = screen;
  g_window = {1, 1, screen.Cols, screen.Rows};
}

void SetTextSnowCheck(bool on) { g_snow = on; }

}  // namespace screen
