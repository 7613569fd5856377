// The simulated world as a line device in this process (behind "sim:" and
// "sim:FILE" on Linux), and a line factory that wires a test's simulated PC
// to a world. The world moves with the platform's time (Advance), and the
// device tells when its next event is due, so a PC in virtual time jumps
// straight to it.
#pragma once

#include <functional>
#include <memory>

#include "netsim/world.h"
#include "platform/line.h"

namespace pc {

class NetsimLine final : public LineDevice {
 public:
  explicit NetsimLine(std::shared_ptr<netsim::World> world);
  ~NetsimLine() override;

  void Configure(const LineSettings& settings) override;
  void SetDtr(bool on) override;
  void SetRts(bool on) override;
  void SetBreak(bool on) override;
  bool Carrier() override;
  size_t Read(uint8_t* buffer, size_t max) override;
  size_t Write(const uint8_t* data, size_t count) override;
  // A bridged call's host: a byte from it wakes the platform.
  int Fd() const override { return line_->WakeFd(); }
  void Advance(uint64_t nowMicros) override;
  uint64_t MicrosToNextEvent(uint64_t nowMicros) override;

  netsim::Line& line() { return *line_; }

 private:
  std::shared_ptr<netsim::World> world_;
  std::unique_ptr<netsim::Line> line_;
};

}  // namespace pc

namespace sim {

// Every port the program opens becomes a telephone line of world. The type is
// sim::LineFactory's, named here so that "sim:" on Linux needs nothing of the
// simulated platform.
inline std::function<std::unique_ptr<pc::LineDevice>(int com)> NetsimLineFactory(
    std::shared_ptr<netsim::World> world) {
  return [world](int) { return std::make_unique<pc::NetsimLine>(world); };
}

}  // namespace sim
