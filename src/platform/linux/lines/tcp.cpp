// "tcp://host:port": a raw byte stream; carrier is the connection. The modem
// lines, BREAK and the line format have no meaning on it.
#include "platform/linux/lines/internal.h"
#include "platform/linux/lines/socket.h"

namespace pc::lines {

namespace {

constexpr int kConnectTimeoutMs = 5000;
constexpr size_t kMaxPending = 4096;  // unsent bytes before the line is busy

class TcpLine final : public LineDevice {
 public:
  bool Open(const std::string& address, std::string& error) {
    return socket_.Connect(address, kConnectTimeoutMs, error);
  }
  void Configure(const LineSettings&) override {}
  void SetDtr(bool) override {}
  void SetRts(bool) override {}
  void SetBreak(bool) override {}
  bool Carrier() override { return socket_.Connected(); }
  size_t Read(uint8_t* buffer, size_t max) override { return socket_.Receive(buffer, max); }
  size_t Write(const uint8_t* data, size_t count) override {
    socket_.Send(pending_);
    if (pending_.size() >= kMaxPending) return 0;
    pending_.append(reinterpret_cast<const char*>(data), count);
    socket_.Send(pending_);
    return count;
  }
  int Fd() const override { return socket_.Fd(); }
  std::string Lost() const override { return socket_.Lost(); }
  void Release(bool) override {
    socket_.Hangup(pending_, 1000);
  }

 private:
  Socket socket_;
  std::string pending_;
};

}  // namespace

std::unique_ptr<LineDevice> OpenTcp(const std::string& address, std::string& error) {
  return OpenAs<TcpLine>(address, error);
}

}  // namespace pc::lines
