// The emulated BIOS and DOS services behind pc::Intr.
#include <algorithm>
#include <cstring>

#include "platform/machine.h"

namespace pc {

namespace {

// Divisors for the eight speeds of the INT 14h initialisation byte.
constexpr uint16_t kBiosDivisors[8] = {1047, 768, 384, 192, 96, 48, 24, 12};

}  // namespace

void Machine::Intr(uint8_t number, Regs& r) {
  switch (number) {
    case 0x10: Video(r); break;
    case 0x14: SerialBios(r); break;
    case 0x15:
      // No DESQview: AX = 1022h leaves BX as it was; 1000h (give up the
      // time slice) is a plain yield.
      if (r.ax == 0x1000) { SafePoint(true); Sleep(0, {}); }
      else SafePoint(false);
      break;
    case 0x16: Keyboard(r); break;
    case 0x1A: Clock(r); break;
    case 0x21: Dos(r); break;
    default: SafePoint(false); break;
  }
}

// INT 10h: a VGA in text mode 3 (or 7), 80 columns, 25 rows. The BIOS data
// area is reached directly: these calls come once or more per character shown.
void Machine::Video(Regs& r) {
  SafePoint(false);
  const uint8_t page = Bda(bda::kActivePage);
  switch (r.ah()) {
    case 0x01:  // set cursor type
      SetBdaWord(bda::kCursorShape, r.cx);
      break;
    case 0x02:  // set cursor position
      if (r.bh() < 8) {
        Bda(bda::CursorColumn(r.bh())) = r.dl();
        Bda(bda::CursorRow(r.bh())) = r.dh();
      }
      break;
    case 0x03:  // get cursor position and type
      if (r.bh() < 8) {
        r.set_dl(Bda(bda::CursorColumn(r.bh())));
        r.set_dh(Bda(bda::CursorRow(r.bh())));
      }
      r.cx = BdaWord(bda::kCursorShape);
      break;
    case 0x06:  // scroll the window CH,CL..DH,DL of the displayed page up AL lines
      ScrollUp(r);
      break;
    case 0x09:  // write AL in attribute BL, CX times, at the cursor of page BH
      WriteCells(r);
      break;
    case 0x05:  // select active display page
      if (r.al() < 8) {
        Bda(bda::kActivePage) = r.al();
        SetBdaWord(bda::kPageOffset, uint16_t(r.al() * BdaWord(bda::kPageSize)));
      }
      break;
    case 0x0F:  // get video mode
      r.set_al(VideoMode());
      r.set_ah(uint8_t(Cols()));
      r.set_bh(page);
      break;
    case 0x12:
      if (r.bl() == 0x10) {  // EGA information: colour monitor, 256 KB
        r.set_bh(VideoMode() == 7 ? 1 : 0);
        r.set_bl(3);
        r.cx = 0x0009;
      }
      break;  // BL = 34h (cursor emulation) is accepted silently
    case 0x1A:
      if (r.al() == 0) {  // display combination: VGA with a colour or mono monitor
        r.set_al(0x1A);
        r.set_bl(VideoMode() == 7 ? 7 : 8);
        r.set_bh(0);
      }
      break;
    default:
      break;  // 15h, 30h and FEh do not answer: ES:DI and CX:DX stay as passed
  }
}

// Offset in memory of cell (row, col), 0-based, of a video page.
uint32_t Machine::CellOffset(uint8_t page, int row, int col) const {
  const uint16_t base = VideoMode() == 7 ? 0xB000 : 0xB800;
  const uint32_t pageSize = BdaWord(bda::kPageSize);
  return Linear(base, 0) + page * pageSize + uint32_t(row * Cols() + col) * 2;
}

void Machine::WriteCells(const Regs& r) {
  if (r.bh() > 7) return;
  const uint8_t col = Bda(bda::CursorColumn(r.bh())), row = Bda(bda::CursorRow(r.bh()));
  const uint32_t end = CellOffset(r.bh(), Rows(), 0);
  uint32_t at = CellOffset(r.bh(), row, col);
  for (uint16_t n = 0; n < r.cx && at < end; ++n, at += 2) {
    memory_[at] = r.al();
    memory_[at + 1] = r.bl();
  }
}

// AL = 0 (or more lines than the window has) blanks the whole window; the
// lines that come in at the bottom are blanks in attribute BH.
void Machine::ScrollUp(const Regs& r) {
  const int top = r.ch(), left = r.cl();
  const int bottom = std::min<int>(r.dh(), Rows() - 1), right = std::min<int>(r.dl(), Cols() - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const int lines = (r.al() == 0 || r.al() > height) ? height : r.al();
  const uint8_t page = Bda(bda::kActivePage);
  for (int row = top; row <= bottom; ++row) {
    uint8_t* dst = &memory_[CellOffset(page, row, left)];
    if (row + lines <= bottom) {
      std::memmove(dst, &memory_[CellOffset(page, row + lines, left)], size_t(right - left + 1) * 2);
      continue;
    }
    for (int c = 0; c <= right - left; ++c) { dst[2 * c] = ' '; dst[2 * c + 1] = r.bh(); }
  }
}

// INT 16h: 00h read a key (waiting), 01h peek (ZF set when none), 02h shifts.
void Machine::Keyboard(Regs& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10:
      waitingForKey_ = true;
      while (keys_.empty()) SafePoint(true);
      waitingForKey_ = false;
      r.ax = keys_.front();
      keys_.pop_front();
      break;
    case 0x01:
    case 0x11:
      SafePoint(keys_.empty());
      if (keys_.empty()) r.flags |= kFlagZero;
      else { r.flags &= ~kFlagZero; r.ax = keys_.front(); }
      break;
    case 0x02: r.set_al(0); SafePoint(false); break;
    default: SafePoint(false); break;
  }
}

// INT 1Ah 00h: ticks since midnight in CX:DX; AL non-zero when midnight has
// passed since the last call (the flag is then cleared).
void Machine::Clock(Regs& r) {
  clockRead_ = true;
  SafePoint(true);
  if (r.ah() != 0x00) return;
  r.cx = ticks_ >> 16;
  r.dx = ticks_ & 0xFFFF;
  r.set_al(Bda(bda::kMidnightFlag));
  Bda(bda::kMidnightFlag) = 0;
}

// The time of day is a poll of the clock; every other call is a plain safe
// point, taken before the call is answered.
void Machine::Dos(Regs& r) {
  if (r.ah() == 0x2A || r.ah() == 0x2C) clockRead_ = true;
  SafePoint(r.ah() == 0x2C);
  switch (r.ah()) {
    case 0x25:  // set vector
      SetIntVec(r.al(), (uint32_t(r.ds) << 16) | r.dx);
      break;
    case 0x35: {  // get vector
      const uint32_t a = GetIntVec(r.al());
      r.es = a >> 16;
      r.bx = a & 0xFFFF;
      break;
    }
    case 0x2A: {  // date
      const LocalTime t = backend_.Now();
      r.cx = uint16_t(t.year);
      r.set_dh(uint8_t(t.month));
      r.set_dl(uint8_t(t.day));
      r.set_al(uint8_t(t.dayOfWeek));
      break;
    }
    case 0x2C: {  // time of day, kept by the tick count as DOS does
      const uint64_t ms = uint64_t(ticks_) * 86'400'000ull / kTicksPerDay;
      r.set_ch(uint8_t(ms / 3'600'000));
      r.set_cl(uint8_t(ms / 60'000 % 60));
      r.set_dh(uint8_t(ms / 1000 % 60));
      r.set_dl(uint8_t(ms / 10 % 100));
      break;
    }
    case 0x2B:  // set date: AX=2B01h with CX:DX "DESQ" is DESQview's probe
      r.set_al(0xFF);
      break;
    case 0x48: {
      const uint16_t seg = AllocParagraphs(r.bx);
      if (seg) { r.ax = seg; r.flags &= ~kFlagCarry; }
      else { r.ax = 8; r.bx = 0; r.flags |= kFlagCarry; }
      break;
    }
    case 0x49: FreeParagraphs(r.es); r.flags &= ~kFlagCarry; break;
    case 0xDC: r.set_al(0); break;  // no network: station 0
    case 0xE4: r.set_al(0); break;  // no DoubleDOS
    default: break;
  }
}

// INT 14h 00h: initialise the port (DX = 0..3) from the byte in AL through
// the BIOS port table. AH returns the line status, AL the modem status.
void Machine::SerialBios(Regs& r) {
  SafePoint(false);
  if (r.dx > 3) return;
  const uint16_t base = BdaWord(bda::ComPort(r.dx + 1));
  if (base == 0) { r.ax = 0x8000; return; }
  if (r.ah() == 0x00) {
    const uint16_t divisor = kBiosDivisors[r.al() >> 5];
    Out(base + 3, 0x80);
    Out(base + 0, divisor & 0xFF);
    Out(base + 1, divisor >> 8);
    Out(base + 3, r.al() & 0x1F);
  }
  r.set_ah(In(base + 5));
  r.set_al(In(base + 6));
}

}  // namespace pc
