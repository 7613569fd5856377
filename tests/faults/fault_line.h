// A line that falls: it passes everything between the port and the line
// behind it until a trigger (a text that arrived, or one the program sent),
// then carrier is gone, the line behind hears nothing more and says nothing
// more; only the last words of the fall arrive (a modem's "NO CARRIER", or
// nothing when the device vanished).
#pragma once

#include <memory>
#include <string>

#include "platform/line.h"

namespace faults {

struct Fall {
  std::string afterReceived;  // the line falls once this has arrived...
  std::string afterSent;      // ...or once the program has sent this
  std::string lastWords;      // what arrives after the fall
};

class FallingLine final : public pc::LineDevice {
 public:
  FallingLine(std::unique_ptr<pc::LineDevice> inner, Fall fall);

  bool Fallen() const { return fallen_; }
  void FallNow() { fallen_ = true; }

  void Configure(const pc::LineSettings& settings) override;
  void SetDtr(bool on) override;
  void SetRts(bool on) override;
  void SetBreak(bool on) override;
  bool Carrier() override;
  size_t Read(uint8_t* buffer, size_t max) override;
  size_t Write(const uint8_t* data, size_t count) override;
  void Advance(uint64_t nowMicros) override { inner_->Advance(nowMicros); }
  uint64_t MicrosToNextEvent(uint64_t nowMicros) override;
  void Release(bool dtrUp) override { inner_->Release(dtrUp); }

 private:
  std::unique_ptr<pc::LineDevice> inner_;
  Fall fall_;
  bool fallen_ = false;
  std::string received_, sent_;
  size_t lastWordsSaid_ = 0;
};

}  // namespace faults
