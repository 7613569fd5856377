// AnsiWriteChar on any bytes: the cursor never leaves the window and nothing
// outside the window changes. The first four bytes choose the window.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/pc.h"
#include "platform/sim/sim.h"
#include "screen/ansi.h"
#include "screen/textout.h"
#include "screen/video.h"

namespace {

sim::Pc& Machine() {
  static sim::Pc pc([] {
    sim::Options o;
    o.stallLimitMicros = UINT64_MAX;  // the tones of many inputs add up
    return o;
  }());
  static const bool ready = [] {
    screen::InitVideo();
    return true;
  }();
  (void)ready;
  return pc;
}

bool InWindow(int row, int col, const screen::TextWindowRect& w) {
  return row >= w.Row1 && row <= w.Row2 && col >= w.Col1 && col <= w.Col2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  sim::Pc& pc = Machine();
  const int col1 = 1 + data[0] % 80, row1 = 1 + data[1] % 25;
  const int col2 = col1 + data[2] % (81 - col1), row2 = row1 + data[3] % (26 - row1);
  screen::SetTextWindow(col1, row1, col2, row2);
  screen::SetTextAttr(0x07);
  for (int i = 0; i < 80 * 25; ++i) pc::PokeW(0xB800, uint16_t(2 * i), 0x0720);
  screen::Ansi = screen::AnsiState{};
  const screen::TextWindowRect w = screen::TextWindow();
  for (size_t i = 4; i < size; ++i) {
    screen::AnsiWriteChar(data[i]);
    if (!InWindow(pc.CursorRow(), pc.CursorCol(), w)) std::abort();
  }
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      if (!InWindow(row, col, w) && (pc.Char(row, col) != ' ' || pc.Attr(row, col) != 0x07)) std::abort();
  pc.ClearTones();
  return 0;
}
