#include "screen/bios_video.h"

#include "platform/pc.h"

namespace screen::bios {

namespace {

// A row and column packed as the BIOS takes them: row - 1 high, col - 1 low.
uint16_t RowCol(int row, int col) { return uint16_t(((row - 1) << 8) | (col - 1)); }

}  // namespace

void SetCursorShape(uint8_t start, uint8_t end) {
  pc::Regs r;
  r.set_ah(0x01);
  r.set_ch(start);
  r.set_cl(end);
  pc::Intr(0x10, r);
}

void SetCursorPosition(int row, int col) {
  pc::Regs r;
  r.ax = 0x0200;
  r.dx = RowCol(row, col);
  pc::Intr(0x10, r);
}

void GetCursorPosition(int& row, int& col) {
  pc::Regs r;
  r.ax = 0x0300;
  pc::Intr(0x10, r);
  row = r.dh() + 1;
  col = r.dl() + 1;
}

void ScrollUp(int row1, int col1, int row2, int col2, int lines, uint8_t attr) {
  pc::Regs r;
  r.ax = uint16_t(0x0600 | uint8_t(lines));
  r.bx = uint16_t(attr << 8);
  r.cx = RowCol(row1, col1);
  r.dx = RowCol(row2, col2);
  pc::Intr(0x10, r);
}

void WriteCharAttr(uint8_t ch, uint8_t attr, uint16_t count, uint8_t page) {
  pc::Regs r;
  r.ax = uint16_t(0x0900 | ch);
  r.bx = uint16_t((page << 8) | attr);
  r.cx = count;
  pc::Intr(0x10, r);
}

}  // namespace screen::bios

namespace screen {

namespace {

constexpr uint16_t kBda = 0x0040;

bool BiosModeIs7() { return pc::PeekB(kBda, 0x49) == 7; }

}  // namespace

void SetInsertCursor() {
  if (BiosModeIs7()) bios::SetCursorShape(7, 12);
  else bios::SetCursorShape(2, 7);
}

void SetNormalCursor() {
  if (BiosModeIs7()) bios::SetCursorShape(11, 12);
  else bios::SetCursorShape(6, 7);
}

}  // namespace screen
