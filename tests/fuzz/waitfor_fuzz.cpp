// WaitFor on any targets and any line: the result is one of its answers, and
// a target reported as arrived did arrive (in upper case, NULs dropped). The
// input is the targets, one per line, then a 0 byte, then the line's bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/sim/sim.h"
#include "screen/ansi.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/driver.h"
#include "serial/reply.h"
#include "serial/ticks.h"

namespace {

std::shared_ptr<sim::TestLine::State> g_line = std::make_shared<sim::TestLine::State>();

sim::Pc& Start() {
  static sim::Pc pc([] {
    sim::Options o;
    o.stallLimitMicros = UINT64_MAX;  // thousands of waits add up
    return o;
  }());
  static const bool started = [] {
    pc.SetLineFactory([](int) { return std::make_unique<sim::TestLine>(g_line); });
    screen::InitVideo();
    screen::InitWindows(0x07, true);
    serial::InitTicks();
    serial::SerialInit(8192, 1024, 0, 0, 0);
    return serial::OpenPort(1, 57600, 'N', 8, 1);
  }();
  if (!started) std::abort();
  return pc;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

// Nothing of this input may reach the next: what the line still holds is
// dropped, and what is on its way is purged until the line is quiet, XON and
// XOFF (which the driver swallows) counting as traffic.
void Drain() {
  g_line->incoming.clear();
  serial::PurgeInput();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sim::Pc& pc = Start();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  if (split == std::string::npos) return 0;
  std::vector<std::string> targets;
  for (size_t at = 0; at <= split && targets.size() < 10;) {
    const size_t nl = std::min(input.find('\n', at), split);
    targets.push_back(input.substr(at, nl - at));
    at = nl + 1;
  }
  const std::string line = input.substr(split + 1);
  g_line->incoming.assign(line.begin(), line.end());
  serial::SevenBitMask = size % 2;
  const int16_t result = serial::WaitFor(targets.data(), int(targets.size()), 2, true, size % 3 == 0);
  if (result < -1 || result > int(targets.size())) std::abort();
  if (result > 0) {
    std::string seen;
    for (char c : line)  // what the driver keeps: no XON, XOFF or NUL
      if (c != 0 && c != char(serial::kXon) && c != char(serial::kXoff))
        seen += serial::SevenBitMask ? char(c & 0x7F) : c;
    if (Upper(seen).find(Upper(targets[result - 1])) == std::string::npos) {
      fprintf(stderr, "result %d count %zu line %zu\n", result, targets.size(), line.size());
      std::abort();
    }
  }
  Drain();
  pc.ClearTones();
  return 0;
}
