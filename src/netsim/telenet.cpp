/*
 * Leads a caller through a network's dial-in dialogue, one byte at a time. Input sends each byte
 * where state_ says: to the line editor typed_ at the prompts, or to the remote party once a call
 * is connected. A finished line is read as a terminal identifier, an area code or a command, and
 * the command handlers start, drop or resume the one call kept in call_. Replies wait for a timer
 * set with After, while state_ changes at once, so bytes typed ahead of a prompt already count for
 * the new state.
 */
#include "netsim/telenet.h"

#include "codec/upper_case.h"
#include "netsim/exchange.h"
#include "netsim/text.h"

namespace netsim {

namespace {

// Once a line holds this many bytes, further ones are neither kept nor echoed.
constexpr size_t kMaxTyped = 128;
constexpr std::string_view kTerminalPrompt = "\r\nTERMINAL=";
constexpr std::string_view kAreaCodePrompt =
    "\r\nPLEASE ENTER YOUR AREA CODE AND LOCAL EXCHANGE (AAA,LLL)";

// The X.3 parameters of a Telenet PAD port and their defaults: 1 lets an
// "@" escape from a connection, 2 makes the PAD echo what goes to it.
const std::map<int, int> kPadDefaults = {{1, 1}, {2, 0}, {3, 2}, {4, 0}, {5, 0}, {6, 1}, {7, 2},
                                         {8, 0}, {9, 0}, {10, 0}, {12, 1}, {13, 0}, {15, 0}};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A terminal identifier: a letter, then a letter or digit ("D1", "A2").
bool TerminalId(const std::string& id) {
  return id.size() == 2 && IsLetter(id[0]) && (IsLetter(id[1]) || IsDigit(id[1]));
}

// "AAA,LLL": the area code and the local exchange.
bool AreaAndExchange(const std::string& s) {
  if (s.size() != 7 || s[3] != ',') return false;
  for (size_t i : {0, 1, 2, 4, 5, 6})
    if (!IsDigit(s[i])) return false;
  return true;
}

// Searching back from position 0 tests only the start of s and never scans the rest.
bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

// A word that takes no arguments must be the whole line, so "D 5" matches nothing and gets "?".
const Telenet::CommandWord Telenet::kCommands[] = {
    {"C", true, &Telenet::Connect},           {"D", false, &Telenet::Disconnect},
    {"DISCONNECT", false, &Telenet::Disconnect}, {"CONT", false, &Telenet::Continue},
    {"CONTINUE", false, &Telenet::Continue},  {"SET?", false, &Telenet::ListPad},
    {"PAR?", false, &Telenet::ListPad},       {"SET", true, &Telenet::SetPad},
};

Telenet::Telenet(Line& line, bool tollFree)
    : Party(line), tollFree_(tollFree), typed_(kMaxTyped), pad_(kPadDefaults) {}

Telenet::~Telenet() = default;

void Telenet::Input(uint8_t byte) {
  const uint64_t now = line().Now();
  // Worked out before the two fields are overwritten below. The pause is in milliseconds and the
  // clock in microseconds: with a pause of 500, an "@" coming 600 ms after the last byte gives
  // 600000 >= 500000 and may escape. Bytes count in every state, so right after the carriage
  // return of "CONT" an "@" may escape at once.
  const bool escapable =
      lastByte_ == '\r' || now - lastInputMicros_ >= uint64_t(timing().escapePause) * 1000;
  lastInputMicros_ = now;
  lastByte_ = byte;
  switch (state_) {
    case State::Asleep:
      if (byte == '\r') Wake();
      break;
    case State::Waking: break;  // still finding the caller's speed
    case State::Data: DataInput(byte, escapable); break;
    case State::Password: PasswordInput(byte); break;
    default: TypedInput(byte); break;
  }
}

// In a connection this escapes whatever PAD parameter 1 says; in the other states it does nothing.
void Telenet::Break() {
  if (state_ == State::Data) Escape();
}

// A carriage return wakes Telenet up; what else comes while it finds the
// caller's speed is lost.
void Telenet::Wake() {
  // Set before the timer runs, so that a second carriage return cannot start a second wake-up.
  state_ = State::Waking;
  After(timing().wake, [this] {
    Emit(Wire(world().scenario().telenetBanner));
    Emit(kTerminalPrompt);
    state_ = State::Terminal;
  });
}

// Leaves call_ as it is, so that CONT can go back to the connection.
void Telenet::Escape() {
  state_ = State::Command;
  typed_.Clear();
  Prompt();
}

void Telenet::DataInput(uint8_t byte, bool escapable) {
  // An "@" that escapes is neither echoed nor passed on. Indexing pad_ adds no entry here, since
  // SetPad accepts only numbers already in it.
  if (byte == '@' && escapable && pad_[1]) {
    Escape();
    return;
  }
  if (pad_[2]) Say(std::string_view(reinterpret_cast<const char*>(&byte), 1));
  // State::Data is entered only with a call that is up, so call_ is set here.
  call_->remote->Input(byte);
}

// Typed lines are echoed; the password is not.
void Telenet::TypedInput(uint8_t byte) {
  const TypedLine::Took took = typed_.Take(byte);
  if (took == TypedLine::Took::Line) TypedLineDone(typed_.Finish());
  else Say(Echo(took, byte));
}

void Telenet::TypedLineDone(const std::string& text) {
  switch (state_) {
    case State::Terminal: TerminalLine(Trim(text)); break;
    case State::AreaCode: AreaCodeLine(Trim(text)); break;
    default: CommandLine(Trim(text)); break;
  }
}

void Telenet::PasswordInput(uint8_t byte) {
  if (typed_.Take(byte) != TypedLine::Took::Line) return;
  // The password goes on as typed, with its blanks and letter case.
  const Login login{request_.id, typed_.Finish()};
  Place(request_.address, &login);
}

void Telenet::TerminalLine(const std::string& text) {
  // A wrong identifier leaves state_ alone, so the next line is tried as one again.
  if (!TerminalId(text)) {
    After(timing().command, [this] { Emit(kTerminalPrompt); });
    return;
  }
  if (tollFree_) {
    state_ = State::AreaCode;
    After(timing().command, [this] { Emit(kAreaCodePrompt); });
    return;
  }
  state_ = State::Command;
  Reply("");
}

void Telenet::AreaCodeLine(const std::string& text) {
  if (!AreaAndExchange(text)) {
    After(timing().command, [this] { Emit(kAreaCodePrompt); });
    return;
  }
  state_ = State::Command;
  Reply("");
}

void Telenet::CommandLine(const std::string& text) {
  const std::string upper = codec::UpperCased(text);
  if (upper.empty() || upper == "@") {
    Prompt();
    return;
  }
  for (const CommandWord& c : kCommands) {
    if (upper == c.word) return (this->*c.handler)("");
    // The blank after the word keeps "CONT" from being read as "C". The word is compared in upper
    // case, but the arguments are cut from the line as typed: "c 123,Me" hands over "123,Me".
    if (c.takesArgs && StartsWith(upper, std::string(c.word) + " "))
      return (this->*c.handler)(Trim(text.substr(c.word.size())));
  }
  Reply("?");
}

void Telenet::Connect(const std::string& args) {
  if (call_) {
    Reply(call_->up ? "STILL CONNECTED" : "CONNECTION PENDING");
    return;
  }
  const size_t comma = args.find(',');
  const std::string address = Trim(args.substr(0, comma));
  if (address.empty()) {
    Reply("?");
    return;
  }
  if (comma == std::string::npos) {
    Place(address, nullptr);
    return;
  }
  // Kept until PasswordInput has the whole password. "C 123,ME" gives address "123" and id "ME",
  // while "C 123" has placed its call above without asking.
  request_ = {address, Trim(args.substr(comma + 1))};
  state_ = State::Password;
  After(timing().command, [this] { Say("\r\nPASSWORD"); });
}

// The call is set up in the background; its verdict comes after a delay,
// and the caller may use the command level meanwhile.
void Telenet::Place(const std::string& address, const Login* login) {
  NetworkAnswer answer = AnswerConnect(line(), address, login);
  state_ = State::Command;
  const uint64_t id = ++callsMade_;
  // From here on the call is pending: Connect refuses another one, and Disconnect can abort it.
  call_ = std::make_unique<Call>(Call{id, answer.address, false, nullptr});
  After(answer.delayMs, [this, id, answer] {
    // A timer outlives the call it was set for. If call 1 is aborted and call 2 placed before the
    // first delay ends, the timer of call 1 finds id 2 and must leave that call alone.
    if (!call_ || call_->id != id) return;  // given up meanwhile
    if (!answer.connect) {
      call_.reset();
      Reply(answer.text);
      return;
    }
    call_->up = true;
    call_->remote = answer.connect();
    // The holder is set before Start, because a party without one cannot report that it hung up.
    call_->remote->SetHolder(this, [this] { RemoteHungUp(); });
    Say(Wire("\n" + answer.text + "\n"));
    state_ = State::Data;
    typed_.Clear();
    call_->remote->Start();
  });
}

void Telenet::Disconnect(const std::string&) {
  if (!call_) {
    Reply("NOT CONNECTED");
    return;
  }
  // The text is built before the reset, which destroys the address along with the call and its
  // remote party.
  const std::string text = call_->address + (call_->up ? " DISCONNECTED" : " CALL ABORTED");
  call_.reset();
  Reply(text);
}

void Telenet::Continue(const std::string&) {
  if (!call_ || !call_->up) {
    Reply(call_ ? "CONNECTION PENDING" : "NOT CONNECTED");
    return;
  }
  Say("\r\n");
  state_ = State::Data;
}

void Telenet::ListPad(const std::string&) {
  std::string list = "PAR";
  for (const auto& [number, value] : pad_) list += " " + std::to_string(number) + ":" + std::to_string(value);
  Reply(list);
}

// "SET 2:1,3:0": all pairs must be right, or nothing is set.
void Telenet::SetPad(const std::string& args) {
  if (args.empty()) return ListPad(args);
  std::map<int, int> changed = pad_;
  std::string pair;
  bool ok = true;
  // The loop runs one step past the end so that the last pair is closed too: in "2:1,3:0" the
  // comma at 3 closes "2:1" and i = 7 closes "3:0".
  for (size_t i = 0; ok && i <= args.size(); ++i) {
    if (i < args.size() && args[i] != ',' && args[i] != ' ') {
      pair += args[i];
      continue;
    }
    if (pair.empty()) continue;
    const size_t colon = pair.find(':');
    const std::string n = pair.substr(0, colon), v = colon == std::string::npos ? "" : pair.substr(colon + 1);
    // The length and digit tests come before std::stoi, which would throw on text without digits
    // or on a number too large. "2:300" fails for passing 255, and "11:1" because pad_ has no 11.
    ok = !n.empty() && !v.empty() && n.size() <= 2 && v.size() <= 3 &&
         n.find_first_not_of("0123456789") == std::string::npos &&
         v.find_first_not_of("0123456789") == std::string::npos && pad_.count(std::stoi(n)) &&
         std::stoi(v) <= 255;
    if (ok) changed[std::stoi(n)] = std::stoi(v);
    pair.clear();
  }
  if (ok) pad_ = changed;
  Reply(ok ? "" : "ILLEGAL PARAMETER");
}

void Telenet::RemoteHungUp() {
  const std::string text = call_->address + " DISCONNECTED";
  call_.reset();
  state_ = State::Command;
  // The caller may have been at the command level with a command half typed; it is dropped.
  typed_.Clear();
  Say(Wire("\n" + text));
  Prompt();
}

void Telenet::Reply(std::string text) {
  // The text is captured by value, as the parameter is gone when the timer runs. An empty text
  // gives the prompt alone.
  After(timing().command, [this, text] {
    if (!text.empty()) Say(Wire("\n" + text));
    Prompt();
  });
}

// The prompt is sent without a parity bit: the caller's start-up check
// looks for it with all eight bits.
void Telenet::Prompt() { Emit("\r\n@"); }

void Telenet::Say(std::string_view text) { Emit(text, true); }

}  // namespace netsim
