// The section timer on the simulated PC: stamp arithmetic, section
// bookkeeping, calibration, and the timed message box that it times.
#include <gtest/gtest.h>

#include "dirtool/message.h"
#include "dirtool/timer.h"
#include "platform/pc.h"
#include "platform/sim/sim.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace dirtool {
namespace {

struct ElapsedCase {
  TimeStamp start, stop;
  uint16_t overhead;
  int32_t micros;
};

// Count runs down while Ticks runs up, so 60000 to 50000 is 10000 clocks forward. The rows fit
// 54925 microseconds to a tick: two ticks make 109850, and a wrapped count, 64900 clocks too high
// (54393 microseconds), borrows one tick: 54925 - 54393 = 532. Overhead comes off last and stops
// at zero: 8381 - 81 = 8300, but 0 - 10 gives 0.
TEST(ElapsedMicros, CountsClocksAndTicksAndBorrowsAcrossAWrap) {
  const ElapsedCase cases[] = {
      {{1000, 5}, {1000, 5}, 0, 0},
      {{60000, 5}, {50000, 5}, 0, 8381},         // 10000 clocks
      {{30000, 5}, {30000, 7}, 0, 109850},       // two whole ticks
      {{100, 5}, {65000, 6}, 0, 532},            // count wrapped, tick counted: borrow it
      {{100, 5}, {65000, 5}, 0, 532},            // count wrapped, tick not yet counted
      {{100, 65535}, {65000, 1}, 0, 55457},      // the tick word wraps too
      {{1000, 5}, {1000, 5}, 10, 0},             // never below zero
      {{60000, 5}, {50000, 5}, 81, 8300},
  };
  for (const ElapsedCase& c : cases) {
    Overhead = c.overhead;
    EXPECT_EQ(ElapsedMicros(c.start, c.stop), c.micros)
        << c.start.Count << "/" << c.start.Ticks << " to " << c.stop.Count << "/" << c.stop.Ticks;
  }
  // Overhead is a global that ElapsedMicros subtracts, so the 81 of the last row must not outlive
  // this test.
  Overhead = 0;
}

class SectionTimer : public ::testing::Test {
 protected:
  sim::Pc sim;
  void SetUp() override { StartSectionTimer(); }
};

TEST_F(SectionTimer, CalibrationLeavesEverySectionClear) {
  EXPECT_EQ(Overhead, 1);  // virtual time stands still while the stamps are read
  EXPECT_EQ(MaxSection, 1);
  for (int n = 1; n <= kMaxSection; ++n) {
    // Starting from -1 proves that GetSection stores both zeros itself.
    int32_t count = -1, total = -1;
    GetSection(n, count, total);
    ASSERT_EQ(count, 0) << n;
    ASSERT_EQ(total, 0) << n;
  }
}

TEST_F(SectionTimer, MeasuresTheTimeBetweenStartAndStop) {
  // No virtual time passes in this pair and an Overhead of 1 cannot push its time below zero, yet
  // the pair still counts.
  StartSection(7);
  StopSection(7);
  StartSection(7);
  pc::Delay(250);
  StopSection(7);
  int32_t count, total;
  GetSection(7, count, total);
  EXPECT_EQ(count, 2);
  EXPECT_NEAR(total, 250000, 200);  // the first pair, with nothing between, adds 0
  EXPECT_EQ(MaxSection, 7);
}

TEST_F(SectionTimer, SectionsOutsideTheRangeChangeNothing) {
  StartSection(3);
  for (int n : {0, 101, -1}) {
    StartSection(n);
    pc::Delay(10);
    StopSection(n);
    // ResetSection(-1) is a valid call that clears section 3 too, as the end of this test shows,
    // so 0 goes in its place.
    ResetSection(n == -1 ? 0 : n);
  }
  EXPECT_EQ(MaxSection, 3);
  int32_t count, total;
  GetSection(3, count, total);
  // Section 3 was started but not stopped: the count rises at the start.
  EXPECT_EQ(count, 1);
  GetSection(101, count, total);
  EXPECT_EQ(count, 0);
  ResetSection(-1);
  GetSection(3, count, total);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(MaxSection, 1);
}

class TimedMessage : public ::testing::Test {
 protected:
  static sim::Options Stalling() {
    sim::Options o;
    // Longer than the 1500 ms message and shorter than the 7000 ms ones: the first closes by
    // itself, while a long one left without a key ends in sim::Stalled with its box still on the
    // screen.
    o.stallLimitMicros = 2'000'000;
    return o;
  }
  sim::Pc sim{Stalling()};
  void SetUp() override {
    StartSectionTimer();
    screen::InitVideo();
    screen::InitWindows(3, false);
    screen::SetWindowDefaults(screen::kWinCursorOff);
  }
};

TEST_F(TimedMessage, ClosesALittleOverTheTimeWithoutAKey) {
  const uint64_t start = sim.Micros();
  ShowTimedMessageMs("Hello", 1500);
  const uint64_t took = sim.Micros() - start;
  EXPECT_GT(took, 1'500'000u);
  EXPECT_LT(took, 1'800'000u);
  EXPECT_EQ(screen::Windows.Count, 0);
}

TEST_F(TimedMessage, AKeyClosesItAndIsConsumed) {
  // The key comes 300 ms into a message meant for 7000 ms, so ending within 600 ms shows that the
  // key closed it.
  sim.Pause(300);
  sim.Key('x');
  const uint64_t start = sim.Micros();
  ShowTimedMessageMs("Hello", 7000);
  EXPECT_LT(sim.Micros() - start, 600'000u);
  EXPECT_FALSE(pc::KeyPressed());
}

TEST_F(TimedMessage, BoxIsCentredOnTheScreenEvenOverAnotherWindow) {
  screen::OpenWindow(10, 23, 6, 36, 0x1E, 0x1F, 3, 6);
  const std::string text = "  Source File cannot be found or Destination cannot be created!";
  EXPECT_THROW(ShowTimedMessageMs(text, 7000), sim::Stalled);
  // 63 characters: a box of 69 columns from column 6, rows 11 to 13.
  EXPECT_EQ(sim.Char(11, 6), 0xDB);
  EXPECT_EQ(sim.Char(11, 74), 0xDB);
  // The string counts from 0 and columns from 1, so index 6 is column 7, just inside the left
  // edge.
  EXPECT_EQ(sim.Row(12).substr(6, 63), text);
  EXPECT_EQ(sim.Attr(12, 10), 0x7F);
  const std::string bottom = sim.Row(13);
  const size_t at = bottom.find("Press Any Key");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(at + 1, size_t((7 + 73 + 1 - 13) / 2));
  EXPECT_EQ(sim.Attr(13, int(at) + 1), 0xF4);
}

}  // namespace
}  // namespace dirtool
