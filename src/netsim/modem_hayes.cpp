// The Hayes command mode: "AT" command lines, echo, result words or codes,
// and the "+++" escape to it from a call.
#include <algorithm>
#include <cstring>

#include "codec/upper_case.h"
#include "netsim/modem.h"
#include "netsim/text.h"

namespace netsim {

namespace {

constexpr uint8_t kCtrlE = 0x05;
constexpr uint8_t kNoEscape = 128;      // an escape character above 127 turns the escape off
constexpr uint32_t kGuardUnitMs = 20;   // S12 counts fiftieths of a second
constexpr size_t kMaxLine = 255;
// Commands that take an optional number and change nothing that matters
// here (speaker, hook, dial mode, result set, ...).
constexpr const char* kAccepted = "BCFHLMNPTWXY";

struct Code {
  std::string_view word;
  int code;
};
constexpr Code kCodes[] = {
    {"OK", 0},      {"CONNECT", 1},      {"RINGING", 2},      {"NO CARRIER", 3},
    {"ERROR", 4},   {"CONNECT 1200", 5}, {"NO DIAL TONE", 6}, {"BUSY", 7},
    {"VOICE", 8},   {"CONNECT 2400", 10},
};

// Digits at s[i], or 0 when there are none.
int NumberAt(std::string_view s, size_t& i) {
  int n = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && n < 1000) n = n * 10 + (s[i++] - '0');
  return n;
}

}  // namespace

void Modem::ResetHayes() {
  echo_ = verbose_ = true;
  quiet_ = false;
  registers_ = {};
  registers_[2] = '+';
  registers_[3] = '\r';
  registers_[4] = '\n';
  registers_[5] = 8;
  registers_[6] = 2;
  registers_[7] = uint8_t(std::min<uint32_t>(255, timing().noAnswer / 1000));
  registers_[12] = 50;  // the escape's guard time: one second
}

void Modem::OnlineInput(uint8_t byte) {
  const uint64_t now = line().Now();
  const uint64_t quiet = now - lastDataMicros_;
  lastDataMicros_ = now;
  ++dataBytes_;
  call_.party->Input(byte);
  if (setup_.kind == ModemKind::Hayes && mode_ == Mode::Online) CountEscape(byte, quiet);
}

// The escape: the guard time (S12) without data, three escape characters
// (S2), each within the guard time of the one before, and the guard time
// again. The three characters go to the far side like any data. A guard
// time of 0 takes the three characters alone.
void Modem::CountEscape(uint8_t byte, uint64_t quietMicros) {
  const uint32_t guardMs = registers_[12] * kGuardUnitMs;
  const uint64_t guard = uint64_t(guardMs) * 1000;
  if (registers_[2] >= kNoEscape || byte != registers_[2]) {
    escapeCount_ = 0;
    return;
  }
  if (escapeCount_ > 0 && (quietMicros < guard || guard == 0)) ++escapeCount_;
  else escapeCount_ = quietMicros >= guard ? 1 : 0;
  if (escapeCount_ < 3) return;
  escapeCount_ = 0;
  if (guardMs == 0) return EscapeToCommands();
  After(guardMs, [this, seen = dataBytes_] {
    if (mode_ == Mode::Online && dataBytes_ == seen) EscapeToCommands();
  });
}

void Modem::EscapeToCommands() {
  mode_ = Mode::Hayes;
  ClearTyping();
  HayesResult("OK");
}

// ATO: back to the held call; without one there is no carrier to go to.
void Modem::ReturnOnline() {
  if (!call_.party) return HayesResult("NO CARRIER");
  HayesResult(ConnectWord());
  mode_ = Mode::Online;
  lastDataMicros_ = line().Now();
}

// The held call ends; the far side hears the hang-up.
void Modem::HangUpHeld() {
  if (!call_.party) return;
  call_ = {};
  if (setup_.drivesCarrier) line().SetCarrier(false);
}

