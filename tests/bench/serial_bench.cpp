// The serial path measured: ANSI art over TCP through the Linux platform,
// the UART, the driver and AnsiOut into video memory (CPU per MiB); a peer
// that floods faster than the program reads while both honour XON/XOFF
// (bytes lost); the CPU an idle WaitFor costs. Each prints its figure on
// stderr (scripts/bench shows those lines, not the benchmark table).
// "--once" runs the ANSI corpus through the simulated PC once and prints its
// size (for counting instructions under callgrind).
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/pc.h"
#include "platform/sim/sim.h"
#include "screen/ansi.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/driver.h"
#include "serial/reply.h"
#include "serial/ticks.h"
#include "loopback.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The ANSI art that Debian's ansilove ships as examples.
const std::string& Corpus() {
  static const std::string corpus = [] {
    std::string all;
    std::error_code ec;
    for (fs::recursive_directory_iterator it("/usr/share/doc/ansilove", ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() != ".ans" && it->path().extension() != ".ANS") continue;
      std::ifstream f(it->path(), std::ios::binary);
      all.append(std::istreambuf_iterator<char>(f), {});
    }
    return all;
  }();
  return corpus;
}

void InitScreenAndDriver() {
  screen::InitVideo();
  screen::InitWindows(0x07, true);
  screen::Ansi = screen::AnsiState{};
  serial::InitTicks();
  serial::SerialInit(8192, 1024, 0, 0, 0);
}

// Terminal mode's loop: everything that arrives goes to AnsiOut.
size_t ShowUntil(size_t bytes) {
  size_t shown = 0;
  uint8_t c;
  while (shown < bytes) {
    if (serial::ReceiveChar(c)) {
      screen::AnsiOut(c);
      ++shown;
    } else {
      pc::Yield();
    }
  }
  return shown;
}

// The corpus once through (or nothing, to measure the set-up alone: the
// art is read and counted all the same, so that what is subtracted is all
// but its way to the screen).
size_t CorpusOnce(bool empty = false) {
  sim::Pc sim;
  auto line = std::make_shared<sim::TestLine::State>();
  sim.SetLineFactory([line](int) { return std::make_unique<sim::TestLine>(line); });
  InitScreenAndDriver();
  serial::OpenPort(1, 57600, 'N', 8, 1);
  // XON and XOFF never reach the screen: leave them out of the count.
  size_t count = 0;
  for (char c : Corpus()) count += c != char(serial::kXon) && c != char(serial::kXoff);
  benchmark::DoNotOptimize(count);
  if (empty) return 0;
  line->incoming.assign(Corpus().begin(), Corpus().end());
  return ShowUntil(count);
}

// ---- The Linux platform over a loopback TCP peer ---------------------------------

// One connection on 127.0.0.1; the peer runs in a thread.
class LoopbackPeer {
 public:
  LoopbackPeer() : listener_(bench::ListenOnLoopback(1, port_)) {}
  ~LoopbackPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  std::string Address() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
  template <typename Body>
  void Run(Body body) {
    thread_ = std::thread([this, body] {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      body(fd, stop_);
      ::close(fd);
    });
  }

