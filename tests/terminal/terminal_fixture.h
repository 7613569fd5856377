// ZOLT206 in terminal mode on the simulated PC: booted with the default
// configuration (COM1 at 1200 bit/s, 8N2), "T" chosen from the main menu,
// and COM1 a loopback line that also logs its modem-line, BREAK and format
// changes in order.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/sim.h"
#include "serial/keys.h"
#include "support/zolt206_harness.h"

namespace terminal::testing {

// A TestLine whose DTR, BREAK and line-format changes are logged as "DTR 0",
// "BREAK 1", "8N1 1200", ... in the order they happen.
class LoggingLine : public sim::TestLine {
 public:
  LoggingLine(std::shared_ptr<State> state, std::shared_ptr<std::vector<std::string>> log)
      : TestLine(std::move(state)), log_(std::move(log)) {}
  void Configure(const pc::LineSettings& s) override;
  void SetDtr(bool on) override;
  void SetBreak(bool on) override;

 private:
  std::shared_ptr<std::vector<std::string>> log_;
};

class TerminalTest : public test_support::Zolt206Test {
 protected:
  // Boots with the options given (COMSPEC set when comspec is not empty).
  void BootWithLine(std::vector<std::string> args = {}, std::string comspec = "C:\\COMMAND.COM");
  // BootWithLine, then "T" from the main menu.
  void BootIntoTerminal(std::vector<std::string> args = {}, std::string comspec = "C:\\COMMAND.COM");
  // Bytes the far end sends once the program is idle after the keys so far;
  // what comes next in the script waits until they have had time to arrive.
  void Arrive(std::string_view bytes);
  // What was sent since the last call, and the modem-line log since then.
  std::string TakeSent();
  std::vector<std::string> TakeEvents();

  // Idle this long with no key left, the program waits (raised for a test
  // whose program sleeps longer in one go).
  uint64_t stallLimitMicros_ = test_support::HarnessPcOptions().stallLimitMicros;
  std::shared_ptr<sim::TestLine::State> line_ = std::make_shared<sim::TestLine::State>();
  std::shared_ptr<std::vector<std::string>> events_ = std::make_shared<std::vector<std::string>>();

 private:
  size_t sentTaken_ = 0, eventsTaken_ = 0;
};

inline constexpr uint16_t kF1 = serial::kKeyF1, kF2 = serial::kKeyF2, kF3 = serial::kKeyF3, kF4 = serial::kKeyF4,
                          kF5 = serial::kKeyF5, kF6 = serial::kKeyF6, kF7 = serial::kKeyF7,
                          kF8 = serial::kKeyF8, kF9 = serial::kKeyF9, kF10 = serial::kKeyF10;

}  // namespace terminal::testing
