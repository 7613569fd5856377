#include "netsim/bridge.h"

namespace netsim {

namespace {

constexpr size_t kChunk = 512;
// What the host has sent and the caller's line has not carried yet: past
// this the host is read no more until the line has caught up, so that its
// flow is held back as a modem's would be (TCP holds the rest).
constexpr size_t kMaxUnsent = 2048;
constexpr char kTerminalType[] = "ANSI";
constexpr uint8_t kColumns = 80, kRows = 25;

}  // namespace

BridgeSession::BridgeSession(Line& line, const Bbs& bbs) : Party(line), bbs_(bbs) {
  world().Occupy(&bbs_);
  AnswerAsTerminal();
  const size_t colon = bbs.bridge.rfind(':');
  if (world().connector() && colon != std::string::npos)
    stream_ = world().connector()(bbs.bridge.substr(0, colon), uint16_t(std::stoul(bbs.bridge.substr(colon + 1))));
}

BridgeSession::~BridgeSession() {
  if (polling_) line().RemovePoller(this);
  world().Vacate(&bbs_);
}

void BridgeSession::AnswerAsTerminal() {
  using namespace codec::telnet;
  telnet_.Accept(kBinary, true, true);
  telnet_.Accept(kSuppressGoAhead, true, true);
  telnet_.Accept(kEcho, false, true);
  telnet_.Accept(codec::telnet::kTerminalType, true, false);
  telnet_.Accept(kNaws, true, false);
  telnet_.onSubnegotiation = [this](uint8_t option, std::string_view payload) {
    if (option == codec::telnet::kTerminalType && !payload.empty() && uint8_t(payload[0]) == kSend)
      telnet_.SendSubnegotiation(option, std::string(1, char(kIs)) + kTerminalType);
  };
  telnet_.onOptionChange = [this](uint8_t option) {
    if (option == kNaws && telnet_.Us(kNaws) == codec::Telnet::Q::Yes)
      telnet_.SendSubnegotiation(kNaws, std::string{0, char(kColumns), 0, char(kRows)});
  };
}

Party::Readiness BridgeSession::Ready() {
  if (!stream_) return Readiness::Never;
  switch (stream_->state()) {
    case Stream::State::Open: return Readiness::Ready;
    case Stream::State::Connecting: return Readiness::NotYet;
    case Stream::State::Closed: break;
  }
  return Readiness::Never;
}

void BridgeSession::Start() {
  polling_ = true;
  line().AddPoller(this);
}

void BridgeSession::Input(uint8_t byte) {
  if (!stream_ || ended_) return;
  telnet_.SendData(&byte, 1);
  SendToHost();
}

bool BridgeSession::LineFull() const { return line().Unsent() >= kMaxUnsent; }

void BridgeSession::Poll() {
  if (ended_) return;
  uint8_t buffer[kChunk];
  std::string data;
  for (size_t n; !LineFull() && (n = stream_->Read(buffer, sizeof buffer)) > 0; data.clear()) {
    telnet_.Receive(buffer, n, data);
    Emit(data);
  }
  SendToHost();  // the answers to the host's negotiation
  if (stream_->state() == Stream::State::Closed) {  // the host hung up
    ended_ = true;
    HangUpCall();
  }
}

// While the line is full the host is not read, so its descriptor would wake
// the world for nothing: the line's own pace says when to look again.
int BridgeSession::WakeFd() { return stream_ && !ended_ && !LineFull() ? stream_->WakeFd() : -1; }

void BridgeSession::SendToHost() {
  std::string& out = telnet_.Output();
  if (out.empty()) return;
  stream_->Write(reinterpret_cast<const uint8_t*>(out.data()), out.size());
  out.clear();
}

}  // namespace netsim
