// A screen program's start on the simulated PC, for the field routines and
// the editors built on them: the screen read back, beeps counted, and a run
// that stops where the program waits for a key the script does not have.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/sim/sim.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "shell/flags.h"
#include "../support/boot.h"

namespace form_test {

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }

  // stallMs: virtual time without keys after which a wait for a key counts
  // as the end of the script.
  virtual void Start(uint8_t videoMode = 3, uint64_t stallMs = 10'000) {
    sim_.reset();
    sim::Options options;
    options.videoMode = videoMode;
    options.stallLimitMicros = stallMs * 1000;
    sim_ = std::make_unique<sim::Pc>(options);
    test_support::StartScreenProgram();
  }

  sim::Pc& sim() { return *sim_; }

  // Runs body; true when it stopped waiting for a key that never came. The
  // stopped run cannot go on: look at the screen, then Start() again.
  bool StallsIn(const std::function<void()>& body) {
    try {
      body();
    } catch (const sim::Stalled&) {
      return true;
    }
    return false;
  }

  int Beeps() const {
    int n = 0;
    for (const sim::Tone& t : sim_->Tones()) n += t.hz == 220;
    return n;
  }

  // Text of a row from col, count characters.
  std::string At(int row, int col, int count) const {
    return sim_->Row(row).substr(size_t(col - 1), size_t(count));
  }

  std::unique_ptr<sim::Pc> sim_;
};

}  // namespace form_test
