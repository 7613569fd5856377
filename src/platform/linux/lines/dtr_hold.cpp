/*
 * Defers a DTR raise that follows a drop too closely. Set applies a drop at once and books an
 * early raise in raiseAt_; RaiseIfDue must then be polled, with MicrosToRaise giving the wait.
 */
#include "platform/linux/lines/dtr_hold.h"

#include <time.h>

#include <cerrno>

namespace pc::lines {

namespace {

uint64_t NowMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1'000'000 + uint64_t(ts.tv_nsec) / 1000;
}

}  // namespace

void DtrHold::Set(bool on) {
  const uint64_t now = NowMicros();
  if (!on) {
    if (raiseAt_ != 0) {  // still low: the raise is called off
      raiseAt_ = 0;
      return;
    }
    droppedAt_ = now;
    apply_(false);
    return;
  }
  // A drop at 1,000,000 and a raise at 1,200,000 set raiseAt_ to 1,500,000; from then on a raise
  // applies directly.
  if (droppedAt_ != 0 && now < droppedAt_ + kMinDropMicros) {
    raiseAt_ = droppedAt_ + kMinDropMicros;
    return;
  }
  apply_(true);
}

bool DtrHold::RaiseIfDue() {
  if (raiseAt_ == 0 || NowMicros() < raiseAt_) return false;
  raiseAt_ = 0;
  apply_(true);
  return true;
}

uint64_t DtrHold::MicrosToRaise() const {
  if (raiseAt_ == 0) return UINT64_MAX;
  const uint64_t now = NowMicros();
  return raiseAt_ > now ? raiseAt_ - now : 0;
}

void DtrHold::Finish(bool dtrUp) {
  if (raiseAt_ == 0) return;
  if (!dtrUp) {
    raiseAt_ = 0;
    return;
  }
  // An absolute deadline keeps signal-interrupted sleeps from lengthening the hold.
  const timespec at{time_t(raiseAt_ / 1'000'000), long(raiseAt_ % 1'000'000) * 1000};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
  raiseAt_ = 0;
  apply_(true);
}

bool DtrHold::Keep(const uint8_t* data, size_t count) {
  // All or nothing: a refused block leaves kept_ unchanged.
  if (kept_.size() + count > kMaxKept) return false;
  kept_.append(reinterpret_cast<const char*>(data), count);
  return true;
}

}  // namespace pc::lines
