// pcpsim under load: N clients connect at once, each runs the dialogue
// ATDT555-1212, CONNECT, CR, TERMINAL=, D1, "@" at the line's speed, and
// the time from its connect to the "@" is held against the dialogue's
// floor (the same dialogue run in the world's virtual time: its delays and
// the characters' times at the line's speed, nothing else). For each N a
// fresh pcpsim (--max-lines at least N): clients served, median and p99,
// pcpsim's CPU, wake-ups and peak memory. For one client, pcpsim's
// wake-ups beside a plain server that keeps the same delays and sends
// each text whole.
//
//   pcpsim_load PCPSIM [N...]        (default 1 10 100 500 1000)
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "netsim/scenario.h"
#include "netsim/world.h"
#include "loopback.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kBaud = 2400;   // the line's speed, as the dialers set it
constexpr double kTimeoutSeconds = 60;
constexpr double kGoalOverFloor = 1.05;
constexpr double kGoalWakeups = 10;

struct Step {
  std::string send, until;
};
const std::vector<Step> kDialogue = {{"ATDT555-1212\r", "CONNECT"}, {"\r", "TERMINAL="}, {"D1\r", "@"}};

// Whether target has come in seen, bit 7 cleared (the network's replies
// carry a parity bit now and then on an 8-bit line).
bool Came(const std::string& seen, const std::string& target) {
  std::string plain = seen;
  for (char& c : plain) c = char(c & 0x7F);
  return plain.find(target) != std::string::npos;
}

// ---- The floor: the dialogue in the world's virtual time -------------------------

// What the world says in answer to each step, and how long after the step
// its last byte arrives.
struct Answer {
  std::string text;
  uint64_t micros;
};

struct Floor {
  uint64_t micros = 0;
  std::vector<Answer> answers;
};

Floor DialogueFloor() {
  netsim::World world(netsim::DefaultScenario());
  std::unique_ptr<netsim::Line> line = world.NewLine();
  pc::LineSettings settings;
  settings.baud = kBaud;
  line->Configure(settings);
  Floor floor;
  for (const Step& step : kDialogue) {
    const uint64_t sent = world.Now();
    line->Receive(reinterpret_cast<const uint8_t*>(step.send.data()), step.send.size());
    std::string seen;
    while (!Came(seen, step.until)) {
      const uint64_t next = world.NextEventMicros();
      if (next == UINT64_MAX) {
        std::fprintf(stderr, "the world never says %s\n", step.until.c_str());
        std::exit(1);
      }
      world.Advance(next);
      uint8_t buffer[256];
      for (size_t n; (n = line->Read(buffer, sizeof buffer)) > 0;) seen.append(reinterpret_cast<char*>(buffer), n);
    }
    floor.answers.push_back({seen, world.Now() - sent});
  }
  floor.micros = world.Now();
  return floor;
}

// ---- A process and what it costs ------------------------------------------------

struct Cost {
  uint64_t cpuNanos = 0, wakeups = 0;
};

Cost CostOf(pid_t pid) {
  Cost cost;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream sched(task.path() / "schedstat");
    uint64_t ns = 0;
    sched >> ns;
    cost.cpuNanos += ns;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)  // each sleep it wakes from
        cost.wakeups += std::stoull(line.substr(line.find(':') + 1));
  }
  return cost;
}

// A field of /proc/PID/status in KiB.
uint64_t KiB(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field)));
  return 0;
}

// pcpsim on a free port of loopback, serving lines clients.
struct Pcpsim {
  pid_t pid = -1;
  int port = 0;

  Pcpsim(const std::string& program, size_t lines) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      const std::string max = std::to_string(lines);
      ::execl(program.c_str(), program.c_str(), "--listen", "127.0.0.1:0", "--max-lines", max.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* log = ::fdopen(out[0], "r");
    char banner[256] = "";
    if (std::fgets(banner, sizeof banner, log))
      if (const char* at = std::strstr(banner, "127.0.0.1:")) port = std::atoi(at + 10);
    // Its later log lines (refusals, drops) are read and let go.
    std::thread([log] {
      char line[256];
      while (std::fgets(line, sizeof line, log)) {
      }
      std::fclose(log);
    }).detach();
  }
  ~Pcpsim() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
};

// ---- The clients ------------------------------------------------------------------

