// "rfc2217://host:port": the client side of the Telnet Com Port Control
// option. Speed, format, DTR, RTS and BREAK are sent as the port changes
// them, but only once the server has agreed to the option (what was set
// before that goes out at the agreement); answers are never waited for, since
// some servers do not acknowledge every command. Carrier comes from the
// server's NOTIFY-MODEMSTATE; a server that refuses the option is a plain
// stream whose carrier is the connection. A DTR drop lasts at least half a
// second at the server (DtrHold).
#include <chrono>

#include "codec/telnet.h"
#include "platform/linux/lines/dtr_hold.h"
#include "platform/linux/lines/internal.h"
#include "platform/linux/lines/socket.h"

namespace pc::lines {

namespace {

using codec::Telnet;
using namespace codec::telnet;

constexpr int kConnectTimeoutMs = 5000;
constexpr int kNegotiationTimeoutMs = 2000;
constexpr size_t kMaxPending = 4096;  // unsent bytes before the line is busy
// Unsent bytes (answers to the server's requests among them) past which a
// server that reads nothing has lost the line: what we owe it is not kept
// without end.
constexpr size_t kMaxUnsent = 64 * 1024;
constexpr size_t kRawChunk = 1024;

enum : uint8_t { kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4, kSetControl = 5 };
enum : uint8_t { kNotifyModemState = 107 };
enum : uint8_t { kBreakOn = 5, kBreakOff = 6, kDtrOn = 8, kDtrOff = 9, kRtsOn = 11, kRtsOff = 12 };
constexpr uint8_t kModemCarrier = 0x80;

uint8_t ParityCode(char parity) {
  switch (parity) {
    case 'O': return 2;
    case 'E': return 3;
    case 'M': return 4;
    case 'S': return 5;
    default: return 1;
  }
}

class Rfc2217Line final : public LineDevice {
 public:
  bool Open(const std::string& address, std::string& error);
  void Configure(const LineSettings& settings) override {
    settings_ = settings;
    haveSettings_ = true;
    if (Agreed()) SendSettings();
  }
  void SetDtr(bool on) override { hold_.Set(on); }
  void SetRts(bool on) override { SetModemLine(rts_, on, kRtsOn, kRtsOff); }
  void SetBreak(bool on) override { SetModemLine(break_, on, kBreakOn, kBreakOff); }
  bool Carrier() override { return socket_.Connected() && (Agreed() ? carrier_ : true); }
  size_t Read(uint8_t* buffer, size_t max) override;
  size_t Write(const uint8_t* data, size_t count) override;
  int Fd() const override { return socket_.Fd(); }
  std::string Lost() const override { return socket_.Lost(); }
  void Advance(uint64_t) override {
    if (hold_.RaiseIfDue()) SendKept();
    if (!telnet_.Output().empty()) Flush();
  }
  uint64_t MicrosToNextEvent(uint64_t) override { return hold_.MicrosToRaise(); }
  void Release(bool dtrUp) override;

 private:
  // A modem line the port has set: -1 never, else 0 or 1.
  void SetModemLine(int& state, bool on, uint8_t onCode, uint8_t offCode) {
    state = on;
    if (Agreed()) Control(on ? onCode : offCode);
  }
  bool Agreed() const { return telnet_.Us(kComPort) == Telnet::Q::Yes; }
  void Command(uint8_t code, std::string_view value) {
    telnet_.SendSubnegotiation(kComPort, std::string(1, char(code)) + std::string(value));
    Flush();
  }
  void Control(uint8_t value) { Command(kSetControl, std::string(1, char(value))); }
  void SendSettings();
  void SendEverything();
  void Notified(uint8_t option, std::string_view payload);
  void Pump(size_t max);
  void SendKept();
  void Flush();

