// A program's line device on Linux, as the program holds it: what the line
// brings goes to the capture (--log) on its way to the port, and the line
// can be lent to a ZMODEM download for a while, during which the port
// neither receives nor sends.
#pragma once

#include <functional>
#include <memory>

#include "platform/line.h"
#include "platform/linux/capture.h"

namespace pc::host {

class HostLine final : public LineDevice {
 public:
  // gone: told when the line closes (the port gives it back).
  HostLine(std::unique_ptr<LineDevice> inner, Capture* capture, std::function<void()> gone = {})
      : inner_(std::move(inner)), capture_(capture), gone_(std::move(gone)) {}
  ~HostLine() override {
    if (gone_) gone_();
  }

  void Configure(const LineSettings& settings) override { inner_->Configure(settings); }
  void SetDtr(bool on) override { inner_->SetDtr(on); }
  void SetRts(bool on) override { inner_->SetRts(on); }
  void SetBreak(bool on) override { inner_->SetBreak(on); }
  bool Carrier() override { return inner_->Carrier(); }
  size_t Read(uint8_t* buffer, size_t max) override { return lent_ ? 0 : ReadLine(buffer, max); }
  size_t Write(const uint8_t* data, size_t count) override { return lent_ ? count : inner_->Write(data, count); }
  int Fd() const override { return lent_ ? -1 : inner_->Fd(); }
  void Advance(uint64_t nowMicros) override { inner_->Advance(nowMicros); }
  uint64_t MicrosToNextEvent(uint64_t nowMicros) override { return inner_->MicrosToNextEvent(nowMicros); }
  void Release(bool dtrUp) override { inner_->Release(dtrUp); }
  bool CurrentSettings(LineSettings& settings) override { return inner_->CurrentSettings(settings); }
  std::string Lost() const override { return inner_->Lost(); }

  // The line itself, for the one it is lent to; what it reads is captured too.
  size_t ReadLine(uint8_t* buffer, size_t max);
  size_t WriteLine(const uint8_t* data, size_t count) { return inner_->Write(data, count); }
  int LineFd() const { return inner_->Fd(); }
  void Lend(bool lent) { lent_ = lent; }

 private:
  std::unique_ptr<LineDevice> inner_;
  Capture* capture_;  // null: no capture
  std::function<void()> gone_;
  bool lent_ = false;
};

}  // namespace pc::host
