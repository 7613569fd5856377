// A caller on a line of the simulated world that talks the way ZOLT206
// does: it sends bytes, pauses, and waits for reply targets with the
// program's own matching rules (case-insensitive, no retry of the character
// that broke a match, bit 7 cleared while SevenBitMask is set) and
// time-outs, in virtual time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netsim/world.h"

namespace netsim::testing {

// The virtual clock that the callers of one world share.
struct Clock {
  uint64_t micros = 0;
};

class Caller {
 public:
  Caller(World& world, Clock& clock, pc::LineSettings settings = {1200, 8, 'N', 2});

  Line& line() { return *line_; }
  void Send(std::string_view bytes);
  // Time passes; what arrives waits unread, as in the program's buffer.
  void WaitMs(uint64_t ms);
  // WaitFor: the index (1..) of the first target that arrives, -1 on a
  // time-out, -2 when a space bar press (PressKey) ends the wait, 0 on Esc.
  int WaitFor(const std::vector<std::string>& targets, double seconds, bool allowSkip = false);
  // WaitForText: 1, -1 on a time-out or without carrier, 0 on Esc.
  int WaitForText(const std::string& target, double seconds);
  // Reads until nothing has come for 1.1 seconds.
  void EchoUntilQuiet();
  // The city dialer's settle step: until the line has been quiet for a
  // second, at most ten seconds, without reading.
  void Settle();
  void SendBreak();  // two seconds of BREAK
  // Throws away what has arrived and not been read (PurgeInput).
  void Purge();
  // A key the user presses after ms; waits that watch the keyboard see it.
  void PressKey(uint64_t ms, char key);

  bool sevenBitMask = false;
  // Everything read so far, as the program echoed it.
  const std::string& seen() const { return seen_; }
  std::string TakeSeen();
  // Whether text was seen, comparing with bit 7 cleared (network replies
  // may carry a parity bit).
  bool Saw(std::string_view text) const;
  uint64_t NowMs() const { return clock_.micros / 1000; }

 private:
  bool ReadByte(uint8_t& byte);
  // Moves the world to its next event, or to the deadline when that comes
  // first (then false).
  bool Step(uint64_t deadline);
  bool KeyDue(char& key);

  World& world_;
  Clock& clock_;
  std::unique_ptr<Line> line_;
  std::string seen_;
  std::optional<std::pair<uint64_t, char>> key_;
};

}  // namespace netsim::testing
