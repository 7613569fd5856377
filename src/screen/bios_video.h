// The video BIOS calls (INT 10h) the screen code makes, one function each,
// and the line editor's cursor shapes built on them.
#pragma once

#include <cstdint>

namespace screen::bios {

// 01h: the cursor shows scan lines start to end.
void SetCursorShape(uint8_t start, uint8_t end);

}  // namespace screen::bios

namespace screen {

// The insert-mode (half block) and normal (underline) cursor for the BIOS
// video mode: monochrome mode 7 has 14 scan lines, colour modes 8.
void SetInsertCursor();
void SetNormalCursor();

}  // namespace screen
