// Cell stores on an explicit target: the work behind the video primitives,
// shared by the text-output layer (which writes to the screen without
// touching the live target's WritePos).
//
// Offsets are byte offsets from the target's BufferOffset, in 16-bit
// arithmetic as on the PC. A cell whose offset lies outside the target's
// Bytes is neither stored nor read, so a stray rectangle cannot reach other
// memory (a window's save buffer, say).
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/video.h"

namespace screen::cells {

// True when attr asks to keep the attributes already stored.
inline bool KeepsAttr(int attr) { return (uint16_t(attr) & 0x8000) != 0; }

// Offset of cell (row, col) from BufferOffset.
uint16_t CellOffset(const ScreenTarget& t, int row, int col);

// Writes text from offset at; t.WritePos := the offset after the last cell.
void PutText(ScreenTarget& t, uint16_t at, int attr, std::string_view text);
// Fills rows x cols cells from offset at; t.WritePos := after the last cell
// of the last row (at itself when nothing is filled).
void PutFill(ScreenTarget& t, uint16_t at, int rows, int cols, int attr, uint8_t ch);
// Stores attr into the attribute bytes of the rectangle.
void PutAttrs(const ScreenTarget& t, uint16_t at, int rows, int cols, uint8_t attr);
void CopyOut(const ScreenTarget& t, uint16_t at, int rows, int cols, uint8_t* buf);
void CopyIn(const ScreenTarget& t, uint16_t at, int rows, int cols, const uint8_t* buf);
// Scrolls the rectangle by one line (up or down), blanks the freed line in
// attr and leaves t.WritePos at its start.
void Scroll(ScreenTarget& t, int row, int col, int rows, int cols, int attr, bool up);
uint8_t ReadAttr(const ScreenTarget& t, uint16_t at);

}  // namespace screen::cells
