// What one caller of pcpsim may cost: its bytes are taken no faster than its
// telephone line would carry them (after a burst of a few KiB), so that the
// world's answers to them (a modem's echo, Telnet's replies) cannot pile up;
// what waits to go out to it is capped; and a line on which neither side has
// sent anything for the idle limit is let go. The server asks these bounds
// before it reads, after it sends and when it chooses how long to sleep.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netsim/world.h"

namespace netsim {

class CallerBounds {
 public:
  // Bytes waiting to go to a caller before it is taken for one that does
  // not read (and is let go).
  static constexpr size_t kMaxUnsent = 256 * 1024;
  // What a caller may send at once before the line's pace holds it.
  static constexpr size_t kBurst = 4096;
  // The least room worth a read: a caller that floods is read in pieces of
  // at least this size, not a byte per wake-up.
  static constexpr size_t kMinRoom = 512;

  // idleLimitMicros 0: a quiet line is kept for ever.
  CallerBounds(uint64_t nowMicros, uint64_t idleLimitMicros);

  // How many of the caller's bytes line takes now; 0 while the line is
  // still carrying what was taken before (less than kMinRoom is free).
  size_t Room(const Line& line, uint64_t now) const;
  // When Room is next above 0; UINT64_MAX while it is.
  uint64_t RoomMicros(const Line& line, uint64_t now) const;
  // count bytes were taken from the caller.
  void Heard(const Line& line, size_t count, uint64_t now);
  // Bytes went out to the caller.
  void Told(uint64_t now) { lastMicros_ = now; }

  // When the line will have been quiet both ways for the idle limit;
  // UINT64_MAX without a limit.
  uint64_t IdleDeadline() const;
  static bool Overfull(size_t unsent) { return unsent > kMaxUnsent; }

 private:
  const uint64_t idleLimitMicros_;
  uint64_t lastMicros_;       // the last byte either way
  uint64_t carriedMicros_ = 0;  // when the line has carried all it was given
};

}  // namespace netsim
