/*
 * Drives one simulated line in virtual time. The waits for text share one loop: they drain the
 * bytes that have arrived through ReadByte, take a key press that has come due, then let Step jump
 * the clock to the next world event or to the nearest limit. The clock is shared by reference, so
 * one caller's wait also moves time on for the other callers of that world.
 */
#include "caller.h"

#include <algorithm>

namespace netsim::testing {

namespace {

constexpr uint64_t kQuietMicros = 1'100'000;  // 20 ticks

char UpperChar(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

uint64_t Micros(double seconds) { return uint64_t(seconds * 1e6 + 0.5); }

}  // namespace

Caller::Caller(World& world, Clock& clock, pc::LineSettings settings)
    : world_(world), clock_(clock), line_(world.NewLine()) {
  line_->Configure(settings);
}

void Caller::Send(std::string_view bytes) {
  world_.Advance(clock_.micros);
  line_->Receive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The max keeps the clock from going back when the next event is already overdue. False means the
// limit came before any event, and the clock then stands at the limit or later.
bool Caller::Step(uint64_t deadline) {
  const uint64_t next = world_.NextEventMicros();
  clock_.micros = std::max(clock_.micros, std::min(next, deadline));
  world_.Advance(clock_.micros);
  return next <= deadline;
}

void Caller::WaitMs(uint64_t ms) {
  const uint64_t until = clock_.micros + ms * 1000;
  while (Step(until)) {}
}

bool Caller::ReadByte(uint8_t& byte) {
  if (line_->Read(&byte, 1) == 0) return false;
  if (sevenBitMask) byte &= 0x7F;
  seen_ += char(byte);
  return true;
}

void Caller::PressKey(uint64_t ms, char key) { key_ = {clock_.micros + ms * 1000, key}; }

bool Caller::KeyDue(char& key) {
  if (!key_ || key_->first > clock_.micros) return false;
  key = key_->second;
  key_.reset();
  return true;
}

int Caller::WaitFor(const std::vector<std::string>& targets, double seconds, bool allowSkip) {
  std::vector<size_t> matched(targets.size(), 0);
  const uint64_t deadline = clock_.micros + Micros(seconds);
  for (;;) {
    uint8_t b;
    while (ReadByte(b)) {
      if (b == 0) continue;
      for (size_t i = 0; i < targets.size(); ++i) {
        // Each target keeps its own count, and the earlier one in the list wins when two end on
        // the same byte. For the target NNECT the bytes NNNECT give counts 1, 2, 0, 0, 0, 0 and no
        // match.
        if (UpperChar(char(b)) == UpperChar(targets[i][matched[i]])) ++matched[i];
        else matched[i] = 0;  // the breaking character is not tried again
        if (matched[i] == targets[i].size()) return int(i) + 1;
      }
    }
    char key;
    if (KeyDue(key)) {
      if (key == 27) return 0;
      if (key == ' ' && allowSkip) return -2;
    }
    const uint64_t until = key_ ? std::min(deadline, key_->first) : deadline;
    // Step also returns false when only the key's time was reached, so the deadline is checked as
    // well. With a key at 3 seconds of a 5 second wait, the loop turns once more and KeyDue takes
    // the key.
    if (!Step(until) && clock_.micros >= deadline) return -1;
  }
}

int Caller::WaitForText(const std::string& target, double seconds) {
  if (!line_->Carrier()) return -1;
  size_t position = 0;
  const uint64_t deadline = clock_.micros + Micros(seconds);
  for (;;) {
    uint8_t b;
    while (ReadByte(b)) {
      position = UpperChar(char(b)) == UpperChar(target[position]) ? position + 1 : 0;
      if (position == target.size()) return 1;
    }
    char key;
    // A key other than Esc is used up here and the wait goes on.
    if (KeyDue(key) && key == 27) return 0;
    const uint64_t until = key_ ? std::min(deadline, key_->first) : deadline;
    if (!Step(until) && clock_.micros >= deadline) return -1;
  }
}

void Caller::EchoUntilQuiet() {
  uint64_t quietUntil = clock_.micros + kQuietMicros;
  for (;;) {
    uint8_t b;
    while (ReadByte(b)) quietUntil = clock_.micros + kQuietMicros;
    if (!Step(quietUntil)) return;
  }
}

void Caller::Settle() {
  size_t count = line_->Readable();
  for (int steps = 0, quiet = 0; steps < 1000 && quiet < 100; ++steps) {
    WaitMs(10);
    if (line_->Readable() != count) {
      count = line_->Readable();
      quiet = 0;
    } else {
      ++quiet;
    }
  }
}

void Caller::SendBreak() {
  world_.Advance(clock_.micros);
  line_->SetBreak(true);
  WaitMs(2000);
  line_->SetBreak(false);
}

void Caller::Purge() {
  uint8_t b;
  while (line_->Read(&b, 1) == 1) {}
}

bool Caller::Saw(std::string_view text) const {
  std::string masked = seen_;
  for (char& ch : masked) ch = char(uint8_t(ch) & 0x7F);
  return masked.find(text) != std::string::npos;
}

std::string Caller::TakeSeen() {
  std::string s;
  s.swap(seen_);
  return s;
}

}  // namespace netsim::testing
