// The receive pace as a table of arrivals and reads: at each step bytes
// arrive at the line, the program may have sent something, and the UART's
// interrupt loop takes every byte that is due (reading the line again each
// time what it holds runs out). Each step checks how many bytes entered the
// receive register, whether the line's readiness may wake a sleeping
// machine, when the machine wakes for the receive side, and when the
// running program's next look is due.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/receive_pace.h"
#include "platform/sim/sim.h"

namespace {

constexpr uint64_t kNever = UINT64_MAX;

struct Step {
  uint64_t atMicros;
  size_t arrive = 0;         // bytes that reach the line just before
  bool sent = false;         // the program sent something just before
  bool reads = true;         // false: the register stays full (interrupts off)
  size_t taken = 0;          // bytes that entered the receive register
  bool lineWakes = false;    // the line's descriptor or event may wake a sleeper
  uint64_t wakeAt = kNever;  // when a sleeping machine wakes (no event of the line's own)
  uint64_t lookAt = kNever;  // when the running program's next look is due
};

struct Case {
  const char* name;
  uint32_t baud;  // 8N1; 0: no speed set yet
  pc::PacePolicy policy;
  std::vector<Step> steps;
};

constexpr pc::PacePolicy kLinux{150'000, 1000};
// One character at 2400 bit/s, 8N1: 10 bits, 4166 us.
constexpr uint64_t k2400 = 4166;

const Case kCases[] = {
    {"a burst after a pause comes at once up to two batches' time, then at the line's pace",
     2400,
     kLinux,
     {
         // 72 characters of credit (300 ms) and the one due now; a sleeper
         // wakes for the rest a batch later, not at the next character.
         {1'000'000, 200, false, true, 73, false, 1'150'000, 700'000 + 73 * k2400},
         // 150 ms carry 36 characters.
         {1'150'000, 0, false, true, 36, false, 1'300'000, 700'000 + 109 * k2400},
         // What is held runs out and the line is read again: a new batch.
         {1'300'000, 0, false, true, 36, false, 1'450'000, 700'000 + 145 * k2400},
     }},
    {"the line's readiness waits for the batch; what the program sends lifts it",
     2400,
     kLinux,
     {
         {1'000'000, 5, false, true, 5, false, 1'150'000, 1'001'000},
         // Bytes read meanwhile (a key woke the machine) start the batch anew.
         {1'100'000, 3, false, true, 3, false, 1'250'000, 1'101'000},
         {1'200'000, 0, true, true, 0, true, kNever, 1'201'000},
         // The answer is read at once and starts a batch of its own.
         {1'210'000, 2, false, true, 2, false, 1'360'000, 1'211'000},
         {1'360'000, 0, false, true, 0, true, kNever, 1'361'000},
     }},
    {"a byte that waits for the program wakes no one",
     2400,
     kLinux,
     {
         {1'000'000, 10, false, false, 0, false, kNever, kNever},
         // Taken at last; the batch began with the read, so it is over.
         {1'500'000, 0, false, true, 10, true, kNever, 1'501'000},
     }},
    {"a slow line may run ahead by 16 characters",
     300,
     kLinux,
     {
         // 33333 us a character; reads of 16 bytes.
         {1'000'000, 40, false, true, 17, false, 1'150'000, 1'000'000 - 16 * 33'333 + 17 * 33'333},
         {1'150'000, 0, false, true, 4, false, 1'300'000, 1'000'000 + 5 * 33'333},
     }},
    {"a fast line is read in chunks of two batches' time",
     57600,
     kLinux,
     {
         // 173 us a character: 1734 in 300 ms, read 1734 at a time.
         {1'000'000, 5000, false, true, 1735, false, 1'150'000, 700'000 + 1735 * 173},
     }},
    {"with no speed set, what the line holds comes at once",
     0,
     kLinux,
     {
         {1'000'000, 3000, false, true, 3000, false, 1'150'000, 1'001'000},
     }},
    {"without batches a sleeper wakes for each character and the credit is 16 characters",
     2400,
     {0, 0},
     {
         {1'000'000, 40, false, true, 17, false, 1'000'000 - 16 * k2400 + 17 * k2400,
          1'000'000 - 16 * k2400 + 17 * k2400},
         {1'004'166, 0, false, true, 1, false, 1'000'000 + 2 * k2400, 1'000'000 + 2 * k2400},
     }},
};

TEST(ReceivePace, ArrivalsAndReads) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto state = std::make_shared<sim::TestLine::State>();
    sim::TestLine line(state);
    pc::ReceivePace pace(c.policy);
    if (c.baud) pace.SetLine(pc::LineSettings{c.baud, 8, 'N', 1});
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.atMicros);
      state->incoming.insert(state->incoming.end(), s.arrive, 'x');
      if (s.sent) pace.Sent();
      size_t taken = 0;
      for (;;) {
        pace.Refill(s.atMicros, line);
        if (!s.reads || !pace.Due(s.atMicros)) break;
        pace.Take(s.atMicros);
        ++taken;
      }
      EXPECT_EQ(taken, s.taken);
      EXPECT_EQ(pace.LineWakes(s.atMicros), s.lineWakes);
      EXPECT_EQ(pace.WakeAt(s.atMicros, s.reads, kNever), s.wakeAt);
      EXPECT_EQ(pace.NextLook(s.atMicros, s.reads), s.lookAt);
    }
  }
}

// The line's own next event (the simulated world's next byte, a device's
// timer such as a DTR raise) wakes a sleeper whatever is held, but no sooner
// than the batch's end.
TEST(ReceivePace, TheLinesEventWakesNoSoonerThanTheBatchsEnd) {
  auto state = std::make_shared<sim::TestLine::State>();
  sim::TestLine line(state);
  pc::ReceivePace pace(kLinux);
  pace.SetLine(pc::LineSettings{2400, 8, 'N', 1});
  EXPECT_EQ(pace.WakeAt(1'000'000, true, 1'020'000), 1'020'000u);
  state->incoming.assign(100, 'x');
  pace.Refill(1'000'000, line);  // 72 bytes held, the batch runs to 1.15 s
  EXPECT_EQ(pace.WakeAt(1'000'000, false, 1'020'000), 1'150'000u);  // the register is full
  EXPECT_EQ(pace.WakeAt(1'000'000, false, 1'200'000), 1'200'000u);
  EXPECT_EQ(pace.WakeAt(1'000'000, false, kNever), kNever);
  for (; pace.Due(1'000'000); pace.Refill(1'000'000, line)) pace.Take(1'000'000);  // 73 taken, 27 held
  EXPECT_EQ(pace.WakeAt(1'000'000, true, 1'020'000), 1'150'000u);
  EXPECT_EQ(pace.WakeAt(1'001'000, true, kNever), 1'151'000u);
  while (pace.Holding()) pace.Take(2'000'000);
  EXPECT_EQ(pace.WakeAt(1'100'000, true, 1'120'000), 1'150'000u);  // nothing held
  EXPECT_EQ(pace.WakeAt(1'150'000, true, 1'170'000), 1'170'000u);
}

}  // namespace
