// The tick clock and deadlines, the DOS time of day, and millisecond waits
// that give spare time to a multitasker.
#pragma once

#include <cstdint>

namespace serial {

inline constexpr uint32_t kTicksPerDay = 1573040;

// The BIOS tick count (18.2 per second from midnight) at the latest reading.
extern uint32_t CurrentTicks;

void InitTicks();
// Refreshes CurrentTicks; returns the ticks since the previous reading (a day
// change flagged by the BIOS adds a whole day).
uint32_t TicksElapsed();

// Seconds as clock ticks (x 18.2, rounded to the nearest tick).
uint32_t TicksFor(double seconds);
// Deadline tests for a wait that started at startTicks (CurrentTicks then)
// with deadline startTicks + n; refresh CurrentTicks with TicksElapsed first.
// Reached: CurrentTicks >= deadline; passed: CurrentTicks > deadline. Both
// are also true once CurrentTicks has gone below startTicks: the count
// restarted at midnight, which ends every wait it falls inside.
bool DeadlineReached(uint32_t deadline, uint32_t startTicks);
bool DeadlinePassed(uint32_t deadline, uint32_t startTicks);

// A wait's end on the tick clock: `auto d = Deadline::After(seconds);` then
// `while (!d.Reached()) ...`. Making one reads the clock; each test reads it
// again and ends the wait at midnight as the tests above do.
class Deadline {
 public:
  static Deadline After(double seconds) { return AfterTicks(TicksFor(seconds)); }
  static Deadline AfterTicks(uint32_t ticks);

  // The deadline tick has come.
  bool Reached() const;
  // The deadline tick has gone by.
  bool Passed() const;
  // The tick at which Reached becomes true.
  uint32_t EndTick() const { return end_; }

 private:
  Deadline(uint32_t start, uint32_t end) : start_(start), end_(end) {}
  uint32_t start_;
  uint32_t end_;
};

// While it lives, the machine knows the wait that made it ends at tick (see
// pc::SetWaitTick): an idle program sleeps until a key, a byte or that tick
// rather than waking at every tick.
class WaitEnd {
 public:
  explicit WaitEnd(uint32_t tick);
  ~WaitEnd();
  // The wait now ends at tick instead.
  void MoveTo(uint32_t tick);
  WaitEnd(const WaitEnd&) = delete;
  WaitEnd& operator=(const WaitEnd&) = delete;

 private:
  uint32_t before_;
};

uint32_t MsSinceMidnight();
// Returns once the DOS clock has moved past now + ms, or at midnight.
void WaitMs(uint32_t ms);

uint32_t SecondsSinceMidnight();
uint32_t HundredthsSinceMidnight();
// b - a, plus a day when negative.
uint32_t HundredthsDiff(uint32_t a, uint32_t b);

}  // namespace serial
