// How the world moves its lines on: only the lines with something due, the
// others catching up when used, and the bytes toward a caller let arrive in
// batches of the line's time when the platform asks for them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "netsim/world.h"

namespace {

constexpr uint64_t kChar = 4166;  // ten bits at 2400 bit/s

std::string ReadAll(netsim::Line& line) {
  std::string seen;
  uint8_t b[256];
  for (size_t n; (n = line.Read(b, sizeof b)) > 0;) seen.append(reinterpret_cast<char*>(b), n);
  return seen;
}

void Send(netsim::Line& line, const std::string& text) {
  line.Receive(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

struct Batching {
  uint64_t batch;
  // When the world is next due after "ATDT555-1212\r" at 1 s, and how many
  // of the echoed characters have arrived then.
  uint64_t firstWake;
  size_t firstArrived;
};

class ArrivalBatch : public ::testing::TestWithParam<Batching> {};

// The echo of a dial command takes 13 characters' time on the line; the
// world wakes its platform once a character, or once a batch: 12
// characters' time after the first is cut into three batches of four (17 ms
// each, from 10 to 20 ms), the last byte exactly at its time.
TEST_P(ArrivalBatch, TheEchoArrivesAtTheLinesPaceInBatches) {
  netsim::World world(netsim::DefaultScenario());
  world.SetArrivalBatch(GetParam().batch);
  auto line = world.NewLine();
  line->Configure({2400, 8, 'N', 1});
  world.Advance(1'000'000);
  Send(*line, "ATDT555-1212\r");
  EXPECT_EQ(world.NextEventMicros(), GetParam().firstWake);
  world.Advance(world.NextEventMicros());
  std::string echo = ReadAll(*line);
  EXPECT_EQ(echo.size(), GetParam().firstArrived);
  int wakes = 1;
  for (; echo.size() < 13; ++wakes) {
    world.Advance(world.NextEventMicros());
    echo += ReadAll(*line);
  }
  EXPECT_EQ(echo, "ATDT555-1212\r");
  EXPECT_EQ(world.Now(), 1'000'000 + 13 * kChar);  // the last echoed byte at its time
  EXPECT_EQ(wakes, GetParam().batch ? 3 : 13);
}

INSTANTIATE_TEST_SUITE_P(Lines, ArrivalBatch,
                         ::testing::Values(Batching{0, 1'000'000 + kChar, 1},
                                           Batching{20'000, 1'000'000 + 5 * kChar, 5}),
                         [](const auto& info) { return info.param.batch ? "In20msBatches" : "ByteByByte"; });

// A thousand idle lines are not moved with the one that has something due;
// an idle line used later acts at the world's time, not at its own last.
TEST(WorldIndex, MovesOnlyTheLinesDueAndTheOthersCatchUpWhenUsed) {
  netsim::World world(netsim::DefaultScenario());
  std::vector<std::unique_ptr<netsim::Line>> lines;
  for (int i = 0; i < 1000; ++i) lines.push_back(world.NewLine());
  std::vector<netsim::Line*> moved;
  world.TakeMovedLines(moved);
  Send(*lines[500], "AT\r");
  world.TakeMovedLines(moved);  // the line that was used
  EXPECT_EQ(moved, std::vector<netsim::Line*>{lines[500].get()});

  world.Advance(5'000'000);
  world.TakeMovedLines(moved);
  EXPECT_EQ(moved, std::vector<netsim::Line*>{lines[500].get()});
  EXPECT_EQ(ReadAll(*lines[500]), "AT\r\r\nOK\r\n");
  EXPECT_EQ(world.NextEventMicros(), UINT64_MAX);

  Send(*lines[7], "AT\r");  // at 5 s: the echo's first byte one character later
  EXPECT_EQ(world.NextEventMicros(), 5'000'000 + kChar);
  world.Advance(6'000'000);
  world.TakeMovedLines(moved);
  EXPECT_EQ(moved, std::vector<netsim::Line*>{lines[7].get()});
  EXPECT_EQ(ReadAll(*lines[7]), "AT\r\r\nOK\r\n");
}

// A line that goes while it has bytes on the way leaves the world's index.
TEST(WorldIndex, ALineDestroyedWithBytesOnTheWayIsForgotten) {
  netsim::World world(netsim::DefaultScenario());
  auto kept = world.NewLine();
  {
    auto gone = world.NewLine();
    Send(*gone, "ATDT555-1212\r");
    EXPECT_NE(world.NextEventMicros(), UINT64_MAX);
  }
  EXPECT_EQ(world.NextEventMicros(), UINT64_MAX);
  world.Advance(10'000'000);
  std::vector<netsim::Line*> moved;
  world.TakeMovedLines(moved);
  EXPECT_TRUE(moved.empty());
}

}  // namespace
