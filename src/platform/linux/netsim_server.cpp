// The POSIX layer of pcpsim: the listening socket, its clients, the epoll
// loop that moves the world on with the monotonic clock (the TCP
// connections of bridged BBSs are in lines/bridge_stream.cpp).
#include <fcntl.h>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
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
#include <limits>
#include <set>
#include <unordered_map>
#include <vector>

#include "netsim/comport.h"
#include "platform/linux/lines/socket.h"
#include "platform/linux/netsim_bounds.h"
#include "platform/linux/netsim_server.h"

namespace netsim {

namespace {

constexpr uint64_t kRefusedLingerMicros = 2'000'000;  // a refused client's time to read the busy line
constexpr size_t kMaxRefused = 256;                    // refused clients kept at once; more are closed at once
constexpr size_t kChunk = 4096;
// The kernel takes the backlog down to its own limit (net.core.somaxconn):
// the system's full backlog, so that a burst of clients waits to be taken.
constexpr int kBacklog = std::numeric_limits<int>::max();
constexpr size_t kMaxEvents = 1024;                    // ready sockets taken at a time
// Output toward a client leaves in batches of this much of its line's time:
// the line's speed as the client sees it, a wake-up a batch.
constexpr uint64_t kArrivalBatchMicros = 20'000;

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
    if (fd >= 0 && (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, kBacklog) != 0)) {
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

// What the epoll set holds: the listening socket, a client, a refused one.
struct Watched {
  enum class Kind : uint8_t { Listener, Client, Refused };
  explicit Watched(Kind kind) : kind(kind) {}
  const Kind kind;
};

struct Client : Watched {
  Client(int fd, std::string peer, uint64_t now, uint64_t idleLimit)
      : Watched(Kind::Client), fd(fd), peer(std::move(peer)), sinceMicros(now), bounds(now, idleLimit) {}
  int fd;
  std::string peer;
  uint64_t sinceMicros;  // when it connected
  CallerBounds bounds;
  bool spoken = false;   // it has sent something
  std::unique_ptr<Line> line;
  std::unique_ptr<ComPortSession> session;
  bool gone = false;
  bool hangUp = false;   // its line goes with it, even with DTR up
  uint32_t watching = 0;          // the epoll events asked for
  uint64_t timerAt = UINT64_MAX;  // its place among the server's timers
};

// A client told that the lines are busy, kept until it closes or its time is
// up: closing with its bytes unread would reset the connection, and the
// reset can overtake the busy line.
struct Refused : Watched {
  Refused(int fd, uint64_t until) : Watched(Kind::Refused), fd(fd), untilMicros(until) {}
  int fd;  // -1 once it has closed
  uint64_t untilMicros;
};

constexpr const char* kBusy = "All lines are busy; try again later.\r\n";

// The loop: the sockets are watched by epoll and the clients' deadlines kept
// in order, so that an event costs the same with a thousand lines as with
// ten; the world moves only the lines that have something due.
class Server {
 public:
  Server(World& world, const ServeOptions& options, int fd, const sigset_t& waitMask);
  ~Server();
  void Run();

 private:
  void Tick();
  bool Wait(uint64_t end);
  bool Dispatch();
  void AcceptAll();
  void Admit(int fd, const std::string& peer);
  void ReadFrom(Client& c, uint32_t events);
  void Pass(Client& c);
  void Flush(Client& c);
  void Update(Client& c);
  void Watch(int fd, uint32_t events, Watched& w, int op) const;
  void Expire(uint64_t now);
  void Gone(Client& c);
  void LeaveGone();
  void Leave(Client& c);
  uint64_t QuietDeadline(const Client& c) const;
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
  int epollFd_;
  Watched listener_{Watched::Kind::Listener};
  const sigset_t waitMask_;  // the signal mask while waiting: SIGINT and SIGTERM let through
  const uint64_t quietLimitMicros_;
  const uint64_t idleLimitMicros_;
  std::unordered_map<const Line*, std::unique_ptr<Client>> clients_;  // by their lines
  std::set<std::pair<uint64_t, Client*>> timers_;  // each client's next deadline
  std::vector<Client*> gone_;                      // to leave at the end of the turn
  std::deque<std::unique_ptr<Line>> parked_;       // left up by clients that went away
  std::deque<Refused> refused_;                    // in the order their time is up
  std::vector<Line*> moved_;
  std::vector<epoll_event> ready_;
  std::vector<pollfd> others_;  // the epoll set, the endpoints, the bridged hosts
};

Server::Server(World& world, const ServeOptions& options, int fd, const sigset_t& waitMask)
    : world_(world), options_(options), listenFd_(fd), spareFd_(OpenSpare()),
      epollFd_(::epoll_create1(EPOLL_CLOEXEC)), waitMask_(waitMask),
      quietLimitMicros_(uint64_t(options.quietLimitSeconds * 1e6)),
      idleLimitMicros_(uint64_t(options.idleLimitSeconds * 1e6)), ready_(kMaxEvents) {
  Watch(listenFd_, EPOLLIN, listener_, EPOLL_CTL_ADD);
  world_.SetArrivalBatch(kArrivalBatchMicros);
}

Server::~Server() {
  for (auto& [line, c] : clients_) ::close(c->fd);
  for (const Refused& r : refused_)
    if (r.fd >= 0) ::close(r.fd);
  if (spareFd_ >= 0) ::close(spareFd_);
  ::close(epollFd_);
  ::close(listenFd_);
}

void Server::Run() {
  const uint64_t start = MonotonicMicros();
  const uint64_t end = options_.lifetimeSeconds > 0 ? start + uint64_t(options_.lifetimeSeconds * 1e6) : UINT64_MAX;
  while (!gStop && MonotonicMicros() < end) {
    Tick();
    if (!Wait(end)) return;
    const bool waiting = Dispatch();
    for (size_t i = 0; i < options_.endpoints.size(); ++i)
      if (const short r = others_[1 + i].revents) options_.endpoints[i]->Ready(r);
    Expire(MonotonicMicros());
    LeaveGone();  // before the new come, so that their lines are free
    if (waiting) AcceptAll();
  }
}

// The world moves on; what the lines that moved say goes out; lines left up
// that have lost their carrier are hung up.
void Server::Tick() {
  world_.Advance(MonotonicMicros());
  world_.TakeMovedLines(moved_);
  for (Line* line : moved_) {
    if (const auto c = clients_.find(line); c != clients_.end()) Pass(*c->second);
    else if (!line->Carrier()) std::erase_if(parked_, [line](const auto& p) { return p.get() == line; });
  }
  for (Endpoint* e : options_.endpoints) e->Pump();
}

// Sleeps until a socket is ready, a signal comes or the next thing is due
// (an event of the world, a client's quiet or idle limit or room, a
// refusal's end, the end of the lifetime); with nothing due, only a socket
// or a signal wakes it. The epoll set is polled beside the endpoints and
// the bridged hosts, whose descriptors come and go with their calls.
// False when polling fails for another reason than a signal.
bool Server::Wait(uint64_t end) {
  uint64_t next = std::min(world_.NextEventMicros(), end);
  if (!timers_.empty()) next = std::min(next, timers_.begin()->first);
  if (!refused_.empty()) next = std::min(next, refused_.front().untilMicros);
  others_.assign(1, {epollFd_, POLLIN, 0});
  for (Endpoint* e : options_.endpoints) {
    next = std::min(next, e->NextMicros());
    others_.push_back({e->Fd(), e->Events(), 0});
  }
  for (const int fd : world_.WakeFds()) others_.push_back({fd, POLLIN, 0});  // a byte wakes the world
  const uint64_t now = MonotonicMicros();
  timespec timeout{};
  if (next != UINT64_MAX) {
    const uint64_t left = next > now ? next - now : 0;
    timeout = {time_t(left / 1'000'000), long(left % 1'000'000 * 1000)};
  }
  ready_.resize(kMaxEvents);
  if (::ppoll(others_.data(), others_.size(), next == UINT64_MAX ? nullptr : &timeout, &waitMask_) >= 0) {
    // A stop signal that came while sockets were ready is still held.
    sigset_t held;
    ::sigpending(&held);
    if (::sigismember(&held, SIGINT) == 1 || ::sigismember(&held, SIGTERM) == 1) gStop = 1;
    const int n = others_[0].revents ? ::epoll_wait(epollFd_, ready_.data(), int(ready_.size()), 0) : 0;
    ready_.resize(size_t(std::max(n, 0)));
    return true;
  }
  for (pollfd& p : others_) p.revents = 0;  // a signal: Run looks at gStop
  ready_.clear();
  return errno == EINTR;
}

// What the ready sockets have; true when clients wait to be accepted.
bool Server::Dispatch() {
  bool waiting = false;
  for (const epoll_event& ev : ready_) {
    Watched& w = *static_cast<Watched*>(ev.data.ptr);
    if (w.kind == Watched::Kind::Listener) {
      waiting = true;
    } else if (w.kind == Watched::Kind::Refused) {
      Discard(static_cast<Refused&>(w));
    } else if (auto& c = static_cast<Client&>(w); !c.gone) {
      if (ev.events & (EPOLLIN | EPOLLHUP | EPOLLERR)) ReadFrom(c, ev.events);
      if (ev.events & EPOLLOUT) Flush(c);
      Update(c);
    }
  }
  return waiting;
}

void Server::Watch(int fd, uint32_t events, Watched& w, int op) const {
  epoll_event ev{};
  ev.events = events;
  ev.data.ptr = &w;
  ::epoll_ctl(epollFd_, op, fd, &ev);
}

// The client's socket is watched for what it can do now (read while its
// line has room, write while output waits), and its next deadline is kept.
void Server::Update(Client& c) {
  if (c.gone) return;
  const uint64_t now = MonotonicMicros();
  const bool room = c.bounds.Room(*c.line, now) > 0;  // else its line is still carrying what it sent
  const uint32_t events = (room ? EPOLLIN : 0) | (c.session->Output().empty() ? 0 : EPOLLOUT);
  if (events != c.watching) Watch(c.fd, events, c, EPOLL_CTL_MOD);
  c.watching = events;
  const uint64_t at = std::min({QuietDeadline(c), c.bounds.IdleDeadline(), c.bounds.RoomMicros(*c.line, now)});
  if (at == c.timerAt) return;
  if (c.timerAt != UINT64_MAX) timers_.erase({c.timerAt, &c});
  c.timerAt = at;
  if (at != UINT64_MAX) timers_.emplace(at, &c);
}

uint64_t Server::QuietDeadline(const Client& c) const {
  if (c.spoken || c.gone || quietLimitMicros_ == 0) return UINT64_MAX;
  return c.sinceMicros + quietLimitMicros_;
}

// The clients whose deadline has come: those that have said nothing since
// they came are let go (the lines are for those that use them), a line on
// which neither side has said anything for the idle limit is hung up (so
// that holding a line costs its caller something), one whose line has room
// again is read again. Refused clients whose time is up are closed.
void Server::Expire(uint64_t now) {
  std::vector<Client*> due;
  for (auto t = timers_.begin(); t != timers_.end() && t->first <= now; ++t) due.push_back(t->second);
  for (Client* c : due) {
    char seconds[32];
    if (QuietDeadline(*c) <= now) {
      std::snprintf(seconds, sizeof seconds, "%g", options_.quietLimitSeconds);
      Drop(*c, std::string("it sent nothing for ") + seconds + " s");
    } else if (!c->gone && c->bounds.IdleDeadline() <= now) {
      std::snprintf(seconds, sizeof seconds, "%g", options_.idleLimitSeconds);
      Drop(*c, std::string("its line was idle for ") + seconds + " s (--idle-limit)");
      c->hangUp = true;
    }
    Update(*c);
  }
  while (!refused_.empty() && (refused_.front().fd < 0 || refused_.front().untilMicros <= now)) {
    if (refused_.front().fd >= 0) ::close(refused_.front().fd);
    refused_.pop_front();
  }
}

void Server::Drop(Client& c, const std::string& why) {
  Log("dropped " + c.peer + ": " + why);
  Gone(c);
}

void Server::Gone(Client& c) {
  if (c.gone) return;
  c.gone = true;
  gone_.push_back(&c);
}

// The busy line to a client that gets no line. What it has sent already is
// read out, so that closing does not reset the connection; it is kept to
// read out what it sends later (see Refused) where there is room.
void Server::Refuse(int fd, const std::string& peer, const std::string& why, bool linger) {
  ::send(fd, kBusy, std::strlen(kBusy), MSG_DONTWAIT | MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  Log("refused " + peer + ": " + why);
  char unread[kChunk];
  while (::recv(fd, unread, sizeof unread, MSG_DONTWAIT) > 0) {
  }
  if (!linger || refused_.size() >= kMaxRefused) {
    ::close(fd);
    return;
  }
  Refused& r = refused_.emplace_back(fd, MonotonicMicros() + kRefusedLingerMicros);
  Watch(fd, EPOLLIN, r, EPOLL_CTL_ADD);
}

// What a refused client sends is dropped; once it has closed, so do we.
void Server::Discard(Refused& r) {
  char unread[kChunk];
  const ssize_t n = r.fd < 0 ? 0 : ::recv(r.fd, unread, sizeof unread, MSG_DONTWAIT);
  if (r.fd >= 0 && (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))) {
    ::close(r.fd);
    r.fd = -1;
  }
}

// Every client that waits is taken (the listening socket has the system's
// full backlog, and a burst is let in at once, not one a turn).
void Server::AcceptAll() {
  for (;;) {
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
      continue;
    }
    if (fd < 0 && (errno == EINTR || errno == ECONNABORTED)) continue;
    if (fd < 0) return;
    Admit(fd, Named(reinterpret_cast<sockaddr*>(&sa), len));
  }
}

// A new client gets a line (one left up by an earlier client first) and the
// Telnet negotiation.
void Server::Admit(int fd, const std::string& peer) {
  if (clients_.size() >= options_.maxLines)
    return Refuse(fd, peer, "all lines are busy (" + std::to_string(options_.maxLines) + " in use)", true);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  auto owned = std::make_unique<Client>(fd, peer, MonotonicMicros(), idleLimitMicros_);
  Client& c = *owned;
  if (!parked_.empty()) {
    c.line = std::move(parked_.front());
    parked_.pop_front();
  } else {
    c.line = world_.NewLine();
  }
  c.session = std::make_unique<ComPortSession>(*c.line);
  clients_.emplace(c.line.get(), std::move(owned));
  Watch(fd, 0, c, EPOLL_CTL_ADD);
  Pass(c);
}

// Takes what the client sent, as much as its line has room for.
void Server::ReadFrom(Client& c, uint32_t events) {
  uint8_t buffer[kChunk];
  const uint64_t now = MonotonicMicros();
  const size_t room = std::min(sizeof buffer, c.bounds.Room(*c.line, now));
  if (room == 0) {
    if (events & (EPOLLHUP | EPOLLERR)) Gone(c);  // what it sent last is not waited for
    return;
  }
  const ssize_t n = ::recv(c.fd, buffer, room, MSG_DONTWAIT);
  if (n > 0) {
    c.spoken = true;
    c.bounds.Heard(*c.line, size_t(n), now);
    world_.Advance(now);
    c.session->Receive(buffer, size_t(n));
    Pass(c);
  } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    Gone(c);
  }
}

