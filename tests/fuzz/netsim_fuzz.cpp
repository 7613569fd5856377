// Random bytes, DTR, BREAK, line formats and time into the simulated
// world's parsers: the modem's Hayes and Racal-Vadic command modes, Telenet's
// prompts and command level, the outdial modem and the BBS login. The first
// byte picks how far a scripted caller gets first, so that every parser is
// reached.
#include <cstdint>
#include <cstring>
#include <memory>

#include "netsim/world.h"

namespace {

struct Piece {
  const char* bytes;
  uint32_t ms;  // wait after sending
};

// The way from a fresh line to a BBS's login prompt.
constexpr Piece kScript[] = {
    {"ATDT555-1212\r", 4000},          {"\r", 1500},   {"D1\r", 500},
    {"C D/CAPAL/12,your id\r", 500},   {"enter it here\r", 3000},
    {"\x05\r", 500},                   {"D5550142\r", 8000},
};

class Run {
 public:
  Run() : world_(netsim::DefaultScenario()), line_(world_.NewLine()), other_(world_.NewLine()) {}

  void Script(size_t pieces) {
    for (size_t i = 0; i < pieces && i < std::size(kScript); ++i) {
      Send(line_.get(), reinterpret_cast<const uint8_t*>(kScript[i].bytes), std::strlen(kScript[i].bytes));
      Wait(kScript[i].ms * 1000ull);
    }
  }

  // Bytes F8..FF followed by an argument are operations; the rest is data.
  void Operations(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      if (data[i] < 0xF8 || i + 1 == size) {
        Send(line_.get(), &data[i], 1);
        Wait(2000);
        continue;
      }
      const uint8_t arg = data[++i];
      switch (data[i - 1]) {
        case 0xF8: line_->SetDtr(arg & 1); break;
        case 0xF9: line_->SetBreak(arg & 1); break;
        case 0xFA: Wait(uint64_t(arg) * 100'000); break;
        case 0xFB: line_->Configure({arg & 1 ? 2400u : 1200u, uint8_t(arg & 2 ? 7 : 8), arg & 4 ? 'E' : 'N', uint8_t(arg & 8 ? 2 : 1)}); break;
        case 0xFC: Send(other_.get(), &arg, 1); break;  // a second caller shares the world
        case 0xFD: other_->SetDtr(arg & 1); break;
        case 0xFE: Drain(); break;
        default: Send(line_.get(), &arg, 1); break;  // a data byte of F8..FF
      }
    }
  }

  // Lets the world run on for a while of its own time.
  void Finish() {
    const uint64_t end = now_ + 120'000'000;
    for (int steps = 0; steps < 20000; ++steps) {
      const uint64_t next = world_.NextEventMicros();
      if (next == UINT64_MAX || next > end) break;
      now_ = std::max(now_, next);
      world_.Advance(now_);
      Drain();
    }
  }

 private:
  void Send(netsim::Line* line, const uint8_t* bytes, size_t n) {
    world_.Advance(now_);
    line->Receive(bytes, n);
  }
  void Wait(uint64_t micros) {
    now_ += micros;
    world_.Advance(now_);
    Drain();
  }
  void Drain() {
    uint8_t buffer[256];
    while (line_->Read(buffer, sizeof buffer) > 0) {}
    while (other_->Read(buffer, sizeof buffer) > 0) {}
  }

  netsim::World world_;
  std::unique_ptr<netsim::Line> line_, other_;
  uint64_t now_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Run run;
  run.Script(data[0] % (std::size(kScript) + 1));
  run.Operations(data + 1, size - 1);
  run.Finish();
  return 0;
}
