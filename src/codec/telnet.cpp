/*
 * Separates Telnet commands from data in a received byte stream, and escapes data and commands for
 * sending. Receive drives a small state machine: plain bytes go to the caller's string, option
 * commands go through Command to Enabled or Disabled, and a finished sub-negotiation goes to its
 * callback. Replies, requests and escaped data are all appended to one output buffer in the order
 * they were made, and the owner has to empty it onto the network. Each option keeps separate
 * states for our side and the peer's.
 */
#include "codec/telnet.h"

namespace codec {

using namespace telnet;

namespace {
// Counts the option byte too. Bytes beyond it are dropped while the parser still looks for the
// end, so an endless sub-negotiation cannot use up memory.
constexpr size_t kMaxSubnegotiation = 1024;
constexpr uint8_t kCr = '\r';
}  // namespace

// Sends nothing and leaves the current state alone; it only decides how later offers and requests
// are answered.
void Telnet::Accept(uint8_t option, bool us, bool him) {
  options_[option].acceptUs = us;
  options_[option].acceptHim = him;
}

void Telnet::RequestUs(uint8_t option) {
  Option& o = options_[option];
  o.acceptUs = true;
  Request(o.us, o.usOpposite, kWill, option);
}

void Telnet::RequestHim(uint8_t option) {
  Option& o = options_[option];
  o.acceptHim = true;
  Request(o.him, o.himOpposite, kDo, option);
}

void Telnet::Request(Q& q, bool& opposite, uint8_t yes, uint8_t option) {
  switch (q) {
    case Q::No: q = Q::WantYes; Send(yes, option); break;
    case Q::WantNo: opposite = true; break;
    case Q::WantYes: opposite = false; break;
    case Q::Yes: break;
  }
}

// The peer says it enables (WILL) or asks us to enable (DO).
void Telnet::Enabled(Q& q, bool& opposite, bool accept, uint8_t yes, uint8_t no, uint8_t option) {
  // Kept so that the callback runs only on a real change: a refused offer stays at No and reports
  // nothing. If the peer sends WILL 3 and we accept, the reply is 255 253 3; if not, it is 255 254
  // 3. When the state is already Yes there is no reply, which stops two ends from answering each
  // other for ever.
  const Q before = q;
  switch (q) {
    case Q::No:
      if (accept) q = Q::Yes;
      Send(accept ? yes : no, option);
      break;
    case Q::Yes: break;
    case Q::WantNo: q = opposite ? Q::Yes : Q::No; opposite = false; break;
    case Q::WantYes:
      if (opposite) { q = Q::WantNo; opposite = false; Send(no, option); }
      else q = Q::Yes;
      break;
  }
  if (q != before) Changed(option);
}

// The peer says it disables (WONT) or asks us to disable (DONT).
void Telnet::Disabled(Q& q, bool& opposite, uint8_t yes, uint8_t no, uint8_t option) {
  // Turning off an option that was on is confirmed to the peer. A refusal of our own pending
  // request gets no reply, since it is itself the answer.
  const Q before = q;
  switch (q) {
    case Q::No: break;
    case Q::Yes: q = Q::No; Send(no, option); break;
    case Q::WantNo:
      if (opposite) { q = Q::WantYes; opposite = false; Send(yes, option); }
      else q = Q::No;
      break;
    case Q::WantYes: q = Q::No; opposite = false; break;
  }
  if (q != before) Changed(option);
}

// WILL and WONT speak of the peer's side and are answered with DO or DONT; DO and DONT speak of
// ours and are answered with WILL or WONT.
void Telnet::Command(uint8_t verb, uint8_t option) {
  Option& o = options_[option];
  switch (verb) {
    case kWill: Enabled(o.him, o.himOpposite, o.acceptHim, kDo, kDont, option); break;
    case kWont: Disabled(o.him, o.himOpposite, kDo, kDont, option); break;
    case kDo: Enabled(o.us, o.usOpposite, o.acceptUs, kWill, kWont, option); break;
    default: Disabled(o.us, o.usOpposite, kWill, kWont, option); break;
  }
}

void Telnet::Send(uint8_t verb, uint8_t option) {
  output_ += char(kIac);
  output_ += char(verb);
  output_ += char(option);
}

// The state, the pending verb and the partial sub-negotiation are members, so a sequence may be
// split between calls at any byte.
void Telnet::Receive(const uint8_t* raw, size_t count, std::string& data) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = raw[i];
    switch (state_) {
      case State::Data:
        if (b == kIac) { state_ = State::Iac; break; }
        // Outside binary mode a CR is sent as CR NUL: the NUL is not data.
        if (!(afterCr_ && b == 0 && Him(kBinary) != Q::Yes)) data += char(b);
        afterCr_ = b == kCr;
        break;
      case State::Iac:
        afterCr_ = false;
        if (b == kIac) { data += char(kIac); state_ = State::Data; }
        else if (b >= kWill) { verb_ = b; state_ = State::Command; }
        else if (b == kSb) { sub_.clear(); state_ = State::Sb; }
        else state_ = State::Data;  // NOP, GA and the like
        break;
      case State::Command: Command(verb_, b); state_ = State::Data; break;
      case State::Sb:
        if (b == kIac) state_ = State::SbIac;
        else if (sub_.size() < kMaxSubnegotiation) sub_ += char(b);
        break;
      case State::SbIac:
        if (b == kIac) {
          if (sub_.size() < kMaxSubnegotiation) sub_ += char(kIac);
          state_ = State::Sb;
          break;
        }
        state_ = State::Data;
        // Only SE delivers the collected bytes; another command byte here discards them. An empty
        // sub-negotiation has no option byte to report.
        if (b == kSe && !sub_.empty() && onSubnegotiation)
          onSubnegotiation(uint8_t(sub_[0]), std::string_view(sub_).substr(1));
        break;
    }
  }
}

// Outside binary mode the bytes 13, 255 go out as 13, 0, 255, 255; in binary mode only the 255 is
// doubled.
void Telnet::SendData(const uint8_t* data, size_t count) {
  const bool binary = Us(kBinary) == Q::Yes;
  for (size_t i = 0; i < count; ++i) {
    output_ += char(data[i]);
    if (data[i] == kIac) output_ += char(kIac);
    else if (data[i] == kCr && !binary) output_ += '\0';
  }
}

void Telnet::SendSubnegotiation(uint8_t option, std::string_view payload) {
  output_ += char(kIac);
  output_ += char(kSb);
  output_ += char(option);
  for (char c : payload) {
    output_ += c;
    if (uint8_t(c) == kIac) output_ += c;
  }
  output_ += char(kIac);
  output_ += char(kSe);
}

}  // namespace codec
