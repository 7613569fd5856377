// The tick clock, waits, keys, tunes, checked files and the multitasker
// probes, on the simulated PC.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/pc.h"
#include "platform/sim/sim.h"
#include "serial/files.h"
#include "serial/keys.h"
#include "serial/multitasker.h"
#include "serial/ticks.h"
#include "serial/tunes.h"

namespace {

// Sets the start time only and leaves the other options at their defaults. Tests near midnight
// hand this to the Pc constructor, so the clock already stands there when the serial code first
// reads it.
sim::Options At(int hour, int minute, int second) {
  sim::Options o;
  o.hour = hour;
  o.minute = minute;
  o.second = second;
  return o;
}

// Micros() runs on through midnight and through SetTimeOfDay, so a difference of two readings
// stays right where the tick count starts again from 0.
double SecondsSince(const sim::Pc& pc, uint64_t startMicros) {
  return double(pc.Micros() - startMicros) / 1e6;
}

// Waits on a deadline of the given seconds the way every timed loop does.
double WaitOnDeadline(sim::Pc& pc, double seconds) {
  // Brings CurrentTicks up to date before it is taken as the start; a stale count would put the
  // deadline too early.
  serial::TicksElapsed();
  const uint32_t start = serial::CurrentTicks;
  // The sum is not wrapped at midnight. At 23:59:58 a wait of 10 s puts the deadline 182 ticks on,
  // past the last tick of the day, where the count never gets; the wait then ends because the
  // count has fallen below start.
  const uint32_t deadline = start + serial::TicksFor(seconds);
  const uint64_t t0 = pc.Micros();
  do {
    // Virtual time moves on while the slice is given up, and TicksElapsed then refreshes the
    // CurrentTicks that DeadlinePassed compares.
    serial::GiveUpTimeSlice();
    serial::TicksElapsed();
  } while (!serial::DeadlinePassed(deadline, start));
  return SecondsSince(pc, t0);
}

TEST(Clock, TicksElapsedCountsTicksAndAddsADayAtMidnight) {
  sim::Pc pc(At(23, 59, 59));
  serial::InitTicks();
  const uint32_t before = serial::CurrentTicks;
  // One second before midnight is about 18 ticks short of a full day, hence the margin of 20.
  EXPECT_GT(before, serial::kTicksPerDay - 20);
  pc.AdvanceMs(2000);
  // The raw count drops at midnight, yet the difference must still come out as the 36 or so ticks
  // of two seconds; without the added day the unsigned subtraction would wrap to a huge number.
  const uint32_t delta = serial::TicksElapsed();
  EXPECT_NEAR(double(delta), 2 * 18.2, 1.0);
  EXPECT_LT(serial::CurrentTicks, 40u);  // the count restarted from 0
  pc.AdvanceMs(10000);
  EXPECT_NEAR(double(serial::TicksElapsed()), 182, 1.0);
}

TEST(Clock, TicksForRoundsSecondsTimes18Point2) {
  // The nearest whole tick counts: 0.5 s is 9.1 and gives 9, 3 s is 54.6 and gives 55. The 45.5 of
  // 2.5 s gives 46, which rounding half up and rounding half to even both yield.
  const std::pair<double, uint32_t> cases[] = {
      {0, 0}, {0.5, 9}, {1, 18}, {3, 55}, {5, 91}, {40, 728}, {2.5, 46}};
  for (auto [seconds, ticks] : cases) EXPECT_EQ(serial::TicksFor(seconds), ticks) << seconds;
}

TEST(Clock, DeadlineEndsOnTimeAndAtMidnight) {
  sim::Pc pc(At(20, 0, 0));
  serial::InitTicks();
  // TicksFor(5) is 91, and passing the deadline takes one tick more. 92 ticks of about 55 ms are
  // 5.05 s, which the upper bound of 5.2 leaves room for.
  const double normal = WaitOnDeadline(pc, 5);
  EXPECT_GE(normal, 5.0);
  EXPECT_LT(normal, 5.2);

  pc.SetTimeOfDay(23, 59, 58);
  const double acrossMidnight = WaitOnDeadline(pc, 10);
  EXPECT_GE(acrossMidnight, 1.9);  // ended when the day changed...
  EXPECT_LT(acrossMidnight, 2.2);  // ...not 10 s later, nor a day later
}

TEST(Clock, DeadlineReachedAndPassedDifferAtTheDeadlineTick) {
  // No simulated PC is needed here: both functions compare their arguments, deadline and then
  // start, with the global CurrentTicks, which the test sets by hand.
  serial::CurrentTicks = 1000;
  EXPECT_TRUE(serial::DeadlineReached(1000, 900));
  EXPECT_FALSE(serial::DeadlinePassed(1000, 900));
  serial::CurrentTicks = 1001;
  EXPECT_TRUE(serial::DeadlinePassed(1000, 900));
  serial::CurrentTicks = 950;
  EXPECT_FALSE(serial::DeadlineReached(1000, 900));
  // A count below the start of 900 can only mean that the day changed, so both functions report
  // the end although 5 is far below the deadline of 1000.
  serial::CurrentTicks = 5;  // after midnight
  EXPECT_TRUE(serial::DeadlineReached(1000, 900));
  EXPECT_TRUE(serial::DeadlinePassed(1000, 900));
}

// Steps virtual time 5 ms at a time (less than a tick) until test() holds;
// returns the ticks counted from the start by then.
template <typename Test>
uint32_t TicksUntil(sim::Pc& pc, Test test) {
  // The result is a plain unsigned difference, so midnight must not fall between start and end.
  // The caller begins at 20:00 for that reason.
  const uint32_t start = serial::CurrentTicks;
  while (!test()) pc.AdvanceMs(5);
  return serial::CurrentTicks - start;
}

TEST(Clock, ADeadlineIsReachedAtItsTickAndPassedOneLater) {
  sim::Pc pc(At(20, 0, 0));
  serial::InitTicks();
  // Zero is an edge case of its own: such a deadline is reached at once, after 0 ticks, but passed
  // only when the next tick comes. For 0.5 s the two counts are 9 and 10.
  for (double seconds : {0.0, 0.5, 1.0, 2.5, 5.0}) {
    SCOPED_TRACE(seconds);
    const auto reached = serial::Deadline::After(seconds);
    EXPECT_EQ(TicksUntil(pc, [&] { return reached.Reached(); }), serial::TicksFor(seconds));
    // Made afresh after the first deadline has ended, so that its start is the present tick and
    // the count begins at 0 again.
    const auto passed = serial::Deadline::After(seconds);
    EXPECT_EQ(TicksUntil(pc, [&] { return passed.Passed(); }), serial::TicksFor(seconds) + 1);
  }
  const auto fromTicks = serial::Deadline::AfterTicks(20);
  EXPECT_EQ(TicksUntil(pc, [&] { return fromTicks.Passed(); }), 21u);
}

TEST(Clock, MidnightInsideADeadlineEndsIt) {
  sim::Pc pc(At(23, 59, 59));
  // 30 s are 546 ticks while only about 18 are left in the day, so neither deadline can be met by
  // counting up to it.
  const auto reached = serial::Deadline::After(30);
  const auto passed = serial::Deadline::After(30);
  const uint64_t t0 = pc.Micros();
  while (!reached.Reached()) pc.AdvanceMs(5);
  EXPECT_LT(SecondsSince(pc, t0), 1.1);  // at the day change, not 30 s on
  EXPECT_LT(serial::CurrentTicks, 2u);
  // This deadline was not asked once before midnight; it still ends, because it compares the new
  // count with the start it stored.
  EXPECT_TRUE(passed.Passed());
}

TEST(Clock, WaitMsEndsAfterTheDosClockPassesTheEnd) {
  sim::Pc pc(At(20, 0, 0));
  // The end must be exceeded, not just met, so even WaitMs(0) lasts until the DOS clock takes its
  // next step. The upper bound allows one step of 55 ms with 10 ms to spare.
  for (uint32_t ms : {0u, 1u, 100u, 1000u}) {
    const uint32_t start = serial::MsSinceMidnight();
    serial::WaitMs(ms);
    const uint32_t now = serial::MsSinceMidnight();
    EXPECT_GT(now, start + ms) << ms;
    EXPECT_LE(now, start + ms + 65) << ms;  // within one step of the clock
  }
}

TEST(Clock, WaitMsEndsAtMidnight) {
  sim::Pc pc(At(23, 59, 59));
  // Leaves 100 ms of the day. The wait would end at 86,404,900 ms, but a day has only 86,400,000,
  // so without a check for the day change it would never finish.
  pc.SetTimeOfDay(23, 59, 59, 900);
  const uint64_t t0 = pc.Micros();
  serial::WaitMs(5000);
  EXPECT_LT(SecondsSince(pc, t0), 0.3);
  EXPECT_LT(serial::MsSinceMidnight(), 300u);
}

TEST(Clock, TimeOfDayFunctions) {
  sim::Pc pc(At(1, 2, 3));
  pc.SetTimeOfDay(1, 2, 3, 500);
  // 1 h 2 min 3 s are 3600 + 120 + 3 = 3723 s. With the 500 ms that makes 372,350 hundredths, and
  // one clock step is 5.5 of them, hence the tolerance of 6.
  EXPECT_EQ(serial::SecondsSinceMidnight(), 3723u);
  const uint32_t h = serial::HundredthsSinceMidnight();
  EXPECT_NEAR(double(h), 372350, 6);  // the DOS clock moves in 55 ms steps
  EXPECT_EQ(serial::MsSinceMidnight() / 10, h);
  EXPECT_EQ(serial::HundredthsDiff(100, 250), 150u);
  EXPECT_EQ(serial::HundredthsDiff(250, 250), 0u);
  // A day has 8,640,000 hundredths: 10 are left before midnight and 10 have gone by after it.
  EXPECT_EQ(serial::HundredthsDiff(8639990, 10), 20u);  // across midnight
}

TEST(Clock, GetKeyGivesCharactersAndExtendedKeys) {
  sim::Pc pc;
  // An extended key comes back as a single value above 0xFF, so 0x13B cannot be taken for the
  // character 0x3B, a semicolon, nor 0x148 for the letter H.
  pc.Keys({'A', 0x13B, 0x1B, 0x148, 'z', 0x150});
  const uint16_t want[] = {0x41, 0x13B, 0x1B, 0x148, 'z', 0x150};
  for (uint16_t w : want) EXPECT_EQ(serial::GetKey(), w);
}

// ---- Speaker ---------------------------------------------------------------

struct Step {
  uint16_t hz;
  uint64_t startMs;  // from the first tone
  uint64_t durationMs;
};

// Start times are counted from the first tone, and microseconds are cut down to whole
// milliseconds. With no tones the loop body, and with it front(), is not reached, so the result is
// empty.
std::vector<Step> Schedule(const sim::Pc& pc) {
  std::vector<Step> steps;
  const auto& tones = pc.Tones();
  for (const sim::Tone& t : tones)
    steps.push_back({t.hz, (t.startMicros - tones.front().startMicros) / 1000,
                     t.durationMicros / 1000});
  return steps;
}

// Together with the output operator below this has to stand in the namespace of Step, where the
// vector comparison and the test library find it by argument-dependent lookup. A failure then
// prints a step as 900Hz@220+70.
bool operator==(const Step& a, const Step& b) {
  return a.hz == b.hz && a.startMs == b.startMs && a.durationMs == b.durationMs;
}
std::ostream& operator<<(std::ostream& os, const Step& s) {
  return os << s.hz << "Hz@" << s.startMs << "+" << s.durationMs;
}

// Plays a tune; returns its tone schedule and its whole length in ms.
std::pair<std::vector<Step>, uint64_t> Play(uint16_t tune) {
  // A new machine for each tune, so the tone log begins empty.
  sim::Pc pc;
  const uint64_t t0 = pc.Micros();
  serial::PlayAlarm(tune);
  return {Schedule(pc), (pc.Micros() - t0) / 1000};
}

TEST(Alarm, TunesThreeFourFiveAsScheduled) {
  // The length covers the silence after the last tone as well: tune 5 is six times 220 ms, 1320 in
  // all, though its last tone ends at 1170. In tunes 3 and 4 the last tone runs to the end, as in
  // 1150 + 600 = 1750.
  const struct {
    uint16_t tune;
    std::vector<Step> steps;
    uint64_t lengthMs;
  } cases[] = {
      {3,
       {{349, 0, 200}, {466, 200, 200}, {587, 400, 200}, {698, 600, 400}, {587, 1000, 150},
        {698, 1150, 600}},
       1750},
      {4,
       {{300, 0, 700}, {250, 700, 700}, {300, 1400, 700}, {250, 2100, 700}, {300, 2800, 700},
        {250, 3500, 700}},
       4200},
      {5,
       {{900, 0, 70}, {900, 220, 70}, {900, 440, 70}, {900, 660, 70}, {900, 880, 70},
        {900, 1100, 70}},
       1320},
  };
  for (const auto& c : cases) {
    auto [steps, length] = Play(c.tune);
    EXPECT_EQ(steps, c.steps) << "tune " << c.tune;
    EXPECT_EQ(length, c.lengthMs) << "tune " << c.tune;
  }
}

TEST(Alarm, TuneTwoAlternates80Times) {
  auto [steps, length] = Play(2);
  // 80 pairs of 900 and 1200 Hz make 160 tones, and at 10 ms each 1600 ms.
  ASSERT_EQ(steps.size(), 160u);
  for (size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(steps[i], (Step{uint16_t(i % 2 ? 1200 : 900), 10 * i, 10})) << i;
  EXPECT_EQ(length, 1600u);
}

TEST(Alarm, TuneOneSweepsEightTimesAMillisecondAStep) {
  auto [steps, length] = Play(1);
  // One sweep takes in both ends, 700 and 900 Hz, and so has 201 steps. Step 201 is back at 700
  // Hz, without a gap between sweeps.
  ASSERT_EQ(steps.size(), 8u * 201);
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].hz, 700 + i % 201) << i;
    EXPECT_EQ(steps[i].startMs, i) << i;
  }
  EXPECT_EQ(steps.front().durationMs, 1u);
  EXPECT_EQ(steps.back().durationMs, 0u);  // silence right after the last step
  EXPECT_EQ(length, 8u * 201);
}

