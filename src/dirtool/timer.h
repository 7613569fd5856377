// The section timer: up to 100 numbered code sections, each counting how
// often it was entered and summing the microseconds spent in it, read from
// the 8253's channel 0 and the BIOS tick word.
#pragma once

#include <cstdint>

namespace dirtool {

// Channel 0's count as latched (it counts down) and the low word of the BIOS
// tick count.
struct TimeStamp {
  uint16_t Count = 0;
  uint16_t Ticks = 0;
};

constexpr int kMaxSection = 100;

struct Section {
  int32_t Count = 0;  // times started
  int32_t Total = 0;  // microseconds over all start-stop pairs
  TimeStamp StartStamp;
  TimeStamp StopStamp;
};

// Sections[1..100]; entry 0 is unused.
extern Section Sections[kMaxSection + 1];
// The highest section started since the last reset.
extern uint16_t MaxSection;
// The cost of one start-stop pair in microseconds, taken off every measurement.
extern uint16_t Overhead;

// Once at program start: channel 0 to mode 2 with divisor 65536, then the
// overhead calibration.
void StartSectionTimer();
// On the normal end: channel 0 back to the BIOS's mode 3.
void StopSectionTimer();

TimeStamp ReadTimeStamp();
// Microseconds between two stamps less Overhead, never below 0.
int32_t ElapsedMicros(TimeStamp start, TimeStamp stop);

// Sections outside 1..100 are left alone.
void StartSection(int n);
void StopSection(int n);
// Clears section n, or every section (and MaxSection) for -1.
void ResetSection(int n);
// Count and Total of section n (1..100; others give 0 and 0).
void GetSection(int n, int32_t& count, int32_t& total);

}  // namespace dirtool
