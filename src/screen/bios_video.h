// The video BIOS calls (INT 10h) the screen code makes, one function each,
// and the line editor's cursor shapes built on them. Rows and columns are
// 1-based, as everywhere in the screen code; the BIOS counts from 0.
#pragma once

#include <cstdint>

namespace screen::bios {

// 01h: the cursor shows scan lines start to end.
void SetCursorShape(uint8_t start, uint8_t end);
// 02h: the cursor of page 0 to row, col.
void SetCursorPosition(int row, int col);
// 03h: where the cursor of page 0 is.
void GetCursorPosition(int& row, int& col);
// 06h: scrolls the rectangle up by lines (0 blanks it); the freed lines are
// filled in attr.
void ScrollUp(int row1, int col1, int row2, int col2, int lines, uint8_t attr);
// 09h: count copies of ch in attr from the cursor of page; the cursor stays.
void WriteCharAttr(uint8_t ch, uint8_t attr, uint16_t count, uint8_t page = 0);

}  // namespace screen::bios

namespace screen {

// The insert-mode (half block) and normal (underline) cursor for the BIOS
// video mode: monochrome mode 7 has 14 scan lines, colour modes 8.
void SetInsertCursor();
void SetNormalCursor();

}  // namespace screen
