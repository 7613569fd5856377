// TCP client sockets for the network line devices.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/linux/lines/socket.h"

namespace pc::lines {

// Turns a "host:port" text into a connected non-blocking socket, moves bytes through it and closes
// it. Socket::Connect and the thread of PendingConnect both go through ConnectTo, which splits the
// address, resolves it and tries the results in turn; only the thread passes a descriptor that can
// cut the wait short. Done hands out a bare descriptor, which Socket::Adopt can take over. In
// Socket an fd_ of -1 means closed, and a failed Receive or Send ends in Drop, which keeps the
// reason in lost_.
bool SplitAddress(const std::string& address, std::string& host, std::string& port) {
  const size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon + 1 == address.size()) return false;
  host = address.substr(0, colon);
  port = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // The digit and length tests come before stoul, which would throw on letters or on a number too
  // long for it. "70000" passes both and is refused by the range test.
  return !host.empty() && port.find_first_not_of("0123456789") == std::string::npos && port.size() <= 5 &&
         std::stoul(port) <= 65535;
}

void FreeAddresses::operator()(addrinfo* list) const { ::freeaddrinfo(list); }

Addresses ResolveTcp(const std::string& host, const std::string& port, int flags, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* list = nullptr;
  if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list); rc != 0) {
    error = "cannot resolve " + host + ": " + ::gai_strerror(rc);
    return nullptr;
  }
  return Addresses(list);
}