  Socket socket_;
  Telnet telnet_;
  std::string data_;  // received data not yet read
  size_t dataPos_ = 0;
  LineSettings settings_;
  bool haveSettings_ = false;
  int dtr_ = -1, rts_ = -1, break_ = -1;
  DtrHold hold_{[this](bool on) { SetModemLine(dtr_, on, kDtrOn, kDtrOff); }};
  bool carrier_ = false;
  bool overrun_ = false;  // we gave the connection up: the server read nothing
};

bool Rfc2217Line::Open(const std::string& address, std::string& error) {
  if (!socket_.Connect(address, kConnectTimeoutMs, error)) return false;
  telnet_.onSubnegotiation = [this](uint8_t option, std::string_view payload) { Notified(option, payload); };
  telnet_.onOptionChange = [this](uint8_t option) {
    if (option == kComPort && Agreed()) SendEverything();
  };
  telnet_.Accept(kEcho, false, true);
  telnet_.Accept(kComPort, true, true);
  telnet_.RequestUs(kComPort);
  telnet_.RequestUs(kBinary);
  telnet_.RequestHim(kBinary);
  telnet_.RequestUs(kSuppressGoAhead);
  telnet_.RequestHim(kSuppressGoAhead);
  Flush();
  // Give the server a moment to agree, so that the port's settings go out
  // before its first data.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kNegotiationTimeoutMs);
  while (socket_.Connected() && telnet_.Us(kComPort) == Telnet::Q::WantYes) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (socket_.WaitReadable(int(left.count()))) Pump(kRawChunk);
  }
  if (!socket_.Connected()) {
    error = address + ": " + (overrun_ ? socket_.Lost() : "the server closed the connection");
    return false;
  }
  return true;
}

void Rfc2217Line::Flush() {
  std::string& out = telnet_.Output();
  socket_.Send(out);
  if (out.size() <= kMaxUnsent) return;
  socket_.Drop("the server reads nothing of what is sent to it (" + std::to_string(out.size() / 1024) + " KiB waiting)");
  out.clear();
  overrun_ = true;
}

void Rfc2217Line::SendSettings() {
  const uint32_t b = settings_.baud;
  const char baud[4] = {char(b >> 24), char(b >> 16), char(b >> 8), char(b)};
  Command(kSetBaudRate, std::string_view(baud, 4));
  Command(kSetDataSize, std::string(1, char(settings_.dataBits)));
  Command(kSetParity, std::string(1, char(ParityCode(settings_.parity))));
  Command(kSetStopSize, std::string(1, char(settings_.stopBits == 2 ? 2 : 1)));
}

// What the port set before the server agreed to the option.
void Rfc2217Line::SendEverything() {
  if (haveSettings_) SendSettings();
  if (dtr_ >= 0) Control(dtr_ ? kDtrOn : kDtrOff);
  if (rts_ >= 0) Control(rts_ ? kRtsOn : kRtsOff);
  if (break_ == 1) Control(kBreakOn);
}

void Rfc2217Line::Notified(uint8_t option, std::string_view payload) {
  if (option != kComPort || payload.size() < 2) return;
  if (uint8_t(payload[0]) == kNotifyModemState) carrier_ = uint8_t(payload[1]) & kModemCarrier;
}

void Rfc2217Line::Pump(size_t max) {
  if (dataPos_ == data_.size()) {
    data_.clear();
    dataPos_ = 0;
  }
  uint8_t raw[kRawChunk];
  const size_t n = socket_.Receive(raw, std::min(max, sizeof raw));
  telnet_.Receive(raw, n, data_);
  Flush();  // answers to the server's option requests
}

size_t Rfc2217Line::Read(uint8_t* buffer, size_t max) {
  if (dataPos_ == data_.size()) Pump(max);
  const size_t n = std::min(max, data_.size() - dataPos_);
  data_.copy(reinterpret_cast<char*>(buffer), n, dataPos_);
  dataPos_ += n;
  return n;
}

size_t Rfc2217Line::Write(const uint8_t* data, size_t count) {
  if (!socket_.Connected()) return count;
  Flush();
  if (telnet_.Output().size() >= kMaxPending) return 0;
  if (hold_.Holding()) return hold_.Keep(data, count) ? count : 0;  // sent after DTR is up again
  telnet_.SendData(data, count);
  Flush();
  return count;
}

void Rfc2217Line::SendKept() {
  std::string& kept = hold_.Kept();
  telnet_.SendData(reinterpret_cast<const uint8_t*>(kept.data()), kept.size());
  kept.clear();
  Flush();
}

void Rfc2217Line::Release(bool dtrUp) {
  hold_.Finish(dtrUp);
  SendKept();
  if (!dtrUp && Agreed()) Control(kDtrOff);
  socket_.Hangup(telnet_.Output(), 1000);
}

}  // namespace

std::unique_ptr<LineDevice> OpenRfc2217(const std::string& address, std::string& error) {
  return OpenAs<Rfc2217Line>(address, error);
}

}  // namespace pc::lines
