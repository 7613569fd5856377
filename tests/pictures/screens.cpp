// Runs the programs' screens on the simulated PC and writes each screen's
// video memory as a text-mode dump: 4000 bytes, character and attribute per
// cell, 80 columns by 25 rows (an ansilove ".bin" file). scripts/pictures
// turns them into PNG pictures.
//
//   zolt_screens FOLDER
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "demo_files.h"
#include "directory/dirfile.h"
#include "dirtool/zolttool.h"
#include "netsim/scenario.h"
#include "scriptgen/generator.h"
#include "shell/program.h"
#include "support/zolt206_harness.h"

namespace {

constexpr int kRows = 25, kCols = 80;

std::string Dump(const sim::Pc& pc) {
  std::string cells;
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col) {
      cells += char(pc.Char(row, col));
      cells += char(pc.Attr(row, col));
    }
  return cells;
}

bool Save(const std::string& folder, const std::string& name, const sim::Pc& pc) {
  std::ofstream out(folder + "/" + name + ".bin", std::ios::binary | std::ios::trunc);
  out << Dump(pc);
  return bool(out);
}

// ZOLT206 in the demo folder's files, on the keys given, until it waits.
bool Zolt206Screen(const std::string& folder, const std::string& name, std::initializer_list<uint16_t> keys) {
  test_support::Zolt206Harness h;
  test_support::BootOptions o;
  o.world = netsim::DefaultScenario();
  h.Boot(o);
  for (const auto& [file, bytes] : demo::DemoFiles(netsim::DefaultScenario())) h.pc().WriteFile(file, bytes);
  h.pc().Keys(keys);
  try {
    h.pc().Run(shell::Zolt206Main);
    std::fprintf(stderr, "zolt_screens: %s: the program ended\n", name.c_str());
    return false;
  } catch (const sim::Stalled&) {
    return Save(folder, name, h.pc());
  }
}

// One step of an evening: once its text is on the screen, the screen is
// saved as the picture (when the step names one) and the keys are typed.
struct Step {
  const char* text;
  std::vector<uint16_t> keys;
  const char* picture = nullptr;
};

// Virtual time a step may wait for its text.
constexpr uint64_t kStepMicros = 300'000'000;

using Files = std::map<std::string, std::string>;

// The demo folder's files and Quiet Harbor's own login script.
Files EveningFiles() {
  Files files = demo::DemoFiles(netsim::DefaultScenario());
  files["QUIET.ASP"] = "; Quiet Harbor BBS login\r\n";
  return files;
}

// The same with only Always Busy BBS tagged in Palo Alto's directory: the
// BBS Dialer dials it again and again.
Files BusyEveningFiles() {
  Files files = EveningFiles();
  std::string& boards = files["CAPAL-1.206"];
  for (size_t at = directory::kRecordSize; at + directory::kRecordSize <= boards.size(); at += directory::kRecordSize)
    if (boards.compare(at + directory::kNumberAt + 1, 8, "555-0142") == 0) boards[at + directory::kTaggedAt] = 0;
  return files;
}

// The keys from the main menu to the BBS Dialer dialing Palo Alto's tagged
// boards: the terminal's F2 dials Telenet at 1200 bit/s, F10 goes back, the
// City Dialer reaches CAPAL.
std::vector<Step> ToPaloAltosBoards() {
  return {
      {"ZOLT206 Main Menu", {'T', 0x013C}},
      {"(2)400 baud", {'1'}},
      {"@", {0x0144}},
      {"ZOLT206 Main Menu", {'C'}},
      {"Palo Alto", {0x0D}},
      {"BBS Dialer, City Code: CAPAL", {0x0D}},
  };
}

std::vector<Step> Then(std::vector<Step> steps, const Step& last) {
  steps.push_back(last);
  return steps;
}

// ZOLT206 on the simulated world in the files given, through the steps: a
// check at every pause of the program looks for the next step's text, so a
// picture shows the screen of the moment it names.
bool Zolt206Evening(const std::string& folder, const Files& files, const std::vector<Step>& steps) {
  test_support::Zolt206Harness h;
  test_support::BootOptions o;
  o.world = netsim::DefaultScenario();
  h.Boot(o);
  for (const auto& [file, bytes] : files) h.pc().WriteFile(file, bytes);
  size_t next = 0;
  uint64_t since = 0;
  bool saved = true;
  std::function<void()> look = [&] {
    if (next == steps.size()) return;
    if (h.pc().Micros() - since > kStepMicros) throw sim::Stalled{h.pc().Micros()};
    const Step& step = steps[next];
    if (h.ScreenShows(step.text)) {
      if (step.picture) saved = Save(folder, step.picture, h.pc()) && saved;
      for (uint16_t key : step.keys) h.pc().Key(key);
      since = h.pc().Micros();
      ++next;
    }
    h.pc().Check(look);
  };
  h.pc().Check(look);
  try {
    h.pc().Run(shell::Zolt206Main);
  } catch (const sim::Stalled&) {
  }
  if (next < steps.size()) {
    std::fprintf(stderr, "zolt_screens: no \"%s\" on the screen:\n%s", steps[next].text, h.ScreenDump().c_str());
    return false;
  }
  return saved;
}

// A companion program's screen after the keys given.
bool CompanionScreen(const std::string& folder, const std::string& name, void (*main)(),
                     std::initializer_list<uint16_t> keys) {
  sim::Options o;
  o.stallLimitMicros = 2'000'000;
  sim::Pc pc(o);
  pc.WriteFile("ZOLT206.CFG", test_support::CfgFile(test_support::DefaultUserConfig()));
  pc.Keys(keys);
  try {
    pc.Run(main);
    return false;
  } catch (const sim::Stalled&) {
    return Save(folder, name, pc);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: zolt_screens FOLDER\n", stderr);
    return 2;
  }
  const std::string folder = argv[1];
  const bool ok = Zolt206Screen(folder, "main-menu", {}) &&
                  Zolt206Screen(folder, "user-config", {'U'}) &&
                  Zolt206Screen(folder, "bbs-dialer", {'B', 0x0150, 0x0D}) &&
                  CompanionScreen(folder, "zoltgen-menu", [] { scriptgen::ZoltGenMain(); }, {0x1B}) &&
                  CompanionScreen(folder, "zolttool-menu", [] { dirtool::ZoltToolMain(); }, {}) &&
                  Zolt206Evening(folder, BusyEveningFiles(),
                                 Then(ToPaloAltosBoards(), {"BUSY", {}, "busy-signal"})) &&
                  Zolt206Evening(folder, EveningFiles(),
                                 Then(ToPaloAltosBoards(), {"What is your name?", {}, "terminal-banner"}));
  return ok ? 0 : 1;
}
