// The video BIOS calls (INT 10h) the screen code makes, one function each,
// and the line editor's cursor shapes built on them. Rows and columns are
// 1-based, as everywhere in the screen code; the BIOS counts from 0.
#pragma once

#include <cstdint>

namespace screen::bios {

// A far address as the BIOS returns it (segment, offset).
struct FarAddress {
  uint16_t segment = 0, offset = 0;
};

// What 0Fh tells: the mode (bit 7 set when the last mode set kept the
// screen), the columns and the displayed page.
struct ModeInfo {
  uint8_t mode = 0, cols = 0, page = 0;
};

// 01h: the cursor shows scan lines start to end.
void SetCursorShape(uint8_t start, uint8_t end);
// 02h: the cursor of page to row, col.
void SetCursorPosition(int row, int col, uint8_t page = 0);
// 03h: where the cursor of page 0 is.
void GetCursorPosition(int& row, int& col);
// 05h: the displayed page.
void SelectDisplayPage(uint8_t page);
// 06h: scrolls the rectangle up by lines (0 blanks it); the freed lines are
// filled in attr.
void ScrollUp(int row1, int col1, int row2, int col2, int lines, uint8_t attr);
// 09h: count copies of ch in attr from the cursor of page; the cursor stays.
void WriteCharAttr(uint8_t ch, uint8_t attr, uint16_t count, uint8_t page = 0);
// 0Fh: the current video mode.
ModeInfo GetVideoMode();
// 12h, BL = 10h: an EGA's information (BH 0 colour, 1 monochrome; BL the
// memory size). False when no EGA answered.
bool GetEgaInfo(uint8_t& monochrome, uint8_t& memory);
// 12h, BL = 34h: the BIOS cursor emulation on.
void EnableCursorEmulation();
// 15h: the PC Convertible's display parameter table (0:0 when none).
FarAddress GetDisplayParameters();
// 1Ah: the display combination code of the active display. False when no
// VGA or MCGA answered.
bool ReadDisplayCombination(uint8_t& active);
// 30h: the video terminal table (0:0 when none).
FarAddress GetTerminalTable();

}  // namespace screen::bios

namespace screen {

// The insert-mode (half block) and normal (underline) cursor for the BIOS
// video mode: monochrome mode 7 has 14 scan lines, colour modes 8.
void SetInsertCursor();
void SetNormalCursor();

}  // namespace screen
