// A DTR drop held on the real line long enough for a modem to notice it (a
// Hayes modem ignores a drop shorter than its S25 time). The port does not
// wait: a raise that comes too soon is made by the hold's own timer, and
// what the port writes meanwhile is kept back until DTR is up again, so that
// it reaches the modem after the raise, as the port sent it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace pc::lines {

class DtrHold {
 public:
  static constexpr uint64_t kMinDropMicros = 500'000;

  // apply changes DTR on the real line.
  explicit DtrHold(std::function<void(bool on)> apply) : apply_(std::move(apply)) {}

  // The port sets DTR.
  void Set(bool on);
  // Whether DTR is held low for a raise to come.
  bool Holding() const { return raiseAt_ != 0; }
  // Raises DTR when its time has come; true when it did.
  bool RaiseIfDue();
  // Microseconds until the raise; UINT64_MAX when none is waiting.
  uint64_t MicrosToRaise() const;
  // The port is given back: a raise still waiting is made after the rest of
  // the hold (the program is ending), or called off when DTR is to stay low.
  void Finish(bool dtrUp);

  // Bytes the port wrote while DTR was held, to be sent after the raise; false
  // when there is no room for more.
  bool Keep(const uint8_t* data, size_t count);
  std::string& Kept() { return kept_; }

 private:
  static constexpr size_t kMaxKept = 64 * 1024;

  std::function<void(bool)> apply_;
  uint64_t droppedAt_ = 0;  // when DTR last went low; 0: never
  uint64_t raiseAt_ = 0;    // when a waiting raise is due; 0: none waits
  std::string kept_;
};

}  // namespace pc::lines