void Modem::HayesInput(uint8_t byte) {
  if (setup_.kind == ModemKind::Racal && byte == kCtrlE) {  // the Racal-Vadic attention key
    ctrlE_ = true;
    return;
  }
  if (ctrlE_ && byte == '\r') {
    ctrlE_ = false;
    buffer_.clear();
    EnterRacal();
    return;
  }
  ctrlE_ = false;
  if (echo_) Emit(std::string_view(reinterpret_cast<const char*>(&byte), 1));
  if (byte == '\r') {
    std::string text;
    text.swap(buffer_);
    HayesLine(text);
  } else if (byte == 8 || byte == 127) {
    if (!buffer_.empty()) buffer_.pop_back();
  } else if (byte != '\n' && buffer_.size() < kMaxLine) {
    buffer_ += char(byte);
  }
}

// A line holds commands after "AT"; text before the first "AT" is ignored,
// and a further "AT" starts more commands ("AT*E1ATDT5550142").
void Modem::HayesLine(const std::string& text) {
  const std::string upper = codec::UpperCased(text);
  size_t at = upper.find("AT");
  if (at == std::string::npos) return;
  HayesParse parse;
  bool ok = true;
  while (at != std::string::npos && ok && !parse.dial && !parse.online) {
    const size_t next = upper.find("AT", at + 2);
    ok = HayesCommands(std::string_view(upper).substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2), parse);
    at = next;
  }
  if (ok && (parse.hangUp || parse.dial)) HangUpHeld();
  if (ok && parse.dial) {
    StartDial(parse.number, false);
    return;
  }
  std::string reply = parse.output;
  After(timing().reply, [this, reply, ok, online = parse.online] {
    Emit(reply);
    if (ok && online) ReturnOnline();
    else HayesResult(ok ? "OK" : "ERROR");
  });
}

bool Modem::HayesCommands(std::string_view commands, HayesParse& parse) {
  for (size_t i = 0; i < commands.size();) {
    const char c = commands[i++];
    if (c == ' ') continue;
    if (c == 'D') {
      parse.dial = true;
      parse.number = std::string(commands.substr(i));
      return true;
    }
    if (c == 'O') {  // online again: the rest of the line is not read
      parse.online = true;
      return true;
    }
    if (c == 'S') {
      if (!HayesRegister(commands, i, parse)) return false;
      continue;
    }
    if (c == '&' || c == '*') {  // extended and vendor commands: a letter and a number
      if (i >= commands.size() || commands[i] < 'A' || commands[i] > 'Z') return false;
      ++i;
      NumberAt(commands, i);
      continue;
    }
    const int n = NumberAt(commands, i);
    if (c == 'E') echo_ = n != 0;
    else if (c == 'V') verbose_ = n != 0;
    else if (c == 'Q') quiet_ = n != 0;
    else if (c == 'H' && n == 0) parse.hangUp = true;
    else if (c == 'Z') {
      ResetHayes();
      parse.hangUp = true;
    } else if (!std::strchr(kAccepted, c)) return false;
  }
  return true;
}

// "Sn=v" sets a register, "Sn?" shows it.
bool Modem::HayesRegister(std::string_view commands, size_t& i, HayesParse& parse) {
  const int reg = NumberAt(commands, i);
  if (reg >= int(registers_.size()) || i >= commands.size()) return false;
  if (commands[i] == '?') {
    ++i;
    const std::string v = std::to_string(registers_[size_t(reg)]);
    parse.output += "\r\n" + std::string(3 - v.size(), '0') + v + "\r\n";
    return true;
  }
  if (commands[i] != '=') return false;
  ++i;
  const int value = NumberAt(commands, i);
  if (value > 255) return false;
  registers_[size_t(reg)] = uint8_t(value);
  return true;
}

void Modem::HayesResult(std::string_view word) {
  if (quiet_) return;
  if (verbose_) {
    Emit("\r\n" + std::string(word) + "\r\n");
    return;
  }
  for (const Code& c : kCodes)
    if (c.word == word) {
      Emit(std::to_string(c.code) + "\r");
      return;
    }
  Emit("\r\n" + std::string(word) + "\r\n");
}

}  // namespace netsim
