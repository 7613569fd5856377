// The TCP client sockets of the network line devices, shared with pcpsim's
// server and the bridged BBSs' connections.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct addrinfo;

namespace pc::lines {

// Splits "host:port" or "[v6 address]:port"; the port is a number from 0 to
// 65535 (0: any free port, for a listener).
bool SplitAddress(const std::string& address, std::string& host, std::string& port);

// The addresses of a TCP host and port, as getaddrinfo gives them with flags
// (AI_PASSIVE for a listener); empty, with the reason in error, when the name
// does not resolve.
struct FreeAddresses {
  void operator()(addrinfo* list) const;
};
using Addresses = std::unique_ptr<addrinfo, FreeAddresses>;
Addresses ResolveTcp(const std::string& host, const std::string& port, int flags, std::string& error);

// A connected, non-blocking TCP socket.
class Socket {
 public:
  Socket() = default;
  ~Socket() { Close(); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // "host:port" or "[v6 address]:port"; waits at most timeoutMs.
  bool Connect(const std::string& address, int timeoutMs, std::string& error);
  bool Connected() const { return fd_ >= 0; }
  // Takes over a connected socket (one a PendingConnect made).
  void Adopt(int fd);
  int Fd() const { return fd_; }
  // Bytes received, 0 when none are waiting; the connection closes when the
  // peer has gone.
  size_t Receive(uint8_t* buffer, size_t max);
  // Why the connection closed by itself (the peer went away, a reset);
  // empty while it is up or after a Close of ours.
  const std::string& Lost() const { return lost_; }
  // Sends what the socket takes now and removes it from pending.
  void Send(std::string& pending);
  // Sends pending, waiting at most timeoutMs for the socket to take it.
  void SendAll(std::string& pending, int timeoutMs);
  // Waits at most timeoutMs for something to read.
  bool WaitReadable(int timeoutMs) const;
  // Sends pending, then closes after the peer has read it (at most timeoutMs
  // in all), so that the last bytes are not lost to a reset.
  void Hangup(std::string& pending, int timeoutMs);
  void Close();
  // Closes the connection as lost, for why ("the line was lost: " why).
  void Drop(const std::string& why);

 private:
  void SendUntil(std::string& pending, std::chrono::steady_clock::time_point end);

  int fd_ = -1;
  std::string lost_;
};

// A connection made on a thread of its own: the name lookup and the
// connect, which can take seconds (a slow resolver, a host that never
// answers), go on beside the caller. A PendingConnect given up before it is
// done leaves its thread to end alone: the connect's wait is cut short at
// once (a lookup cannot be), and a socket it still makes is closed.
class PendingConnect {
 public:
  // "host:port" or "[v6 address]:port"; the connect waits at most timeoutMs.
  PendingConnect(const std::string& address, int timeoutMs);
  ~PendingConnect();
  PendingConnect(const PendingConnect&) = delete;
  PendingConnect& operator=(const PendingConnect&) = delete;

  // Whether the attempt is over; then fd is the connected socket, which the
  // caller now owns, or -1 with the reason in error.
  bool Done(int& fd, std::string& error);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace pc::lines
