// A BBS number carried to a host outside the world: the call's bytes go to
// a TCP connection made by the platform's connector, and what the host
// sends comes back.
#pragma once

#include <memory>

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
  int WakeFd() override { return stream_ && !ended_ ? stream_->WakeFd() : -1; }

 private:
  const Bbs& bbs_;
  std::unique_ptr<Stream> stream_;
  bool polling_ = false;
  bool ended_ = false;
};

}  // namespace netsim
