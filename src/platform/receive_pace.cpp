#include "platform/receive_pace.h"

#include <algorithm>

namespace pc {

namespace {

// Characters that may come at once after a pause: at least 16, and what two
// batches' time carries, so that waking in batches keeps the line's pace.
constexpr uint64_t kCreditChars = 16;
constexpr uint64_t kCreditBatches = 2;

}  // namespace

// Start bit, data bits, parity bit, stop bits.
uint64_t ReceivePace::CharMicros(const LineSettings& s) {
  const uint64_t bits = 1 + s.dataBits + (s.parity == 'N' ? 0 : 1) + s.stopBits;
  return s.baud ? bits * 1'000'000 / s.baud : 0;
}

void ReceivePace::SetLine(uint64_t charMicros) {
  charMicros_ = charMicros;
  creditMicros_ = std::max(kCreditChars * charMicros, kCreditBatches * policy_.batchMicros);
  // No more than the line brings in that time: a byte taken early is lost to
  // the next program if this one ends first (a hand-off with the line up).
  readMax_ = charMicros ? std::clamp<size_t>(creditMicros_ / charMicros, kCreditChars, kChunk) : kChunk;
}

void ReceivePace::Refill(uint64_t nowMicros, LineDevice& line) {
  if (Holding()) return;
  len_ = line.Read(held_.data(), readMax_);
  pos_ = 0;
  if (len_ > 0) batchEndMicros_ = nowMicros + policy_.batchMicros;
}

uint64_t ReceivePace::NextLook(uint64_t nowMicros, bool registerFree) const {
  if (!Holding()) return policy_.pollMicros == UINT64_MAX ? UINT64_MAX : nowMicros + policy_.pollMicros;
  return registerFree ? nextMicros_ : UINT64_MAX;
}

// The line's own next event (a byte of the simulated world, a device's
// timer) wakes the machine whatever is held, but no sooner than the batch's
// end.
uint64_t ReceivePace::WakeAt(uint64_t nowMicros, bool registerFree, uint64_t lineEventMicros) const {
  const uint64_t event = lineEventMicros == UINT64_MAX ? UINT64_MAX : std::max(lineEventMicros, batchEndMicros_);
  if (!Holding()) return LineWakes(nowMicros) ? event : batchEndMicros_;
  if (!registerFree) return event;  // the program's read brings the next look
  const uint64_t held = nextMicros_ > nowMicros ? std::max(nextMicros_, nowMicros + policy_.batchMicros) : nowMicros;
  return std::min(held, event);
}

}  // namespace pc
