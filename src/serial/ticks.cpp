#include "serial/ticks.h"

#include "platform/pc.h"
#include "serial/multitasker.h"

namespace serial {

uint32_t CurrentTicks = 0;

namespace {

constexpr uint32_t kHundredthsPerDay = 8640000;

// The first tick at which the DOS time (kept by the tick count, in
// hundredths) has gone past ms; a tick early at most, never late.
uint32_t TickAfterMs(uint32_t ms) {
  return uint32_t(uint64_t(ms / 10 + 1) * kTicksPerDay / kHundredthsPerDay);
}

// BIOS time of day (INT 1Ah 00h); midnight: the day changed since the last
// reading.
uint32_t ReadBiosTicks(bool& midnight) {
  pc::Regs r;
  r.ax = 0x0000;
  pc::Intr(0x1A, r);
  midnight = r.al() != 0;
  return (uint32_t(r.cx) << 16) | r.dx;
}

struct DosTime {
  uint32_t hours, minutes, seconds, hundredths;
};

DosTime ReadDosTime() {
  pc::Regs r;
  r.ax = 0x2C00;
  pc::Intr(0x21, r);
  return {r.ch(), r.cl(), r.dh(), r.dl()};
}

}  // namespace

// ---- Tick clock and deadlines ------------------------------------------------

void InitTicks() {
  bool midnight;
  CurrentTicks = ReadBiosTicks(midnight);
}

uint32_t TicksElapsed() {
  bool midnight;
  const uint32_t count = ReadBiosTicks(midnight);
  uint32_t delta = count - CurrentTicks;
  if (midnight) delta += kTicksPerDay;
  CurrentTicks = count;
  return delta;
}

// To the nearest tick, halves away from zero as lround would: rounded by hand,
// as it is all the programs would load the maths library for.
uint32_t TicksFor(double seconds) {
  const double ticks = seconds * 18.2;
  return uint32_t(long(ticks < 0 ? ticks - 0.5 : ticks + 0.5));
}

bool DeadlineReached(uint32_t deadline, uint32_t startTicks) {
  return CurrentTicks >= deadline || CurrentTicks < startTicks;
}

bool DeadlinePassed(uint32_t deadline, uint32_t startTicks) {
  return CurrentTicks > deadline || CurrentTicks < startTicks;
}

Deadline Deadline::AfterTicks(uint32_t ticks) {
  TicksElapsed();
  return Deadline(CurrentTicks, CurrentTicks + ticks);
}

bool Deadline::Reached() const {
  TicksElapsed();
  return DeadlineReached(end_, start_);
}

bool Deadline::Passed() const {
  TicksElapsed();
  return DeadlinePassed(end_, start_);
}

WaitEnd::WaitEnd(uint32_t tick) : before_(pc::SetWaitTick(tick)) {}
WaitEnd::~WaitEnd() { pc::SetWaitTick(before_); }
void WaitEnd::MoveTo(uint32_t tick) { pc::SetWaitTick(tick); }

// ---- Time of day and waits -----------------------------------------------------

uint32_t MsSinceMidnight() {
  const DosTime t = ReadDosTime();
  return t.hours * 3600000 + t.minutes * 60000 + t.seconds * 1000 + t.hundredths * 10;
}

void WaitMs(uint32_t ms) {
  const uint32_t start = MsSinceMidnight();
  const uint32_t end = start + ms;
  const WaitEnd wake(TickAfterMs(end));
  uint32_t now;
  do {
    GiveUpTimeSlice();
    now = MsSinceMidnight();
  } while (now <= end && now >= start);
}

uint32_t SecondsSinceMidnight() {
  const DosTime t = ReadDosTime();
  return t.hours * 3600 + t.minutes * 60 + t.seconds;
}

uint32_t HundredthsSinceMidnight() {
  const DosTime t = ReadDosTime();
  return t.hours * 360000 + t.minutes * 6000 + t.seconds * 100 + t.hundredths;
}

uint32_t HundredthsDiff(uint32_t a, uint32_t b) {
  return b >= a ? b - a : b + kHundredthsPerDay - a;
}

}  // namespace serial
