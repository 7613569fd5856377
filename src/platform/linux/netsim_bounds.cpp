#include "platform/linux/netsim_bounds.h"

#include <algorithm>

namespace netsim {

namespace {

// A world that does not pace its lines takes a caller's bytes as they come.
bool Paced(const Line& line) { return line.world().scenario().timing.pace; }

}  // namespace

CallerBounds::CallerBounds(uint64_t nowMicros, uint64_t idleLimitMicros)
    : idleLimitMicros_(idleLimitMicros), lastMicros_(nowMicros) {}

// The line is a bucket kBurst characters deep that drains at its speed.
size_t CallerBounds::Room(const Line& line, uint64_t now) const {
  if (!Paced(line) || carriedMicros_ <= now) return kBurst;
  const uint64_t queued = (carriedMicros_ - now) / line.CharMicros();
  const size_t room = queued >= kBurst ? 0 : kBurst - size_t(queued);
  return room >= kMinRoom ? room : 0;
}

uint64_t CallerBounds::RoomMicros(const Line& line, uint64_t now) const {
  if (Room(line, now) > 0) return UINT64_MAX;
  return carriedMicros_ - (kBurst - kMinRoom) * line.CharMicros();
}

void CallerBounds::Heard(const Line& line, size_t count, uint64_t now) {
  lastMicros_ = now;
  if (Paced(line)) carriedMicros_ = std::max(carriedMicros_, now) + count * line.CharMicros();
}

uint64_t CallerBounds::IdleDeadline() const {
  return idleLimitMicros_ == 0 ? UINT64_MAX : lastMicros_ + idleLimitMicros_;
}

}  // namespace netsim
