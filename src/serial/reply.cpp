// Waiting for replies from the line, the echo of what arrives meanwhile, and
// the small line-setting operations shared by the main program, the terminal
// and the browsers.
#include "serial/reply.h"

#include <algorithm>
#include <array>

#include "codec/upper_case.h"
#include "config/user_config.h"
#include "forms/fields.h"
#include "platform/pc.h"
#include "screen/ansi.h"
#include "screen/textout.h"
#include "serial/driver.h"
#include "serial/keys.h"
#include "serial/ticks.h"

namespace serial {

bool SevenBitMask = false;

namespace {

constexpr uint32_t kQuietTicks = 20;

void Echo(uint8_t c, bool toAnsi) {
  if (toAnsi) screen::AnsiOut(c);
  else screen::TextWriteChar(c);
}

// Takes a received character, bit 7 cleared while the mask is on.
bool Take(uint8_t& c) {
  if (!ReceiveChar(c)) return false;
  if (SevenBitMask) c &= 0x7F;
  return true;
}

struct KeyFlags {
  bool escape = false;
  bool skip = false;
};

// Reads a waiting key: Esc sets escape, the space bar skip when allowed;
// other keys are thrown away.
void WatchKeys(KeyFlags& flags, bool allowSkip) {
  if (!pc::KeyPressed()) return;
  const uint16_t key = GetKey();
  if (key == kKeyEsc) flags.escape = true;
  else if (key == kKeySpace && allowSkip) flags.skip = true;
}

// The matcher of WaitFor: per target, the characters still to match.
class TargetMatcher {
 public:
  TargetMatcher(const std::string* targets, int count) : targets_(targets), count_(count) {
    for (int i = 0; i < count_; ++i) remaining_[i] = targets_[i].size();
  }
  // Feeds one character; returns the index (1-based) of a target it
  // completes, the lowest one when several do, else 0.
  int Feed(uint8_t c) {
    for (int i = 0; i < count_; ++i) {
      const std::string& t = targets_[i];
      if (remaining_[i] == 0) return i + 1;  // an empty target: any character
      if (codec::UpperCase(char(c)) == codec::UpperCase(t[t.size() - remaining_[i]])) {
        if (--remaining_[i] == 0) return i + 1;
      } else {
        remaining_[i] = t.size();
      }
    }
    return 0;
  }

 private:
  const std::string* targets_;
  int count_;
  std::array<size_t, kMaxTargets> remaining_{};
};

}  // namespace

int16_t WaitFor(const std::string* targets, int count, double seconds, bool allowSkip, bool toAnsi) {
  count = std::clamp(count, 0, kMaxTargets);
  TargetMatcher matcher(targets, count);
  KeyFlags keys;
  int matched = 0;
  const auto deadline = Deadline::After(seconds);
  const WaitEnd wake(deadline.EndTick() + 1);  // Passed ends it
  while (matched == 0) {
    if (deadline.Reached() || keys.escape || keys.skip) break;
    // A NUL from the line counts as nothing; the mask applies after that
    // test, so a byte it turns into NUL is still echoed and compared.
    uint8_t c = 0;
    bool got = ReceiveChar(c) && c != 0;
    while (!got && !keys.escape && !keys.skip) {
      if (deadline.Passed()) return -1;
      WatchKeys(keys, allowSkip);
      got = ReceiveChar(c) && c != 0;
    }
    if (keys.escape) return 0;
    if (!got) continue;  // the space bar ended the wait with nothing received
    if (SevenBitMask) c &= 0x7F;
    Echo(c, toAnsi);
    matched = matcher.Feed(c);
    WatchKeys(keys, allowSkip);
  }
  if (keys.skip) return -2;
  if (keys.escape) return 0;
  return matched ? int16_t(matched) : -1;
}

int16_t WaitForText(const std::string& target, double seconds, bool toAnsi) {
  if (!CarrierPresent()) return -1;
  const auto deadline = Deadline::After(seconds);
  if (target.empty()) return 1;
  const WaitEnd wake(deadline.EndTick());
  KeyFlags keys;
  size_t position = 0;
  while (position < target.size()) {
    if (deadline.Reached() || keys.escape) break;
    uint8_t c;
    if (Take(c)) {
      Echo(c, toAnsi);
      position = codec::UpperCase(char(c)) == codec::UpperCase(target[position]) ? position + 1 : 0;
      WatchKeys(keys, false);
    }
    WatchKeys(keys, false);
  }
  if (keys.escape) return 0;
  return position == target.size() ? 1 : -1;
}

void EchoUntilQuiet() {
  auto quiet = Deadline::AfterTicks(kQuietTicks);
  WaitEnd wake(quiet.EndTick() + 1);
  for (;;) {
    uint8_t c;
    if (Take(c)) {
      screen::TextWriteChar(c);
      quiet = Deadline::AfterTicks(kQuietTicks);
      wake.MoveTo(quiet.EndTick() + 1);
    }
    if (quiet.Passed()) break;
  }
}

void SetProtocol(char key) {
  struct Protocol {
    char key, parity;
    int dataBits, stopBits;
    const char* text;
  };
  static constexpr Protocol kProtocols[] = {
      {'1', 'E', 7, 1, "7E1"}, {'2', 'N', 8, 2, "8N2"}, {'N', 'N', 8, 1, "8N1"}, {'n', 'N', 8, 1, "8N1"}};
  for (const Protocol& p : kProtocols) {
    if (p.key != key) continue;
    SetLineParams(config::Cfg.Port, uint32_t(config::Cfg.Baud), p.parity, p.dataBits, p.stopBits);
    forms::ShowTimedMessage(std::string(" Current protocol is --> ") + p.text, 4);
    return;
  }
}

void AdoptPortSettings() {
  struct Speed {
    uint8_t dll;
    int32_t baud;
  };
  static constexpr Speed kSpeeds[] = {{0x80, 300}, {0x60, 1200}, {0x30, 2400}, {0x18, 4800}, {0x0C, 9600}};
  struct LineFormat {
    uint8_t lcr;
    const char* text;
  };
  static constexpr LineFormat kFormats[] = {{0x03, "8N1"}, {0x07, "8N2"}, {0x1A, "7E1"}};
  for (const Speed& s : kSpeeds)
    if (s.dll == SavedDll()) config::Cfg.Baud = s.baud;
  for (const LineFormat& f : kFormats)
    if (f.lcr == SavedLcr()) config::Cfg.DataStopParity = f.text;
}

void HangUp() {
  pc::DisableInterrupts();
  ClosePort(true);
  OpenConfiguredPort();
  pc::EnableInterrupts();
}

bool OpenConfiguredPort() {
  return OpenPort(config::Cfg.Port, uint32_t(config::Cfg.Baud), config::CfgParity(), config::CfgDataBits(),
                  config::CfgStopBits());
}

void SetConfiguredLine() {
  SetLineParams(config::Cfg.Port, uint32_t(config::Cfg.Baud), config::CfgParity(), config::CfgDataBits(),
                config::CfgStopBits());
}

}  // namespace serial
