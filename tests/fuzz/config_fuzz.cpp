// Random "ZOLT206.CFG" and "ZOLT206.CLR" contents: loading never faults (a
// short file goes through its message and the editor), the editor's
// normalisation always leaves a record within the format's rules, and both
// editors draw any record and save exactly what they hold.
//
// Input: byte 0 chooses short files (bit 0 the configuration, bit 1 the
// colours); the rest is the configuration file, and its last 20 bytes are
// also the colour file.
#include <algorithm>
#include <string>

#include "config/color_config.h"
#include "config/user_config.h"
#include "platform/pc.h"
#include "platform/sim/sim.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/keys.h"
#include "shell/flags.h"
#include "../support/boot.h"
#include "fuzz_support.h"

namespace {

using fuzz_support::Require;

sim::Pc& Machine() {
  static sim::Pc sim;
  static bool started = false;
  if (!started) {
    test_support::StartScreenProgram();
    started = true;
  }
  return sim;
}

// Drops keys the program did not need.
void DrainKeys() {
  while (pc::KeyPressed()) serial::GetKey();
}

bool Trimmed(const std::string& s) { return s.empty() || (s.front() != ' ' && s.back() != ' '); }

void CheckNormalised(const config::UserConfig& c) {
  const int32_t bauds[] = {300, 1200, 2400, 4800, 9600, 19200, 38400};
  Require(std::find(std::begin(bauds), std::end(bauds), c.Baud) != std::end(bauds));
  const std::string& dsp = c.DataStopParity;
  Require(dsp.size() == 3);
  Require((dsp[0] == '7' || dsp[0] == '8') && (dsp[1] == 'E' || dsp[1] == 'N') &&
          (dsp[2] == '1' || dsp[2] == '2'));
  Require(!c.SupportDir.empty() && c.SupportDir.back() == '\\' && c.SupportDir.size() <= 80);
  for (const std::string* s : {&c.Predial, &c.Local1200, &c.Local2400, &c.UserId, &c.Password})
    Require(Trimmed(*s));
  const auto bytes = config::EncodeUserConfig(c);
  Require(config::EncodeUserConfig(config::DecodeUserConfig(bytes.data())) == bytes);
}

std::string AtLeast(std::string s, size_t n) {
  if (s.size() < n) s.resize(n, '\0');
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  sim::Pc& sim = Machine();
  const bool shortCfg = data[0] & 1, shortClr = data[0] & 2;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string tail = rest.substr(rest.size() > 20 ? rest.size() - 20 : 0);
  sim.WriteFile("ZOLT206.CFG", shortCfg ? rest.substr(0, rest.size() % 241) : AtLeast(rest, 241));
  sim.WriteFile("ZOLT206.CLR", shortClr ? tail.substr(0, tail.size() % 20) : AtLeast(tail, 20));
  config::SetColorDefaults();

  // A short file: its message, then its editor on the defaults.
  if (shortCfg) sim.Keys({'x', serial::kKeyEsc});
  config::LoadUserConfig(false);
  DrainKeys();
  if (shortClr) sim.Keys({'x', serial::kKeyEsc});
  config::LoadColorConfig();
  DrainKeys();

  sim.Key('x');  // closes the message of a missing support folder
  if (!config::NormaliseUserConfig(config::Cfg)) config::Cfg.SupportDir = ".\\";
  DrainKeys();
  CheckNormalised(config::Cfg);

  sim.Key(serial::kKeyEsc);
  config::EditUserConfig();
  const auto cfg = config::EncodeUserConfig(config::Cfg);
  Require(sim.ReadFile("ZOLT206.CFG") == std::string(cfg.begin(), cfg.end()));
  sim.Key(serial::kKeyEsc);
  config::EditColorConfig();
  const auto clr = config::EncodeColorConfig(config::Colors);
  Require(sim.ReadFile("ZOLT206.CLR") == std::string(clr.begin(), clr.end()));
  Require(screen::Windows.Count == 0);
  sim.ClearTones();  // the alarms of a long run would add up
  return 0;
}