 private:
  uint16_t port_ = 0;
  int listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

std::shared_ptr<void> StartLinuxMachine(const std::string& portName);

namespace {

// A headless Linux platform with its machine and UARTs; COM1 is portName.
struct LinuxPc {
  std::shared_ptr<void> host;
  explicit LinuxPc(const std::string& portName) : host(StartLinuxMachine(portName)) {
    if (host) InitScreenAndDriver();
  }
  ~LinuxPc() {
    if (host) serial::ClosePort(true);
  }
};

// This thread's CPU time (the peer runs in another), as the scheduler counts
// it: precise even for a thread that runs a few microseconds at a time.
double CpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The line's pace sets the time such a run takes, so what counts is the CPU
// spent per MiB shown: the corpus three times, each timed on its own.
void BM_AnsiArtOverTcp(benchmark::State& state) {
  if (Corpus().empty()) {
    state.SkipWithError("no ANSI art found (apt-get install ansilove)");
    std::fprintf(stderr, "no ANSI art found (apt-get install ansilove): skipped\n");
    return;
  }
  std::string art;
  for (char c : Corpus())
    if (c != char(serial::kXon) && c != char(serial::kXoff)) art += c;
  constexpr int kRounds = 3;
  LoopbackPeer peer;
  peer.Run([&](int fd, std::atomic<bool>&) {
    for (int i = 0; i < kRounds; ++i) (void)!::send(fd, art.data(), art.size(), MSG_NOSIGNAL);
  });
  LinuxPc linux(peer.Address());
  if (!linux.host || !serial::OpenPort(1, 57600, 'N', 8, 1)) {
    state.SkipWithError("cannot open the loopback line");
    std::fprintf(stderr, "cannot open the loopback line: skipped\n");
    return;
  }
  std::vector<double> msPerMiB;
  for (auto _ : state) {
    for (int i = 0; i < kRounds; ++i) {
      const double cpu0 = CpuSeconds();
      const size_t shown = ShowUntil(art.size());
      msPerMiB.push_back((CpuSeconds() - cpu0) * 1000 / (double(shown) / (1 << 20)));
    }
  }
  std::sort(msPerMiB.begin(), msPerMiB.end());
  std::fprintf(stderr, "%zu bytes of ANSI art, %d times: %.0f ms CPU per MiB, median (goal at most 400 ms)\n",
               art.size(), kRounds, msPerMiB[kRounds / 2]);
}
BENCHMARK(BM_AnsiArtOverTcp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The peer sends a counting sequence as fast as a 57600 bit/s line carries
// it and honours XON/XOFF; the program stops reading for a while (a menu),
// then reads all it has.
void BM_FloodHonouringXonXoff(benchmark::State& state) {
  constexpr int kBytesPerSecond = 5500;
  uint64_t sent = 0;
  LoopbackPeer peer;
  peer.Run([&](int fd, std::atomic<bool>& stop) {
    bool held = false;
    double allowance = 0;  // bytes the line can carry now; a held line saves none up
    auto last = Clock::now();
    while (!stop) {
      char in[64];
      for (ssize_t n; (n = ::recv(fd, in, sizeof in, MSG_DONTWAIT)) > 0;)
        for (ssize_t i = 0; i < n; ++i)
          if (in[i] == char(serial::kXoff)) held = true;
          else if (in[i] == char(serial::kXon)) held = false;
      const auto now = Clock::now();
      const double more = std::chrono::duration<double>(now - last).count() * kBytesPerSecond;
      allowance = held ? 0 : std::min(allowance + more, 4.0);
      last = now;
      if (allowance >= 1) {
        const char b = char('0' + sent % 64);  // never XON or XOFF
        if (::send(fd, &b, 1, MSG_NOSIGNAL) == 1) {
          ++sent;
          allowance -= 1;
        }
      } else {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 1);
      }
    }
  });
  LinuxPc linux(peer.Address());
  if (!linux.host || !serial::OpenPort(1, 57600, 'N', 8, 1)) {
    state.SkipWithError("cannot open the loopback line");
    return;
  }
  uint64_t received = 0, lost = 0;
  for (auto _ : state) {
    const auto menuEnds = Clock::now() + std::chrono::milliseconds(1500);
    while (Clock::now() < menuEnds) pc::Yield();  // not reading
    const auto readingEnds = Clock::now() + std::chrono::milliseconds(1000);
    uint8_t c;
    while (Clock::now() < readingEnds) {
      if (!serial::ReceiveChar(c)) {
        pc::Yield();
        continue;
      }
      while (c != uint8_t('0' + received % 64) && lost < 1'000'000) {  // a gap: the bytes skipped
        ++lost;
        ++received;
      }
      ++received;
    }
  }
  std::fprintf(stderr, "a peer flooding at 57600 bit/s while the program reads nothing for 1.5 s, 3 times: "
               "%llu bytes received, %llu lost (goal 0 lost)\n",
               (unsigned long long)received, (unsigned long long)lost);
}
BENCHMARK(BM_FloodHonouringXonXoff)->Unit(benchmark::kMillisecond)->Iterations(3);

// A WaitFor of 30 seconds on a silent line.
void BM_IdleWaitFor30Seconds(benchmark::State& state) {
  LoopbackPeer peer;
  peer.Run([](int, std::atomic<bool>& stop) {
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  LinuxPc linux(peer.Address());
  if (!linux.host || !serial::OpenPort(1, 2400, 'N', 8, 1)) {
    state.SkipWithError("cannot open the loopback line");
    return;
  }
  const std::string targets[] = {"CONNECT"};
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(serial::WaitFor(targets, 1, 30, false, true));
    wall += std::chrono::duration<double>(Clock::now() - t0).count();
    cpu += CpuSeconds() - cpu0;
  }
  std::fprintf(stderr, "a WaitFor of 30 s on a silent line: %.4f %% of a core\n", 100.0 * cpu / wall);
}
BENCHMARK(BM_IdleWaitFor30Seconds)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--once") == 0) {
    const size_t bytes = CorpusOnce(argc > 2 && std::strcmp(argv[2], "--empty") == 0);
    std::printf("bytes %zu\n", bytes);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
