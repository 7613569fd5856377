// The TCP connections of bridged BBSs: the world's calls carried to hosts
// outside it. The connection is made beside the world's loop, and the bytes
// pass as they are: the bridge itself speaks Telnet to the host.
#include "platform/linux/lines/bridge_stream.h"

#include "platform/linux/lines/socket.h"

namespace netsim {

namespace {

// Long enough for any host that answers at all; the outdial modem gives up
// on the call sooner, and the connection then with it.
constexpr int kConnectMs = 75'000;

class TcpStream final : public Stream {
 public:
  explicit TcpStream(const std::string& address)
      : pending_(std::make_unique<pc::lines::PendingConnect>(address, kConnectMs)) {}

  State state() override {
    if (pending_) {
      int fd = -1;
      std::string error;
      if (!pending_->Done(fd, error)) return State::Connecting;
      pending_.reset();
      if (fd >= 0) socket_.Adopt(fd);
    }
    return socket_.Connected() ? State::Open : State::Closed;
  }
  size_t Read(uint8_t* buffer, size_t max) override {
    if (pending_) return 0;
    socket_.Send(unsent_);  // what the host did not take before
    return socket_.Receive(buffer, max);
  }
  void Write(const uint8_t* data, size_t count) override {
    unsent_.append(reinterpret_cast<const char*>(data), count);
    if (!pending_) socket_.Send(unsent_);
  }
  // Bytes still to send are sent again at the next look, on a timer.
  int WakeFd() override { return pending_ || !unsent_.empty() ? -1 : socket_.Fd(); }

 private:
  std::unique_ptr<pc::lines::PendingConnect> pending_;
  pc::lines::Socket socket_;
  std::string unsent_;
};

}  // namespace

std::unique_ptr<Stream> ConnectTcp(const std::string& host, uint16_t port) {
  const std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return std::make_unique<TcpStream>(h + ":" + std::to_string(port));
}

}  // namespace netsim
