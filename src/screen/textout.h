// The standard text-output layer (the console unit's Window, Write, GotoXY,
// ClrScr, ClrEol and TextAttr): plain text written at the hardware cursor,
// kept inside a window of the screen and in the layer's attribute. The window
// stack sets its window to the current window's interior and its attribute to
// the current window's attribute whenever the current window changes.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/video.h"

namespace screen {

// The layer's window, in absolute 1-based screen columns and rows.
struct TextWindowRect {
  int Col1 = 1, Row1 = 1, Col2 = 80, Row2 = 25;
};

// Writes the text at the cursor; CR, LF, BS and BEL act as on the console,
// text wraps at the window's right edge and scrolls at its bottom.
void TextWrite(std::string_view text);
void TextWriteLn(std::string_view text = "");
void TextWriteChar(uint8_t ch);

// Positions 1-based inside the window; a position outside it is ignored.
void TextGotoXY(int x, int y);
int TextWhereX();
int TextWhereY();

void TextClrScr();  // blank the window in the attribute, cursor to 1,1
void TextClrEol();  // blank from the cursor to the end of the window line

uint8_t TextAttr();
void SetTextAttr(int attr);

// Ignored unless 1 <= col1 <= col2 <= screen columns and likewise for rows;
// the cursor goes to the window's top-left cell.
void SetTextWindow(int col1, int row1, int col2, int row2);
const TextWindowRect& TextWindow();

// Writes through the video BIOS (function 09h at the cursor, 06h to scroll
// and clear) instead of storing cells directly; off at start.
void SetTextBiosOutput(bool on);

// The screen the layer writes to (the base window's target) and its snow
// checking; set by the window stack.
void SetTextScreen(const ScreenTarget& screen);
void SetTextSnowCheck(bool on);

}  // namespace screen
