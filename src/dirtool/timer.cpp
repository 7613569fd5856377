#include "dirtool/timer.h"

#include "platform/pc.h"

namespace dirtool {

Section Sections[kMaxSection + 1];
uint16_t MaxSection = 1;
uint16_t Overhead = 0;

namespace {

constexpr uint16_t kPitData = 0x40;
constexpr uint16_t kPitControl = 0x43;
constexpr uint8_t kChannel0Mode2 = 0x34;  // low then high byte, rate generator, binary
constexpr uint8_t kChannel0Mode3 = 0x36;  // low then high byte, square wave (the BIOS's)
constexpr uint8_t kLatchChannel0 = 0x00;
constexpr int32_t kMicrosPerTick = 54925;
constexpr int32_t kClockScale = 8381;  // one input clock is 8381 / 10000 microseconds
constexpr int kCalibrationRuns = 100;

bool Valid(int n) { return n >= 1 && n <= kMaxSection; }

// The mode byte, then divisor 65536 (0, 0) so the tick stays at 18.2 Hz.
void ProgramChannel0(uint8_t mode) {
  pc::Out(kPitControl, mode);
  pc::Out(kPitData, 0);
  pc::Out(kPitData, 0);
}

void Calibrate() {
  Sections[1].Count = 0;
  Sections[1].Total = 0;
  Overhead = 0;
  for (int i = 0; i < kCalibrationRuns; ++i) {
    StartSection(1);
    StopSection(1);
  }
  const int32_t total = Sections[1].Total;
  Overhead = uint16_t(total / kCalibrationRuns + 1 + (total % kCalibrationRuns > 49 ? 1 : 0));
}

}  // namespace

void StartSectionTimer() {
  ProgramChannel0(kChannel0Mode2);
  Calibrate();
  ResetSection(-1);
}

void StopSectionTimer() { ProgramChannel0(kChannel0Mode3); }

// The latch, both count bytes and the tick word with interrupts off, so the
// timer interrupt cannot move the tick count between them.
TimeStamp ReadTimeStamp() {
  pc::DisableInterrupts();
  pc::Out(kPitControl, kLatchChannel0);
  const uint8_t low = pc::In(kPitData);
  const uint8_t high = pc::In(kPitData);
  TimeStamp stamp;
  stamp.Count = uint16_t(low | (high << 8));
  stamp.Ticks = pc::PeekW(pc::bda::kSegment, pc::bda::kTickCount);
  pc::EnableInterrupts();
  return stamp;
}

int32_t ElapsedMicros(TimeStamp start, TimeStamp stop) {
  int32_t clocks = int32_t(start.Count) - int32_t(stop.Count);
  int32_t ticks = uint16_t(stop.Ticks - start.Ticks);
  if (clocks < 0) {
    // The counter passed zero: borrow the tick it completed, if counted yet.
    clocks += 65535;
    if (ticks > 0) --ticks;
  }
  // 32-bit arithmetic that wraps as the original's did on long spans.
  const uint32_t micros = uint32_t(ticks) * uint32_t(kMicrosPerTick) +
                          uint32_t(clocks * kClockScale / 10000) - Overhead;
  const int32_t result = int32_t(micros);
  return result < 0 ? 0 : result;
}

void StartSection(int n) {
  if (!Valid(n)) return;
  if (n > MaxSection) MaxSection = uint16_t(n);
  ++Sections[n].Count;
  Sections[n].StartStamp = ReadTimeStamp();
}

void StopSection(int n) {
  if (!Valid(n)) return;
  Section& s = Sections[n];
  s.StopStamp = ReadTimeStamp();
  s.Total = int32_t(uint32_t(s.Total) + uint32_t(ElapsedMicros(s.StartStamp, s.StopStamp)));
}

void ResetSection(int n) {
  if (n == -1) {
    for (int i = 1; i <= kMaxSection; ++i) ResetSection(i);
    MaxSection = 1;
    return;
  }
  if (!Valid(n)) return;
  Sections[n].Count = 0;
  Sections[n].Total = 0;
}

void GetSection(int n, int32_t& count, int32_t& total) {
  count = total = 0;
  if (!Valid(n)) return;
  count = Sections[n].Count;
  total = Sections[n].Total;
}

}  // namespace dirtool
