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

uint32_t MsSinceMidnight();
// Returns once the DOS clock has moved past now + ms, or at midnight.
void WaitMs(uint32_t ms);

uint32_t SecondsSinceMidnight();
uint32_t HundredthsSinceMidnight();
// b - a, plus a day when negative.
uint32_t HundredthsDiff(uint32_t a, uint32_t b);

}  // namespace serial
