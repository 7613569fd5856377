// Shared helpers of the screen toolkit tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace screen_test {

// Every cell of the displayed page: character, attribute, row by row.
inline std::vector<uint8_t> Cells(const sim::Pc& sim, int rows = 25, int cols = 80) {
  std::vector<uint8_t> out;
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c) {
      out.push_back(sim.Char(r, c));
      out.push_back(sim.Attr(r, c));
    }
  return out;
}

// A screen program's start: video detection, the window stack over a
// patterned screen, windows with the cursor off, the error box installed.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }

  void Start(sim::Options options = {}) {
    sim_.reset();  // one simulated PC at a time
    sim_ = std::make_unique<sim::Pc>(options);
    screen::InitVideo();
    for (int r = 1; r <= 25; ++r)
      screen::FillBlock(r, 1, 1, 80, 0x07 + r % 8, uint8_t('a' + r % 26));
    screen::InitWindows(0x07, false);
    screen::GotoRC(3, 4);
    screen::SetWindowDefaults(screen::kWinCursorOff);
    screen::InstallWindowErrorReporter();
    screen::SetFatalExit(nullptr);
  }

  sim::Pc& sim() { return *sim_; }

  std::unique_ptr<sim::Pc> sim_;
};

}  // namespace screen_test
