#include "screen/cells.h"

#include "platform/pc.h"

namespace screen::cells {

namespace {

constexpr uint16_t kCgaStatus = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;
constexpr uint8_t kHorizontalRetrace = 0x01;
// Cells (or characters alone) one vertical retrace takes in a single burst.
constexpr int kBurstCells = 144;
constexpr int kBurstChars = 128;

// Waits, with interrupts disabled, until the CGA can be touched without
// snow. True in a vertical retrace (more may follow at once), false at the
// start of a horizontal retrace (one store only).
bool AwaitRetrace() {
  pc::DisableInterrupts();
  if (pc::In(kCgaStatus) & kVerticalRetrace) return true;
  while (pc::In(kCgaStatus) & kHorizontalRetrace) {}
  while (!(pc::In(kCgaStatus) & kHorizontalRetrace)) {}
  return false;
}

// Runs store(i) for i in [0, n). With snow checking each store waits for a
// retrace with interrupts off; in a vertical retrace burst(remaining) units
// go at once.
template <class Store, class Burst>
void Paced(bool snow, int n, Store store, Burst burst) {
  if (!snow) {
    for (int i = 0; i < n; ++i) store(i);
    return;
  }
  for (int i = 0; i < n;) {
    const int k = AwaitRetrace() ? burst(n - i) : 1;
    for (const int end = i + k; i < end; ++i) store(i);
    pc::EnableInterrupts();
  }
}

int One(int) { return 1; }
int Rest(int remaining) { return remaining; }

bool Fits(const ScreenTarget& t, uint16_t at) { return uint32_t(at) + 2 <= t.Bytes; }

uint8_t& Byte(const ScreenTarget& t, uint16_t at, int plus = 0) {
  return *pc::Mem(t.BufferSegment, uint16_t(t.BufferOffset + at + plus));
}

void StoreCell(const ScreenTarget& t, uint16_t at, uint8_t ch, int attr) {
  if (!Fits(t, at)) return;
  Byte(t, at) = ch;
  if (!KeepsAttr(attr)) Byte(t, at, 1) = uint8_t(attr);
}

void MoveCell(const ScreenTarget& t, uint16_t from, uint16_t to) {
  if (!Fits(t, from) || !Fits(t, to)) return;
  Byte(t, to) = Byte(t, from);
  Byte(t, to, 1) = Byte(t, from, 1);
}

uint16_t At(uint16_t base, int cells) { return uint16_t(base + 2 * cells); }

// Moves one line of cols cells. With snow checking, a fast processor reads
// and writes a cell in one retrace (a vertical one takes the rest of the
// line); an 8086 or 80186 waits before the read and again before the write.
void MoveLine(const ScreenTarget& t, uint16_t from, uint16_t to, int cols) {
  if (!t.SnowCheck || Video.CpuType >= 2) {
    Paced(t.SnowCheck, cols, [&](int c) { MoveCell(t, At(from, c), At(to, c)); }, Rest);
    return;
  }
  uint8_t ch = 0, attr = 0;
  bool have = false;
  Paced(true, 2 * cols, [&](int u) {
    const uint16_t src = At(from, u / 2), dst = At(to, u / 2);
    if (u % 2 == 0) {
      have = Fits(t, src);
      if (have) { ch = Byte(t, src); attr = Byte(t, src, 1); }
    } else if (have && Fits(t, dst)) {
      Byte(t, dst) = ch;
      Byte(t, dst, 1) = attr;
    }
  }, One);
}

}  // namespace

uint16_t CellOffset(const ScreenTarget& t, int row, int col) {
  return uint16_t(((row - 1) * t.Cols + (col - 1)) * 2);
}

void PutText(ScreenTarget& t, uint16_t at, int attr, std::string_view text) {
  const int n = int(text.size());
  const int limit = KeepsAttr(attr) ? kBurstChars : kBurstCells;
  Paced(t.SnowCheck, n, [&](int i) { StoreCell(t, At(at, i), uint8_t(text[i]), attr); },
        [limit](int remaining) { return remaining <= limit ? remaining : 1; });
  t.WritePos = At(at, n);
}

void PutFill(ScreenTarget& t, uint16_t at, int rows, int cols, int attr, uint8_t ch) {
  if (rows <= 0 || cols <= 0) {
    t.WritePos = at;
    return;
  }
  const int pitch = t.Cols;
  const bool wholeCells = !KeepsAttr(attr);
  for (int r = 0; r < rows; ++r) {
    const uint16_t line = At(at, r * pitch);
    Paced(t.SnowCheck, cols, [&](int c) { StoreCell(t, At(line, c), ch, attr); },
          wholeCells ? Rest : One);
  }
  t.WritePos = At(at, (rows - 1) * pitch + cols);
}

void PutAttrs(const ScreenTarget& t, uint16_t at, int rows, int cols, uint8_t attr) {
  for (int r = 0; r < rows; ++r) {
    const uint16_t line = At(at, r * t.Cols);
    Paced(t.SnowCheck, cols, [&](int c) {
      if (Fits(t, At(line, c))) Byte(t, At(line, c), 1) = attr;
    }, One);
  }
}

void CopyOut(const ScreenTarget& t, uint16_t at, int rows, int cols, uint8_t* buf) {
  for (int r = 0; r < rows; ++r) {
    const uint16_t line = At(at, r * t.Cols);
    uint8_t* out = buf + size_t(r) * cols * 2;
    Paced(t.SnowCheck, cols, [&](int c) {
      if (!Fits(t, At(line, c))) return;
      out[2 * c] = Byte(t, At(line, c));
      out[2 * c + 1] = Byte(t, At(line, c), 1);
    }, One);
  }
}

void CopyIn(const ScreenTarget& t, uint16_t at, int rows, int cols, const uint8_t* buf) {
  for (int r = 0; r < rows; ++r) {
    const uint16_t line = At(at, r * t.Cols);
    const uint8_t* in = buf + size_t(r) * cols * 2;
    Paced(t.SnowCheck, cols, [&](int c) {
      if (!Fits(t, At(line, c))) return;
      Byte(t, At(line, c)) = in[2 * c];
      Byte(t, At(line, c), 1) = in[2 * c + 1];
    }, One);
  }
}

void Scroll(ScreenTarget& t, int row, int col, int rows, int cols, int attr, bool up) {
  if (rows <= 0 || cols <= 0) return;
  const int pitch = t.Cols;
  const uint16_t first = CellOffset(t, row, col);
  if (up) {
    for (int r = 0; r + 1 < rows; ++r) MoveLine(t, At(first, (r + 1) * pitch), At(first, r * pitch), cols);
  } else {
    for (int r = rows - 1; r > 0; --r) MoveLine(t, At(first, (r - 1) * pitch), At(first, r * pitch), cols);
  }
  const uint16_t freed = up ? At(first, (rows - 1) * pitch) : first;
  PutFill(t, freed, 1, cols, attr, ' ');
  t.WritePos = freed;
}

uint8_t ReadAttr(const ScreenTarget& t, uint16_t at) {
  if (!Fits(t, at)) return 0;
  if (!t.SnowCheck) return Byte(t, at, 1);
  AwaitRetrace();
  const uint8_t attr = Byte(t, at, 1);
  pc::EnableInterrupts();
  return attr;
}

}  // namespace screen::cells