// What the client's line has for it goes out.
void Server::Pass(Client& c) {
  if (c.gone) return;
  c.session->Pump();
  Flush(c);
  Update(c);
}

void Server::Flush(Client& c) {
  std::string& out = c.session->Output();
  while (!out.empty() && !c.gone) {
    const ssize_t n = ::send(c.fd, out.data(), out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) c.bounds.Told(MonotonicMicros());
    if (n > 0) out.erase(0, size_t(n));
    else if (n < 0 && errno == EINTR) continue;
    else if (n < 0 && errno == EAGAIN) break;
    else Gone(c);
  }
  if (!c.gone && CallerBounds::Overfull(out.size()))
    Drop(c, "it read nothing of the last " + std::to_string(out.size() / 1024) + " KiB sent to it");
}

// The clients gone in this turn leave; what they held is given back to the
// system at once.
void Server::LeaveGone() {
  if (gone_.empty()) return;
  for (Client* c : gone_) Leave(*c);
  gone_.clear();
  ::malloc_trim(0);
}

// The DTR hand-off: a line left with DTR raised and a call up waits for the
// next client; otherwise it hangs up with its line.
void Server::Leave(Client& c) {
  ::close(c.fd);
  if (c.timerAt != UINT64_MAX) timers_.erase({c.timerAt, &c});
  c.session.reset();
  const Line* key = c.line.get();
  if (!c.hangUp && c.line->Dtr() && c.line->Carrier()) {
    if (parked_.size() >= options_.maxLines) parked_.pop_front();
    parked_.push_back(std::move(c.line));
  }
  clients_.erase(key);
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
