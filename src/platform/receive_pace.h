// The pace at which a UART receives from its line device.
//
// Bytes read from the line are held here, and each may enter the receive
// register no sooner than the line's speed lets it have arrived; after a
// pause the line may run ahead by some credit, so that a machine that takes
// the bytes in batches still keeps the line's pace on average. While the
// machine sleeps a stream is taken in batches: once bytes came from the line,
// its readiness (its descriptor, or the device's own next event) wakes the
// machine no sooner than a batch later, and held bytes wake it no more than
// once a batch; what the program sends lifts that, so the answer to it (an
// echo, a modem's reply) is read as soon as it comes. The batch's length and
// how often a silent line is asked while the program runs are the
// platform's policy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/line.h"

namespace pc {

struct PacePolicy {
  uint64_t batchMicros = 0;  // a stream wakes a sleeping machine at most once in this time
  uint64_t pollMicros = 0;   // a silent line is asked again after this while the program runs
};

class ReceivePace {
 public:
  static constexpr size_t kChunk = 2048;  // the most bytes taken from the line at once

  explicit ReceivePace(PacePolicy policy) : policy_(policy) { SetLine(0); }

  // One character's time at the line's speed and format.
  void SetLine(const LineSettings& settings) { SetLine(CharMicros(settings)); }
  static uint64_t CharMicros(const LineSettings& settings);

  // Asks the line for more once every byte read before has been taken.
  void Refill(uint64_t nowMicros, LineDevice& line);
  // The program sent something: the line's answer may wake the machine at once.
  void Sent() { batchEndMicros_ = 0; }

  bool Holding() const { return pos_ < len_; }
  // The next byte held may enter the receive register now.
  bool Due(uint64_t nowMicros) const { return Holding() && nowMicros >= nextMicros_; }
  // Takes that byte; the one after it is due a character's time later (the
  // line may have run ahead by the credit).
  uint8_t Take(uint64_t nowMicros) {
    const uint64_t earliest = nowMicros > creditMicros_ ? nowMicros - creditMicros_ : 0;
    nextMicros_ = (nextMicros_ > earliest ? nextMicros_ : earliest) + charMicros_;
    return held_[pos_++];
  }

  // When the receive side needs its next look while the program runs: the
  // next held byte's time while the register is free, the platform's line
  // poll with nothing held; never while a byte waits for the program.
  uint64_t NextLook(uint64_t nowMicros, bool registerFree) const;
  // The same once the program has just read the register: the line is asked
  // at once when nothing is held.
  uint64_t LookAfterRead(uint64_t nowMicros) const { return Holding() ? nextMicros_ : nowMicros; }
  // The line's readiness (its descriptor, its next event) may wake a
  // sleeping machine: nothing is held and no batch is running.
  bool LineWakes(uint64_t nowMicros) const { return !Holding() && nowMicros >= batchEndMicros_; }
  // When a sleeping machine wakes for the receive side: the next held byte
  // (a batch from now at the earliest), the end of the batch, or
  // lineEventMicros, when the line has something new by itself (no sooner
  // than the batch's end).
  uint64_t WakeAt(uint64_t nowMicros, bool registerFree, uint64_t lineEventMicros) const;

  size_t ReadMax() const { return readMax_; }

 private:
  void SetLine(uint64_t charMicros);

  const PacePolicy policy_;
  uint64_t charMicros_ = 0;      // one character's time; 0: no speed yet, no pace
  uint64_t creditMicros_ = 0;    // how far the line may run ahead after a pause
  size_t readMax_ = kChunk;      // bytes taken from the line at once
  uint64_t nextMicros_ = 0;      // when the next held byte may enter the register
  uint64_t batchEndMicros_ = 0;  // until then the line's readiness wakes no one
  std::array<uint8_t, kChunk> held_{};
  size_t pos_ = 0, len_ = 0;
};

}  // namespace pc
