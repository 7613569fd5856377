// The POSIX layer of pcpsim: the listening socket, its clients, the poll
// loop that moves the world on with the monotonic clock (the TCP
// connections of bridged BBSs are in lines/bridge_stream.cpp).
#include <fcntl.h>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

#include "netsim/comport.h"
#include "platform/linux/lines/socket.h"
#include "platform/linux/netsim_bounds.h"
#include "platform/linux/netsim_server.h"

namespace netsim {

namespace {

constexpr uint64_t kRefusedLingerMicros = 2'000'000;  // a refused client's time to read the busy line
constexpr size_t kMaxRefused = 16;                     // refused clients kept at once; more are closed at once
constexpr size_t kChunk = 4096;

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

std::string Named(const sockaddr* sa, socklen_t len) {
  char host[NI_MAXHOST], port[NI_MAXSERV];
  if (::getnameinfo(sa, len, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return "?";
  const std::string h = host;
  return (h.find(':') != std::string::npos ? "[" + h + "]" : h) + ":" + port;
}

// A non-blocking listening socket on address; -1 and error when it fails.
int Listen(const std::string& address, std::string& bound, std::string& error) {
  std::string host, port;
  if (!pc::lines::SplitAddress(address, host, port)) {
    error = "not a HOST:PORT address: " + address;
    return -1;
  }
  const pc::lines::Addresses list = pc::lines::ResolveTcp(host, port, AI_PASSIVE | AI_NUMERICSERV, error);
  if (!list) return -1;
  int fd = -1;
  for (const addrinfo* ai = list.get(); ai && fd < 0; ai = ai->ai_next) {
    fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    const int one = 1;
    if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (fd >= 0 && (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, 16) != 0)) {
      error = "cannot listen on " + address + ": " + std::strerror(errno);
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return -1;
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  bound = Named(reinterpret_cast<sockaddr*>(&sa), len);
  return fd;
}

struct Client {
  Client(int fd, std::string peer, uint64_t now, uint64_t idleLimit)
      : fd(fd), peer(std::move(peer)), sinceMicros(now), bounds(now, idleLimit) {}
  int fd;
  std::string peer;
  uint64_t sinceMicros;  // when it connected
  CallerBounds bounds;
  bool spoken = false;   // it has sent something
  std::unique_ptr<Line> line;
  std::unique_ptr<ComPortSession> session;
  bool gone = false;
  bool hangUp = false;   // its line goes with it, even with DTR up
};

// A client told that the lines are busy, kept until it closes or its time is
// up: closing with its bytes unread would reset the connection, and the
// reset can overtake the busy line.
struct Refused {
  int fd;
  uint64_t untilMicros;
};

constexpr const char* kBusy = "All lines are busy; try again later.\r\n";

class Server {
 public:
  Server(World& world, const ServeOptions& options, int fd, const sigset_t& waitMask)
      : world_(world), options_(options), listenFd_(fd), spareFd_(OpenSpare()), waitMask_(waitMask),
        quietLimitMicros_(uint64_t(options.quietLimitSeconds * 1e6)),
        idleLimitMicros_(uint64_t(options.idleLimitSeconds * 1e6)) {}
  ~Server();
  void Run();

 private:
  void Accept();
  void ReadFrom(Client& c, short revents);
  void Flush(Client& c);
  void Leave(Client& c);
  void Tick();
  std::vector<pollfd> PollSet() const;
  bool Wait(std::vector<pollfd>& fds, uint64_t end) const;
  uint64_t QuietDeadline(const Client& c) const;
  void DropQuiet(uint64_t now);
  void DropIdle(uint64_t now);
  void Drop(Client& c, const std::string& why);
  void Refuse(int fd, const std::string& peer, const std::string& why, bool linger);
  static int OpenSpare() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }
  void Discard(Refused& r);
  void Log(const std::string& line) const {
    if (options_.log) options_.log(line);
  }

  World& world_;
  const ServeOptions options_;
  int listenFd_;
  int spareFd_;  // given up to accept a client when no other descriptor is left
  const sigset_t waitMask_;  // the signal mask while waiting: SIGINT and SIGTERM let through
  const uint64_t quietLimitMicros_;
  const uint64_t idleLimitMicros_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::deque<std::unique_ptr<Line>> parked_;  // left up by clients that went away
  std::vector<Refused> refused_;
};

Server::~Server() {
  for (auto& c : clients_) ::close(c->fd);
  for (const Refused& r : refused_) ::close(r.fd);
  if (spareFd_ >= 0) ::close(spareFd_);
  ::close(listenFd_);
}

void Server::Run() {
  const uint64_t start = MonotonicMicros();
  const uint64_t end = options_.lifetimeSeconds > 0 ? start + uint64_t(options_.lifetimeSeconds * 1e6) : UINT64_MAX;
  while (!gStop && MonotonicMicros() < end) {
    Tick();
    std::vector<pollfd> fds = PollSet();
    if (!Wait(fds, end)) return;
    const pollfd* ready = fds.data() + 1;
    for (auto& c : clients_)
      if (const short r = (ready++)->revents; r & (POLLIN | POLLHUP | POLLERR)) ReadFrom(*c, r);
    for (Endpoint* e : options_.endpoints)
      if (const short r = (ready++)->revents) e->Ready(r);
    for (Refused& r : refused_)
      if ((ready++)->revents) Discard(r);
    const uint64_t now = MonotonicMicros();
    DropQuiet(now);
    DropIdle(now);
    std::erase_if(refused_, [now](const Refused& r) {
      if (r.untilMicros > now) return false;
      ::close(r.fd);
      return true;
    });
    for (auto& c : clients_)  // before the new come, so that their lines are free
      if (c->gone) Leave(*c);
    std::erase_if(clients_, [](const auto& c) { return c->gone; });
    if (fds[0].revents & POLLIN) Accept();
  }
}

// The world moves on; what it says goes out; lines left up that have lost
// their carrier are hung up.
void Server::Tick() {
  world_.Advance(MonotonicMicros());
  for (auto& c : clients_) {
    c->session->Pump();
    Flush(*c);
  }
  for (Endpoint* e : options_.endpoints) e->Pump();
  std::erase_if(parked_, [](const auto& line) { return !line->Carrier(); });
}

// The listening socket, then the clients, the endpoints and the refused, in
// the order Run reads them back; last what wakes the world's bridged calls.
std::vector<pollfd> Server::PollSet() const {
  std::vector<pollfd> fds{{listenFd_, POLLIN, 0}};
  const uint64_t now = MonotonicMicros();
  for (auto& c : clients_) {
    const bool room = c->bounds.Room(*c->line, now) > 0;  // else its line is still carrying what it sent
    fds.push_back({c->fd, short((room ? POLLIN : 0) | (c->session->Output().empty() ? 0 : POLLOUT)), 0});
  }
  for (Endpoint* e : options_.endpoints) fds.push_back({e->Fd(), e->Events(), 0});
  for (const Refused& r : refused_) fds.push_back({r.fd, POLLIN, 0});
  for (const int fd : world_.WakeFds()) fds.push_back({fd, POLLIN, 0});  // bridged hosts: a byte wakes the world
  return fds;
}

// Sleeps until a socket is ready, a signal comes or the next thing is due
// (an event of the world, a quiet or idle client's limit, a held client's
// room, a refusal's end, the end of the lifetime); with nothing due, only a
// socket or a signal wakes it.
// False when polling fails for another reason than a signal.
bool Server::Wait(std::vector<pollfd>& fds, uint64_t end) const {
  uint64_t next = std::min(world_.NextEventMicros(), end);
  const uint64_t now = MonotonicMicros();
  for (auto& c : clients_)
    next = std::min({next, QuietDeadline(*c), c->bounds.IdleDeadline(), c->bounds.RoomMicros(*c->line, now)});
  for (Endpoint* e : options_.endpoints) next = std::min(next, e->NextMicros());
  for (const Refused& r : refused_) next = std::min(next, r.untilMicros);
  timespec timeout{};
  if (next != UINT64_MAX) {
    const uint64_t left = next > now ? next - now : 0;
    timeout = {time_t(left / 1'000'000), long(left % 1'000'000 * 1000)};
  }
  if (::ppoll(fds.data(), fds.size(), next == UINT64_MAX ? nullptr : &timeout, &waitMask_) >= 0) {
    // A stop signal that came while sockets were ready is still held.
    sigset_t held;
    ::sigpending(&held);
    if (::sigismember(&held, SIGINT) == 1 || ::sigismember(&held, SIGTERM) == 1) gStop = 1;
    return true;
  }
  for (pollfd& p : fds) p.revents = 0;  // a signal: Run looks at gStop
  return errno == EINTR;
}

uint64_t Server::QuietDeadline(const Client& c) const {
  if (c.spoken || c.gone || quietLimitMicros_ == 0) return UINT64_MAX;
  return c.sinceMicros + quietLimitMicros_;
}

// Clients that have said nothing since they came are let go; the lines are
// for those that use them.
void Server::DropQuiet(uint64_t now) {
  for (auto& c : clients_) {
    if (QuietDeadline(*c) > now) continue;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", options_.quietLimitSeconds);
    Drop(*c, std::string("it sent nothing for ") + seconds + " s");
  }
}

// A line on which neither side has said anything for the idle limit is hung
// up, so that holding a line costs its caller something.
void Server::DropIdle(uint64_t now) {
  for (auto& c : clients_) {
    if (c->gone || c->bounds.IdleDeadline() > now) continue;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", options_.idleLimitSeconds);
    Drop(*c, std::string("its line was idle for ") + seconds + " s (--idle-limit)");
    c->hangUp = true;
  }
}

void Server::Drop(Client& c, const std::string& why) {
  Log("dropped " + c.peer + ": " + why);
  c.gone = true;
}

// The busy line to a client that gets no line; it is kept to read out what
// it sends (see Refused) where there is room.
void Server::Refuse(int fd, const std::string& peer, const std::string& why, bool linger) {
  ::send(fd, kBusy, std::strlen(kBusy), MSG_DONTWAIT | MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  Log("refused " + peer + ": " + why);
  if (!linger || refused_.size() >= kMaxRefused) ::close(fd);
  else refused_.push_back({fd, MonotonicMicros() + kRefusedLingerMicros});
}

// What a refused client sends is dropped; once it has closed, so do we.
void Server::Discard(Refused& r) {
  char unread[kChunk];
  const ssize_t n = ::recv(r.fd, unread, sizeof unread, MSG_DONTWAIT);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) r.untilMicros = 0;
}

void Server::Accept() {
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  const auto accept = [&] {
    return ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  };
  const int fd = accept();
  if (fd < 0 && (errno == EMFILE || errno == ENFILE) && spareFd_ >= 0) {
    // No descriptor left: the spare makes room to tell the client so, which
    // also takes it off the queue (left there, it would keep the listening
    // socket ready and the loop spinning).
    ::close(spareFd_);
    if (const int last = accept(); last >= 0)
      Refuse(last, Named(reinterpret_cast<sockaddr*>(&sa), len), "no file descriptor left for it", false);
    spareFd_ = OpenSpare();
    return;
  }
  if (fd < 0) return;
  const std::string peer = Named(reinterpret_cast<sockaddr*>(&sa), len);
  if (clients_.size() >= options_.maxLines)
    return Refuse(fd, peer, "all lines are busy (" + std::to_string(options_.maxLines) + " in use)", true);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  auto c = std::make_unique<Client>(fd, peer, MonotonicMicros(), idleLimitMicros_);
  if (!parked_.empty()) {
    c->line = std::move(parked_.front());
    parked_.pop_front();
  } else {
    c->line = world_.NewLine();
  }
  c->session = std::make_unique<ComPortSession>(*c->line);
  Flush(*c);
  clients_.push_back(std::move(c));
}

// Takes what the client sent, as much as its line has room for.
void Server::ReadFrom(Client& c, short revents) {
  uint8_t buffer[kChunk];
  const uint64_t now = MonotonicMicros();
  const size_t room = std::min(sizeof buffer, c.bounds.Room(*c.line, now));
  if (room == 0) {
    if (revents & (POLLHUP | POLLERR)) c.gone = true;  // what it sent last is not waited for
    return;
  }
  const ssize_t n = ::recv(c.fd, buffer, room, MSG_DONTWAIT);
  if (n > 0) {
    c.spoken = true;
    c.bounds.Heard(*c.line, size_t(n), now);
    world_.Advance(now);
    c.session->Receive(buffer, size_t(n));
  } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    c.gone = true;
  }
}

void Server::Flush(Client& c) {
  std::string& out = c.session->Output();
  while (!out.empty() && !c.gone) {
    const ssize_t n = ::send(c.fd, out.data(), out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) c.bounds.Told(MonotonicMicros());
    if (n > 0) out.erase(0, size_t(n));
    else if (n < 0 && errno == EINTR) continue;
    else if (n < 0 && errno == EAGAIN) break;
    else c.gone = true;
  }
  if (!c.gone && CallerBounds::Overfull(out.size()))
    Drop(c, "it read nothing of the last " + std::to_string(out.size() / 1024) + " KiB sent to it");
}

// The DTR hand-off: a line left with DTR raised and a call up waits for the
// next client; otherwise it hangs up with its line. What the client held is
// given back to the system.
void Server::Leave(Client& c) {
  ::close(c.fd);
  c.session.reset();
  if (!c.hangUp && c.line->Dtr() && c.line->Carrier()) {
    if (parked_.size() >= options_.maxLines) parked_.pop_front();
    parked_.push_back(std::move(c.line));
  }
  c.line.reset();
  ::malloc_trim(0);
}

}  // namespace

uint64_t MonotonicMicros() {
  using namespace std::chrono;
  return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

int Serve(World& world, const ServeOptions& options,
          const std::function<void(const std::string&)>& onListening, std::string& error) {
  std::string bound;
  const int fd = Listen(options.listen, bound, error);
  if (fd < 0) return 1;
  struct sigaction stop{}, oldInt{}, oldTerm{}, oldPipe{};
  stop.sa_handler = OnSignal;  // no SA_RESTART: poll wakes up
  ::sigaction(SIGINT, &stop, &oldInt);
  ::sigaction(SIGTERM, &stop, &oldTerm);
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &oldPipe);
  // The stop signals are held but while the loop sleeps, so that one cannot
  // slip in between its look at gStop and the sleep.
  sigset_t stopSignals, oldMask, waitMask;
  ::sigemptyset(&stopSignals);
  ::sigaddset(&stopSignals, SIGINT);
  ::sigaddset(&stopSignals, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &stopSignals, &oldMask);
  waitMask = oldMask;
  ::sigdelset(&waitMask, SIGINT);
  ::sigdelset(&waitMask, SIGTERM);
  gStop = 0;
  if (onListening) onListening(bound);
  {
    Server server(world, options, fd, waitMask);
    server.Run();
  }
  ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);  // one held meanwhile goes to OnSignal
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGTERM, &oldTerm, nullptr);
  ::sigaction(SIGPIPE, &oldPipe, nullptr);
  return 0;
}

}  // namespace netsim
