/*
 * Writes text into a rectangle of the screen, wrapping at its right edge and scrolling at its
 * bottom. Window-relative positions are turned into absolute 1-based ones, and output goes through
 * a table of three functions that either stores cells directly or calls the video BIOS. Window,
 * attribute, snow flag and table are shared state that later calls pick up. The screen has to be
 * set before a window, which is checked against the screen's size.
 */
#include "screen/textout.h"

#include <algorithm>

#include "screen/bios_video.h"
#include "screen/cells.h"
#include "serial/tunes.h"

namespace screen {

namespace {

TextWindowRect g_window;
uint8_t g_attr = 0x07;
bool g_snow = false;
// The layer's own copy, so the WritePos changes made by cell stores stay here.
ScreenTarget g_screen;

constexpr uint8_t kBel = 0x07, kBs = 0x08, kLf = 0x0A, kCr = 0x0D;

// The snow flag is applied at each use because SetTextScreen replaces the whole target, SnowCheck
// included.
ScreenTarget& Screen() {
  g_screen.SnowCheck = g_snow;
  return g_screen;
}

int WindowRows() { return g_window.Row2 - g_window.Row1 + 1; }
int WindowCols() { return g_window.Col2 - g_window.Col1 + 1; }

// How the layer's cells reach the screen: stored directly, or through the
// video BIOS.
struct Output {
  void (*put)(int row, int col, uint8_t ch);
  void (*blank)(int row, int col, int cols);
  void (*scroll)(int lines);  // the window up by lines; 0 blanks it
};

void DirectPut(int row, int col, uint8_t ch) {
  ScreenTarget& t = Screen();
  const char c = char(ch);
  cells::PutText(t, cells::CellOffset(t, row, col), g_attr, std::string_view(&c, 1));
}

void DirectBlank(int row, int col, int cols) {
  ScreenTarget& t = Screen();
  cells::PutFill(t, cells::CellOffset(t, row, col), 1, cols, g_attr, ' ');
}

void DirectScroll(int lines) {
  const TextWindowRect& w = g_window;
  ScreenTarget& t = Screen();
  if (lines == 0) {
    cells::PutFill(t, cells::CellOffset(t, w.Row1, w.Col1), WindowRows(), WindowCols(), g_attr, ' ');
  } else {
    cells::Scroll(t, w.Row1, w.Col1, WindowRows(), WindowCols(), g_attr, true);
  }
}

void BiosCells(int row, int col, uint8_t ch, int count) {
  // The BIOS writes at the cursor, so it must be moved first; it stays on that cell until the
  // public functions place it finally.
  GotoRC(row, col);
  bios::WriteCharAttr(ch, g_attr, uint16_t(count), Video.WritePage);
}

void BiosPut(int row, int col, uint8_t ch) { BiosCells(row, col, ch, 1); }
void BiosBlank(int row, int col, int cols) { BiosCells(row, col, ' ', cols); }

void BiosScroll(int lines) {
  const TextWindowRect& w = g_window;
  bios::ScrollUp(w.Row1, w.Col1, w.Row2, w.Col2, lines, g_attr);
}

constexpr Output kDirect{DirectPut, DirectBlank, DirectScroll};
constexpr Output kBios{BiosPut, BiosBlank, BiosScroll};
const Output* g_out = &kDirect;

// Moves down a line; from the last row the window scrolls up instead.
void NewLine(int& y) {
  if (y < g_window.Row2) ++y;
  else g_out->scroll(1);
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
  g_out->put(y, x, ch);
  // Wrapping happens at once, not at the next character: in columns 1 to 80, a character at 80
  // moves x to 1 and y down, so filling the window's last cell scrolls it.
  if (++x > g_window.Col2) {
    x = g_window.Col1;
    NewLine(y);
  }
}

int ClampedX() { return std::clamp<int>(CursorCol(), g_window.Col1, g_window.Col2); }
int ClampedY() { return std::clamp<int>(CursorRow(), g_window.Row1, g_window.Row2); }

}  // namespace

void TextWrite(std::string_view text) {
  // The cursor may have been left outside the window, so the start is pulled to the nearest cell
  // inside. Positions are then tracked in x and y, and the cursor moves to the final one after the
  // loop.
  int x = ClampedX(), y = ClampedY();
  for (char c : text) Put(uint8_t(c), x, y);
  GotoRC(y, x);
}

void TextWriteLn(std::string_view text) {
  TextWrite(text);
  // Both characters are needed: CR resets only the column and LF changes only the row.
  TextWrite("\r\n");
}

void TextWriteChar(uint8_t ch) {
  const char c = char(ch);
  TextWrite(std::string_view(&c, 1));
}

void TextGotoXY(int x, int y) {
  // A position outside the window is ignored, not clamped. In a window starting at column 10, row
  // 5, (3, 2) becomes row 6, column 12.
  if (x < 1 || y < 1 || x > WindowCols() || y > WindowRows()) return;
  GotoRC(g_window.Row1 + y - 1, g_window.Col1 + x - 1);
}

// Not clamped: the result falls outside 1..WindowCols() when the cursor is outside the window.
int TextWhereX() { return CursorCol() - g_window.Col1 + 1; }
int TextWhereY() { return CursorRow() - g_window.Row1 + 1; }

void TextClrScr() {
  g_out->scroll(0);
  GotoRC(g_window.Row1, g_window.Col1);
}

void TextClrEol() {
  const int x = ClampedX(), y = ClampedY();
  // With Col2 = 40 and x = 38, 3 cells are blanked, the cursor's own included.
  g_out->blank(y, x, g_window.Col2 - x + 1);
  GotoRC(y, x);
}

uint8_t TextAttr() { return g_attr; }
// Only the low byte is kept, so the keep-attributes bit (8000h) cannot reach the cell stores from
// here.
void SetTextAttr(int attr) { g_attr = uint8_t(attr); }

void SetTextWindow(int col1, int row1, int col2, int row2) {
  // An invalid rectangle leaves the old window and the cursor as they were.
  if (col1 < 1 || col1 > col2 || col2 > g_screen.Cols) return;
  if (row1 < 1 || row1 > row2 || row2 > g_screen.Rows) return;
  g_window = {col1, row1, col2, row2};
  GotoRC(row1, col1);
}

const TextWindowRect& TextWindow() { return g_window; }

void SetTextScreen(const ScreenTarget& screen) {
  g_screen = screen;
  // The window becomes the whole screen, but the cursor is not moved.
  g_window = {1, 1, screen.Cols, screen.Rows};
}

void SetTextSnowCheck(bool on) { g_snow = on; }
void SetTextBiosOutput(bool on) { g_out = on ? &kBios : &kDirect; }

}  // namespace screen