TEST(Alarm, OtherNumbersPlayNothingAndBeepIs220Hz) {
  for (uint16_t tune : {0, 6, 100, 0xFFFF}) {
    auto [steps, length] = Play(tune);
    EXPECT_TRUE(steps.empty()) << tune;
    EXPECT_EQ(length, 0u) << tune;
  }
  sim::Pc pc;
  serial::Beep();
  EXPECT_EQ(Schedule(pc), (std::vector<Step>{{220, 0, 200}}));
}

// ---- Files, multitasker ----------------------------------------------------------

TEST(CheckedFile, OpenReportsTheDosResult) {
  sim::Pc pc;
  serial::CheckedFile f{"MISSING.DAT"};
  // The result is the DOS error number: 2 is file not found, and further down 12 is an invalid
  // access code and 6 an invalid handle.
  EXPECT_EQ(serial::OpenFileChecked(f, serial::kOpenForReading, 1), 2);
  EXPECT_FALSE(f.IsOpen);
  f.Name = "NODIR\\X.DAT";
  EXPECT_NE(serial::OpenFileChecked(f, serial::kCreateForWriting, 1), 0);
  EXPECT_FALSE(f.IsOpen);
  f.Name = "NEW.DAT";
  EXPECT_EQ(serial::OpenFileChecked(f, 1, 1), 12);  // no such mode: nothing opened
  EXPECT_FALSE(f.IsOpen);
  EXPECT_FALSE(pc.Exists("NEW.DAT"));

  // The last argument is stored as the record size only. FileWrite below still counts in bytes and
  // writes 3 of them to a file with records of 241.
  EXPECT_EQ(serial::OpenFileChecked(f, serial::kCreateForWriting, 241), 0);
  EXPECT_TRUE(f.IsOpen);
  EXPECT_EQ(f.RecordSize, 241);
  size_t n = 0;
  EXPECT_EQ(pc::FileWrite(f.Handle, "abc", 3, n), 0);
  EXPECT_EQ(serial::CloseFileChecked(f), 0);
  EXPECT_EQ(serial::CloseFileChecked(f), 6);  // not open: reported, harmless
  EXPECT_EQ(pc.ReadFile("NEW.DAT"), "abc");

  pc.WriteFile("OLD.DAT", "xyz");
  // DOS names ignore case, so the lower-case name has to find OLD.DAT.
  f.Name = "old.dat";
  EXPECT_EQ(serial::OpenFileChecked(f, serial::kOpenForReading, 1), 0);
  // One byte more than is read, all zero, so the text ends in a NUL for the string comparison.
  char buf[4] = {};
  EXPECT_EQ(pc::FileRead(f.Handle, buf, 3, n), 0);
  EXPECT_STREQ(buf, "xyz");
  serial::CloseFileChecked(f);
}

