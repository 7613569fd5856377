// A BBS number carried to a host outside the world: the call's bytes go to
// a TCP connection made by the platform's connector, and what the host
// sends comes back. The bridge speaks Telnet to the host as a BBS terminal
// does: BINARY both ways, SUPPRESS-GO-AHEAD, the host's echo, TERMINAL-TYPE
// "ANSI" and a window of 80 x 25 (NAWS); any other option is refused.
#pragma once

#include <memory>

#include "codec/telnet.h"
#include "netsim/world.h"

namespace netsim {

class BridgeSession final : public Party {
 public:
  BridgeSession(Line& line, const Bbs& bbs);  // starts connecting at once
  ~BridgeSession() override;

  Readiness Ready() override;
  void Start() override;
  void Input(uint8_t byte) override;
  void Poll() override;
  int WakeFd() override;

 private:
  void AnswerAsTerminal();
  bool LineFull() const;
  void SendToHost();

  const Bbs& bbs_;
  std::unique_ptr<Stream> stream_;
  codec::Telnet telnet_;
  bool polling_ = false;
  bool ended_ = false;
};

}  // namespace netsim
