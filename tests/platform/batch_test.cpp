// Bytes that arrive at the line's pace are taken in batches: every byte the
// line's speed allowed since the last safe point, in one pass of the driver's
// interrupt loop. Whatever the batches, the program must see the same bytes
// in the same order and show the same screen as when they come one by one.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc.h"
#include "platform/sim/sim.h"
#include "screen/ansi.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/driver.h"
#include "serial/ticks.h"

namespace {

// A line that hands over at most maxRead bytes per read: 1 makes every byte
// a safe point and an interrupt of its own.
class TricklingLine : public sim::TestLine {
 public:
  TricklingLine(std::shared_ptr<State> state, size_t maxRead) : TestLine(std::move(state)), max_(maxRead) {}
  size_t Read(uint8_t* buffer, size_t max) override { return TestLine::Read(buffer, std::min(max, max_)); }

 private:
  size_t max_;
};

// ANSI art of some length: colours, cursor moves, CP437 blocks, lines that
// wrap and a screen that scrolls.
std::string Art() {
  std::string art = "\x1b[2J\x1b[H";
  for (int line = 0; line < 60; ++line) {
    art += "\x1b[" + std::to_string(30 + line % 8) + ";" + std::to_string(40 + (line / 8) % 8) + "m";
    for (int i = 0; i < 70 + line % 20; ++i) art += char(line % 3 == 0 ? 0xB0 + i % 4 : 'A' + (i + line) % 26);
    if (line % 7 == 0) art += "\x1b[5C\x1b[1;33m*\x1b[0m";
    art += "\r\n";
  }
  return art;
}

struct Shown {
  std::string received, screen, attributes, sent;
};

// Terminal mode's loop on the simulated PC: what arrives goes to AnsiOut,
// the program yields while nothing waits, until every byte is shown.
Shown ShowThrough(size_t maxRead, uint32_t baud) {
  sim::Pc sim;
  auto line = std::make_shared<sim::TestLine::State>();
  sim.SetLineFactory([line, maxRead](int) { return std::make_unique<TricklingLine>(line, maxRead); });
  screen::InitVideo();
  screen::InitWindows(0x07, true);
  screen::Ansi = screen::AnsiState{};
  serial::InitTicks();
  serial::SerialInit(8192, 1024, 0, 0, 0);
  EXPECT_TRUE(serial::OpenPort(1, baud, 'N', 8, 1));
  const std::string art = Art();
  line->incoming.assign(art.begin(), art.end());
  Shown shown;
  while (shown.received.size() < art.size()) {
    uint8_t c;
    if (!serial::ReceiveChar(c)) {
      pc::Yield();
      continue;
    }
    shown.received += char(c);
    screen::AnsiOut(c);
  }
  for (int row = 1; row <= sim.Rows(); ++row)
    for (int col = 1; col <= sim.Cols(); ++col) {
      shown.screen += char(sim.Char(row, col));
      shown.attributes += char(sim.Attr(row, col));
    }
  serial::ClosePort(true);
  shown.sent = line->sent;
  return shown;
}

TEST(LinePace, BatchesShowWhatBytesOneByOneShow) {
  for (uint32_t baud : {2400u, 57600u}) {
    SCOPED_TRACE(baud);
    const Shown oneByOne = ShowThrough(1, baud);
    const Shown batched = ShowThrough(256, baud);
    EXPECT_EQ(batched.received, Art());
    EXPECT_EQ(batched.received, oneByOne.received);
    EXPECT_EQ(batched.screen, oneByOne.screen);
    EXPECT_EQ(batched.attributes, oneByOne.attributes);
    EXPECT_EQ(batched.sent, oneByOne.sent);
  }
}

// A batch is no more than the line's speed allows: 57600 bit/s carries 5760
// characters a second, so a second of virtual time shows no more than that
// (and a little credit after a pause).
TEST(LinePace, BatchesKeepToTheLineSpeed) {
  sim::Pc sim;
  auto line = std::make_shared<sim::TestLine::State>();
  sim.SetLineFactory([line](int) { return std::make_unique<sim::TestLine>(line); });
  serial::InitTicks();
  serial::SerialInit(16384, 1024, 0, 0, 0);
  ASSERT_TRUE(serial::OpenPort(1, 57600, 'N', 8, 1));
  line->incoming.assign(12000, 'x');
  const uint64_t start = sim.Micros();
  while (sim.Micros() - start < 1'000'000) pc::Yield();
  const int received = serial::ReceivedCount();
  EXPECT_GE(received, 5700);
  EXPECT_LE(received, 5760 * 101 / 100 + 64);  // a character time is whole microseconds
  serial::ClosePort(true);
}

}  // namespace
