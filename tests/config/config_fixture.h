// The configuration editors on the simulated PC: a screen program's start
// with the colour defaults in force, the record back at its defaults, and
// keys for the editors' item prompts.
#pragma once

#include <string>

#include "serial/keys.h"
#include "../forms/form_fixture.h"
#include "config/color_config.h"
#include "config/user_config.h"

namespace config_test {

class ConfigTest : public form_test::FormTest {
 protected:
  void Start(uint8_t videoMode = 3, uint64_t stallMs = 10'000) override {
    FormTest::Start(videoMode, stallMs);
    config::SetColorDefaults();
    config::SetUserDefaults();
    config::RestartSerialAfterEdit = false;
  }

  // An item number at an editor's prompt.
  void Choose(int item) {
    sim().Type(std::to_string(item));
    sim().Key(serial::kKeyEnter);
  }
  void Esc() { sim().Key(serial::kKeyEsc); }

  // Did alarm tune 1 (the rising sweeps from 700 to 900 Hz) sound?
  bool ErrorAlarmSounded() const {
    bool low = false, high = false;
    for (const sim::Tone& t : sim_->Tones()) {
      low |= t.hz == 700;
      high |= t.hz == 900;
    }
    return low && high;
  }
};

}  // namespace config_test
