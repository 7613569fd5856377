/*
 * Joins a simulated call to an outside stream. The constructor opens the stream, Ready translates
 * its state for the caller, and after Start the line's polling moves received bytes to the caller
 * until the stream closes.
 */
#include "netsim/bridge.h"

namespace netsim {

namespace {

constexpr size_t kChunk = 512;

}  // namespace

BridgeSession::BridgeSession(Line& line, const Bbs& bbs) : Party(line), bbs_(bbs) {
  world().Occupy(&bbs_);
  // Splits at the last colon, so the host part may contain colons itself. Without a colon or a
  // connector stream_ stays null and Ready answers Never.
  const size_t colon = bbs.bridge.rfind(':');
  if (world().connector() && colon != std::string::npos)
    stream_ = world().connector()(bbs.bridge.substr(0, colon), uint16_t(std::stoul(bbs.bridge.substr(colon + 1))));
}

BridgeSession::~BridgeSession() {
  if (polling_) line().RemovePoller(this);
  world().Vacate(&bbs_);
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
  if (stream_ && !ended_) stream_->Write(&byte, 1);
}

void BridgeSession::Poll() {
  if (ended_) return;
  uint8_t buffer[kChunk];
  // Reads until nothing is left before testing for Closed, so the host's last bytes still reach
  // the caller.
  for (size_t n; (n = stream_->Read(buffer, sizeof buffer)) > 0;)
    Emit(std::string_view(reinterpret_cast<const char*>(buffer), n));
  if (stream_->state() == Stream::State::Closed) {  // the host hung up
    ended_ = true;
    HangUpCall();
  }
}

}  // namespace netsim
