/*
 * Wraps the video interrupt: arguments are packed into registers, one shared helper raises INT
 * 10h, and results are unpacked from the registers it returns. Callers count rows and columns from
 * 1; packing subtracts 1 and the cursor query adds it back. The insert and normal cursor shapes
 * build on this and pick their scan lines by the BIOS monochrome flag.
 */
#include "screen/bios_video.h"

#include "platform/pc.h"
#include "shell/flags.h"

namespace screen::bios {

namespace {

// A row and column packed as the BIOS takes them: row - 1 high, col - 1 low.
uint16_t RowCol(int row, int col) { return uint16_t((uint8_t(row - 1) << 8) | uint8_t(col - 1)); }

// Registers the caller leaves out go in as 0; GetCursorPosition relies on this for page 0 in BH.
pc::Regs Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  pc::Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  pc::Intr(0x10, r);
  return r;
}

}  // namespace

void SetCursorShape(uint8_t start, uint8_t end) { Call(0x0100, 0, uint16_t((start << 8) | end)); }

void SetCursorPosition(int row, int col, uint8_t page) {
  // Row 25, column 80 goes out as DX = 184Fh.
  Call(0x0200, uint16_t(page << 8), 0, RowCol(row, col));
}

void GetCursorPosition(int& row, int& col) {
  const pc::Regs r = Call(0x0300);
  row = r.dh() + 1;
  col = r.dl() + 1;
}

void SelectDisplayPage(uint8_t page) { Call(uint16_t(0x0500 | page)); }

void ScrollUp(int row1, int col1, int row2, int col2, int lines, uint8_t attr) {
  Call(uint16_t(0x0600 | uint8_t(lines)), uint16_t(attr << 8), RowCol(row1, col1), RowCol(row2, col2));
}

void WriteCharAttr(uint8_t ch, uint8_t attr, uint16_t count, uint8_t page) {
  Call(uint16_t(0x0900 | ch), uint16_t((page << 8) | attr), count);
}

ModeInfo GetVideoMode() {
  const pc::Regs r = Call(0x0F00);
  return {r.al(), r.ah(), r.bh()};
}

bool GetEgaInfo(uint8_t& monochrome, uint8_t& memory) {
  const pc::Regs r = Call(0x1200, 0x0010);
  monochrome = r.bh();
  memory = r.bl();
  // BL went in as 10h, so finding it unchanged means the call was not answered; both outputs have
  // been written even then.
  return r.bl() != 0x10;
}

void EnableCursorEmulation() { Call(0x1200, 0x0034); }

FarAddress GetDisplayParameters() {
  const pc::Regs r = Call(0x1500);
  return {r.es, r.di};
}

bool ReadDisplayCombination(uint8_t& active) {
  const pc::Regs r = Call(0x1A00);
  active = r.bl();
  return r.al() == 0x1A;
}

FarAddress GetTerminalTable() {
  const pc::Regs r = Call(0x3000);
  return {r.cx, r.dx};
}

}  // namespace screen::bios

namespace screen {

void SetInsertCursor() {
  if (shell::BiosMonochrome()) bios::SetCursorShape(7, 12);
  else bios::SetCursorShape(2, 7);
}

void SetNormalCursor() {
  if (shell::BiosMonochrome()) bios::SetCursorShape(11, 12);
  else bios::SetCursorShape(6, 7);
}

}  // namespace screen