// Telnet's commands are left out of what a client sees; IAC IAC is a data byte.
class TelnetStrip {
 public:
  void Take(const char* raw, size_t n, std::string& data) {
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = uint8_t(raw[i]);
      switch (state_) {
        case 0: if (b == 255) state_ = 1; else data += char(b); break;
        case 1:
          if (b == 255) { data += char(b); state_ = 0; }
          else if (b == 250) state_ = 3;
          else if (b >= 251) state_ = 2;
          else state_ = 0;
          break;
        case 2: state_ = 0; break;                 // the option of WILL, WONT, DO, DONT
        case 3: if (b == 255) state_ = 4; break;   // a sub-negotiation
        case 4: state_ = b == 240 ? 0 : 3; break;
      }
    }
  }

 private:
  int state_ = 0;
};

struct Client {
  int fd = -1;
  size_t step = 0;
  std::string seen;
  TelnetStrip telnet;
  Clock::time_point start;
  double seconds = 0;
  enum { Running, Served, Busy, Failed } end = Running;
  int error = 0;  // why it failed: errno, 0 for a close, -1 for a time-out
};

// WILL COM-PORT-OPTION, SET-BAUDRATE, then the first step, as a client that
// opens its port and dials at once.
std::string Opening() {
  std::string s = "\xff\xfb\x2c\xff\xfa\x2c\x01";
  for (int shift : {24, 16, 8, 0}) s += char((kBaud >> shift) & 0xFF);
  return s + "\xff\xf0" + kDialogue[0].send;
}

void Send(Client& c, const std::string& bytes) {
  if (::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size())) c.end = Client::Failed;
}

// What came in moves the client on; false once it has ended.
void Heard(Client& c) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) {
      c.error = n < 0 ? errno : 0;
      c.end = Came(c.seen, "All lines are busy") ? Client::Busy : Client::Failed;
      return;
    }
    c.telnet.Take(buffer, size_t(n), c.seen);
    while (c.end == Client::Running && Came(c.seen, kDialogue[c.step].until)) {
      c.seen.clear();
      if (++c.step == kDialogue.size()) {
        c.seconds = std::chrono::duration<double>(Clock::now() - c.start).count();
        c.end = Client::Served;
      } else {
        Send(c, kDialogue[c.step].send);
      }
    }
  }
}

// n clients connect at once to port and run the dialogue; each one's end.
std::vector<Client> RunClients(int port, size_t n) {
  std::vector<Client> clients(n);
  const int ep = ::epoll_create1(EPOLL_CLOEXEC);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  for (size_t i = 0; i < n; ++i) {
    Client& c = clients[i];
    c.start = Clock::now();
    c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(c.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
      c.end = Client::Failed;
      continue;
    }
    epoll_event ev{EPOLLOUT | EPOLLIN, {.u64 = i}};
    ::epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev);
  }
  const auto deadline = Clock::now() + std::chrono::duration<double>(kTimeoutSeconds);
  size_t running = size_t(std::count_if(clients.begin(), clients.end(), [](auto& c) { return c.end == Client::Running; }));
  std::vector<epoll_event> ready(n);
  while (running > 0 && Clock::now() < deadline) {
    const int k = ::epoll_wait(ep, ready.data(), int(n), 100);
    for (int i = 0; i < k; ++i) {
      Client& c = clients[ready[i].data.u64];
      if (c.end != Client::Running) continue;
      if (ready[i].events & EPOLLOUT) {  // connected (or failed to)
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len);
        epoll_event ev{EPOLLIN, {.u64 = ready[i].data.u64}};
        ::epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &ev);
        if (err != 0) {
          c.end = Client::Failed;
          c.error = err;
        }
        else Send(c, Opening());
      }
      if (c.end == Client::Running && (ready[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) Heard(c);
      if (c.end != Client::Running) --running;
    }
  }
  for (Client& c : clients) {
    if (c.end == Client::Running) {
      c.end = Client::Failed;
      c.error = -1;
    }
    ::close(c.fd);
  }
  ::close(ep);
  return clients;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// ---- The plain server: the same delays, each text whole ----------------------------