TEST(CheckedFile, ReopeningClosesFirstAndPrivateFilesAreTheOwnersOnly) {
  sim::Pc pc;
  // With a single file allowed open, the second and third rounds succeed only if OpenFileChecked
  // closes f before it opens it again.
  pc.SetMaxOpenFiles(1);
  serial::CheckedFile f{"CFG.TMP"};
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(serial::OpenFileChecked(f, serial::kCreateForWriting, 1, true), 0) << i;
  serial::CloseFileChecked(f);
  namespace fs = std::filesystem;
  // Looks at the real file on the host behind the DOS name, since the permissions exist only
  // there.
  const fs::perms p = fs::status(pc.Path("CFG.TMP")).permissions();
  EXPECT_EQ(p & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST(Multitasker, NoneAnswersHereSoTheSliceIsAPlainYield) {
  sim::Pc pc;
  // Puts the kind back to unknown so that GiveUpTimeSlice has to probe; an answer stored by an
  // earlier test would otherwise be taken over.
  serial::MultitaskerKind = serial::kMultitaskerUnknown;
  const uint64_t t0 = pc.Micros();
  for (int i = 0; i < 100; ++i) serial::GiveUpTimeSlice();
  EXPECT_EQ(serial::MultitaskerKind, serial::kNoMultitasker);
  EXPECT_GT(pc.Micros(), t0);  // the idle machine slept
}

TEST(Multitasker, NoShadowVideoBufferIsFound) {
  for (uint8_t mode : {3, 7}) {
    sim::Options o;
    o.videoMode = mode;
    sim::Pc pc(o);
    // A leftover value other than 0, to show that the detection clears it.
    serial::VideoEnvironment = 5;
    EXPECT_FALSE(serial::DetectVideoBuffer());
    EXPECT_EQ(serial::VideoEnvironment, 0);
    // Although nothing is found, the buffer address is filled in: the screen memory of the
    // monochrome mode 7 at B000, that of the colour mode at B800.
    EXPECT_EQ(serial::ShadowBuffer.Segment, mode == 7 ? 0xB000 : 0xB800);
    EXPECT_EQ(serial::ShadowBuffer.Offset, 0);
  }
}

}  // namespace
