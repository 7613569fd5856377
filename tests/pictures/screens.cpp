// Runs the programs' screens on the simulated PC and writes each screen's
// video memory as a text-mode dump: 4000 bytes, character and attribute per
// cell, 80 columns by 25 rows (an ansilove ".bin" file). scripts/pictures
// turns them into PNG pictures.
//
//   zolt_screens FOLDER
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "demo_files.h"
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
                  CompanionScreen(folder, "zolttool-menu", [] { dirtool::ZoltToolMain(); }, {});
  return ok ? 0 : 1;
}