// Serves one dialogue on listener: reads each step's bytes, sleeps as long
// as the world takes to answer it, sends the answer at once.
[[noreturn]] void PlainServer(int listener, const Floor& floor) {
  const int fd = ::accept(listener, nullptr, nullptr);
  std::string in;
  for (size_t i = 0; i < kDialogue.size() && fd >= 0; ++i) {
    while (in.find('\r') == std::string::npos) {
      char b[512];
      const ssize_t n = ::recv(fd, b, sizeof b, 0);
      if (n <= 0) ::_exit(1);
      in.append(b, size_t(n));
    }
    in.erase(0, in.find('\r') + 1);
    std::this_thread::sleep_for(std::chrono::microseconds(floor.answers[i].micros));
    (void)!::send(fd, floor.answers[i].text.data(), floor.answers[i].text.size(), MSG_NOSIGNAL);
  }
  char b[64];
  while (fd >= 0 && ::recv(fd, b, sizeof b, 0) > 0) {
  }
  ::_exit(0);
}

// The plain server's wake-ups in one dialogue.
uint64_t PlainServerWakeups(const Floor& floor) {
  uint16_t port = 0;
  const int listener = bench::ListenOnLoopback(1, port);
  const pid_t pid = ::fork();
  if (pid == 0) PlainServer(listener, floor);
  ::close(listener);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // it sleeps in accept
  const Cost before = CostOf(pid);
  const std::vector<Client> one = RunClients(port, 1);
  const Cost after = CostOf(pid);
  ::waitpid(pid, nullptr, 0);
  return one[0].end == Client::Served ? after.wakeups - before.wakeups : 0;
}

// ---- The figures ------------------------------------------------------------------

void Load(const std::string& program, size_t n, const Floor& floor) {
  Pcpsim sim(program, n);
  if (sim.port == 0) {
    std::printf("pcpsim did not start\n");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const Cost before = CostOf(sim.pid);
  const std::vector<Client> clients = RunClients(sim.port, n);
  const Cost after = CostOf(sim.pid);
  std::vector<double> served;
  size_t busy = 0;
  std::map<std::string, size_t> failures;
  for (const Client& c : clients) {
    if (c.end == Client::Served) served.push_back(c.seconds);
    busy += c.end == Client::Busy;
    if (c.end == Client::Failed) ++failures[c.error < 0 ? "no answer in time" : c.error == 0 ? "closed" : std::strerror(c.error)];
  }
  const double floorSeconds = double(floor.micros) / 1e6;
  const double median = Quantile(served, 0.5), p99 = Quantile(served, 0.99);
  std::printf("%5zu at once: %5.1f %% served (goal 100 %%)%s, median %.3f s, p99 %.3f s (%+.1f %% over the floor; goal at most "
              "%+.0f %%), pcpsim %.0f ms CPU, %.1f wake-ups per dialogue, peak %.1f MB\n",
              n, 100.0 * double(served.size()) / double(n), busy ? (" (" + std::to_string(busy) + " busy)").c_str() : "",
              median, p99, (p99 / floorSeconds - 1) * 100, (kGoalOverFloor - 1) * 100,
              double(after.cpuNanos - before.cpuNanos) / 1e6, double(after.wakeups - before.wakeups) / double(n),
              double(KiB(sim.pid, "VmHWM:")) / 1024);
  for (const auto& [why, count] : failures) std::printf("      %zu failed: %s\n", count, why.c_str());
  if (n == 1)
    std::printf("      pcpsim wake-ups per dialogue (one client): %llu (goal at most %.0f); a plain server with the "
                "same delays, each text whole: %llu\n",
                (unsigned long long)(after.wakeups - before.wakeups), kGoalWakeups,
                (unsigned long long)PlainServerWakeups(floor));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pcpsim_load PCPSIM [CLIENTS...]\n");
    return 2;
  }
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  std::vector<size_t> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(size_t(std::atoi(argv[i])));
  if (counts.empty()) counts = {1, 10, 100, 500, 1000};
  const Floor floor = DialogueFloor();
  std::printf("the dialogue ATDT555-1212, CONNECT, CR, TERMINAL=, D1, \"@\" at %u bit/s: floor %.3f s "
              "(the world's delays and the characters' times); N clients at once against a fresh "
              "pcpsim --max-lines N\n", kBaud, double(floor.micros) / 1e6);
  for (size_t n : counts) Load(argv[1], n, floor);
  return 0;
}