namespace {

// A non-blocking connect that waits at most timeoutMs, and no longer than
// until cancelFd (-1: none) is readable.
int ConnectOne(const addrinfo* ai, int timeoutMs, int cancelFd) {
  const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
  if (fd < 0) return -1;
  if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return fd;
  if (errno != EINPROGRESS) {  // refused at once (no route, a broadcast address): its own reason
    // close may change errno, and the caller reports errno.
    const int refused = errno;
    ::close(fd);
    errno = refused;
    return -1;
  }
  pollfd p[2] = {{fd, POLLOUT, 0}, {cancelFd, POLLIN, 0}};
  int soError = 0;
  socklen_t len = sizeof soError;
  // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded. A cancel
  // alone leaves p[0].revents at 0, so soError stays 0 and the errno below becomes ECANCELED.
  if (::poll(p, cancelFd >= 0 ? 2 : 1, timeoutMs) > 0 && p[0].revents &&
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0)
    return fd;
  ::close(fd);
  errno = soError ? soError : p[1].revents ? ECANCELED : ETIMEDOUT;
  return -1;
}

// A connected socket to "host:port", or -1 with the reason in error.
int ConnectTo(const std::string& address, int timeoutMs, int cancelFd, std::string& error) {
  std::string host, port;
  // SplitAddress lets port 0 through for listeners, but there is nothing to connect to on it.
  if (!SplitAddress(address, host, port) || std::stoul(port) == 0) {
    error = "not a host:port address: " + address;
    return -1;
  }
  const Addresses list = ResolveTcp(host, port, 0, error);
  if (!list) return -1;
  int fd = -1;
  // The first address that connects wins. The cancel descriptor is not read here, so once
  // signalled it stays readable and ends the waits for the remaining addresses too.
  for (const addrinfo* ai = list.get(); ai && fd < 0; ai = ai->ai_next) fd = ConnectOne(ai, timeoutMs, cancelFd);
  // The reason told is that of the last address tried, saved before building the text can change
  // errno.
  const int lastError = errno;
  if (fd < 0) {
    error = "cannot connect to " + address + ": " + std::strerror(lastError);
    return -1;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace

bool Socket::Connect(const std::string& address, int timeoutMs, std::string& error) {
  Close();
  lost_.clear();
  fd_ = ConnectTo(address, timeoutMs, -1, error);
  return fd_ >= 0;
}

void Socket::Adopt(int fd) {
  Close();
  lost_.clear();
  fd_ = fd;
}

size_t Socket::Receive(uint8_t* buffer, size_t max) {
  // With max 0, recv would return 0, which below means that the peer has closed.
  if (fd_ < 0 || max == 0) return 0;
  const ssize_t n = ::recv(fd_, buffer, max, MSG_DONTWAIT);
  if (n > 0) return size_t(n);
  if (n == 0) Drop("the server closed the connection");
  else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) Drop(std::strerror(errno));
  return 0;
}

void Socket::Send(std::string& pending) {
  while (fd_ >= 0 && !pending.empty()) {
    // MSG_NOSIGNAL turns a write to a broken connection into an EPIPE error instead of a SIGPIPE,
    // which by default ends the process.
    const ssize_t n = ::send(fd_, pending.data(), pending.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      pending.erase(0, size_t(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0 && errno == EINTR) continue;
    Drop(std::strerror(errno));
  }
  // Otherwise TcpLine's pending_ would stay full after a loss and its Write would refuse bytes for
  // good.
  if (fd_ < 0) pending.clear();  // nobody to send to
}

namespace {

using Clock = std::chrono::steady_clock;

// The milliseconds left until end, 0 once it has passed.
int MsLeft(Clock::time_point end) {
  // Rounds down: with 0.4 ms left the result is 0, and poll looks once without waiting.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

}  // namespace

void Socket::SendAll(std::string& pending, int timeoutMs) { SendUntil(pending, Clock::now() + std::chrono::milliseconds(timeoutMs)); }

// The waits share one end, so that a peer taking a little at a time cannot
// stretch them.
void Socket::SendUntil(std::string& pending, Clock::time_point end) {
  Send(pending);
  while (fd_ >= 0 && !pending.empty()) {
    pollfd p{fd_, POLLOUT, 0};
    // On a timeout or a failed poll the unsent rest stays in pending for the caller.
    if (::poll(&p, 1, MsLeft(end)) != 1) return;
    Send(pending);
  }
}

// Also true when the peer has closed or the socket has failed; the next recv tells which.
bool Socket::WaitReadable(int timeoutMs) const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) == 1;
}

void Socket::Hangup(std::string& pending, int timeoutMs) {
  // Sending and waiting share this end: if sending takes 700 of 1000 ms, 300 are left for the peer
  // to close.
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  SendUntil(pending, end);
  if (fd_ < 0) return;
  ::shutdown(fd_, SHUT_WR);
  // Until the peer closes too, or the time is up: a peer that keeps talking
  // does not hold the program's end.
  uint8_t discard[512];
  // Reads the input away, since closing with unread bytes can send a reset that costs the peer our
  // last ones.
  while (WaitReadable(MsLeft(end)))
    if (::recv(fd_, discard, sizeof discard, MSG_DONTWAIT) <= 0) break;
  Close();
}

void Socket::Drop(const std::string& why) {
  lost_ = "the line was lost: " + why;
  Close();
}

void Socket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Owned by both the PendingConnect and its thread, so cancel stays open until the last of them is
// gone. The mutex guards the other fields; cancel keeps its value from construction on.
struct PendingConnect::Shared {
  std::mutex mutex;
  bool done = false;
  bool abandoned = false;
  int fd = -1;
  std::string error;
  int cancel = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);  // readable once given up
  ~Shared() {
    if (cancel >= 0) ::close(cancel);
  }
  void Finish(int connected, const std::string& why) {
    std::lock_guard lock(mutex);
    // Whoever takes the mutex second closes the socket: here if the owner has already gone, in the
    // destructor if the result came first and was not collected.
    if (abandoned) {
      if (connected >= 0) ::close(connected);
      return;
    }
    fd = connected;
    error = why;
    done = true;
  }
};

PendingConnect::PendingConnect(const std::string& address, int timeoutMs) : shared_(std::make_shared<Shared>()) {
  try {
    // The thread holds copies and no pointer to the PendingConnect, which may be destroyed while
    // it runs.
    std::thread([shared = shared_, address, timeoutMs] {
      sigset_t all;  // the process's signals are the main thread's business
      ::sigfillset(&all);
      ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
      std::string error;
      const int fd = ConnectTo(address, timeoutMs, shared->cancel, error);
      shared->Finish(fd, error);
    }).detach();
  } catch (const std::system_error& e) {
    // A thread that cannot start is reported through Done, like a failed connect.
    shared_->Finish(-1, std::string("cannot connect to ") + address + ": " + e.what());
  }
}

PendingConnect::~PendingConnect() {
  std::lock_guard lock(shared_->mutex);
  shared_->abandoned = true;
  if (shared_->fd >= 0) ::close(shared_->fd);
  shared_->fd = -1;
  const uint64_t one = 1;
  if (shared_->cancel >= 0) (void)::write(shared_->cancel, &one, sizeof one);  // wakes the connect's wait
}

bool PendingConnect::Done(int& fd, std::string& error) {
  std::lock_guard lock(shared_->mutex);
  if (!shared_->done) return false;
  fd = shared_->fd;
  // The destructor then leaves the socket alone. A further call still returns true, but with fd
  // -1.
  shared_->fd = -1;  // the caller's now
  error = shared_->error;
  return true;
}

}  // namespace pc::lines
