// Terminal mode on the simulated PC: ANSI art through the line, the UART, the
// driver, terminal mode's loop and AnsiOut into video memory.
//
//   terminal_bench                  Google Benchmark: the art from Debian's
//                                   ansilove examples through terminal mode
//   terminal_bench --screen FILE    FILE through terminal mode at 38400 bit/s
//                                   8N1; prints the final screen, 25 rows of
//                                   UTF-8 text, then 25 rows of attributes in
//                                   hexadecimal (the reference that
//                                   terminal_bench.py holds the real
//                                   terminal's pane against)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "codec/cp437.h"
#include "config/color_config.h"
#include "config/user_config.h"
#include "platform/sim/sim.h"
#include "screen/ansi.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/driver.h"
#include "serial/keys.h"
#include "serial/ticks.h"
#include "terminal/terminal.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBaud = 38400;
constexpr uint64_t kCharMicros = 10'000'000 / kBaud;  // 8N1: ten bits a character

std::string ReadAll(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

const std::string& Corpus() {
  static const std::string corpus = [] {
    std::string all;
    std::error_code ec;
    for (fs::recursive_directory_iterator it("/usr/share/doc/ansilove", ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".ans") all += ReadAll(it->path());
    return all;
  }();
  return corpus;
}

// Terminal mode with bytes waiting on COM1; F10 leaves it once they have had
// time to arrive, after show has seen the screen.
void RunTerminal(const std::string& bytes, const std::function<void(sim::Pc&)>& show) {
  sim::Pc sim;
  auto line = std::make_shared<sim::TestLine::State>();
  line->carrier = true;
  sim.SetLineFactory([line](int) { return std::make_unique<sim::TestLine>(line); });
  config::SetUserDefaults();
  config::Cfg.Baud = int32_t(kBaud);
  config::Cfg.DataStopParity = "8N1";
  screen::InitVideo();
  screen::InitWindows(0x07, true);
  screen::Ansi = screen::AnsiState{};
  serial::InitTicks();
  serial::SerialInit(8192, 1024, 0, 0, 0);
  serial::OpenPort(1, kBaud, 'N', 8, 1);
  line->incoming.assign(bytes.begin(), bytes.end());
  sim.Pause(uint32_t(bytes.size() * kCharMicros / 1000 + 1000));
  sim.Check([&sim, &show] { show(sim); });
  sim.Key(serial::kKeyF10);
  sim.Run([] { terminal::Terminal(); });
}

void PrintScreen(sim::Pc& sim) {
  for (int r = 1; r <= sim.Rows(); ++r) {
    std::string text;
    for (int c = 1; c <= sim.Cols(); ++c) codec::AppendUtf8(text, codec::kCp437[sim.Char(r, c)]);
    std::printf("%s\n", text.c_str());
  }
  for (int r = 1; r <= sim.Rows(); ++r) {
    for (int c = 1; c <= sim.Cols(); ++c) std::printf("%02X", sim.Attr(r, c));
    std::printf("\n");
  }
}

void BM_AnsiArtThroughTerminalMode(benchmark::State& state) {
  if (Corpus().empty()) {
    state.SkipWithError("no ANSI art found (apt-get install ansilove)");
    return;
  }
  int rows = 0;
  for (auto _ : state) RunTerminal(Corpus(), [&rows](sim::Pc& sim) { rows += sim.Rows(); });
  benchmark::DoNotOptimize(rows);
  state.SetBytesProcessed(int64_t(state.iterations() * Corpus().size()));
}
BENCHMARK(BM_AnsiArtThroughTerminalMode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--screen") == 0) {
    const std::string bytes = ReadAll(argv[2]);
    RunTerminal(bytes, PrintScreen);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
