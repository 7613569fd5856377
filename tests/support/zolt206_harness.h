// ZOLT206 on the simulated PC, for scenario tests.
//
//   class Browser : public test_support::Zolt206Test {};
//
//   TEST_F(Browser, OpensOnTheCityList) {
//     test_support::BootOptions o;     // default ZOLT206.CFG and .CLR, COM1 a TestLine
//     o.pc.args = {"-d"};              // o.pc: video mode, date, time of day, stall limit
//     Boot(o);
//     line().carrier = true;           // the TestLine's state (sent, incoming, DTR, ...)
//     pc().Keys({'C'});                // keys, Type("text"), Pause(ms) as on sim::Pc
//     pc().Check([&] { ExpectScreen(1, 1, {"..."}); });  // a look half-way, once idle
//     RunUntilWaiting();               // the program now waits for a key no one types
//     ExpectScreen(8, 24, {"╔══ City", "║ CAPAL"});
//     ExpectAttrs(9, 26, {"tttt..bb"}, {{'t', 0x1F}, {'b', 0x0C}});
//   }
//
// Boot starts a fresh simulated PC; the program runs once per boot, on the
// keys scripted before the run (a test that needs several runs boots again).
// A run fails the test when a check of its script never ran.
// Config files: o.cfg and o.clr hold the bytes of ZOLT206.CFG and
// ZOLT206.CLR (CfgFile(record), ClrFile(record), any raw bytes, or nullopt
// for no file). The line: a sim::TestLine on port o.com, or, with o.world
// set (DefaultScenario() or a parsed one), every port the program opens is a
// telephone line of that netsim world (world()); with o.lines set, the
// test's own factory makes the line devices. A check can also feed the line
// half-way: pc().Check([&] { line().incoming.push_back('@'); }).
//
// The DOS shell: o.env is the environment (COMSPEC); pc().OnExec(hook) plays
// the programs pc::Exec runs and pc().ExecCalls() lists them. Inside the hook
// pc().ChildRuns(ms) lets the line move (bytes reach the serial driver) while
// the child runs, and the hook may write on the screen as the child would:
//   pc().OnExec([&](const sim::ExecCall&) {
//     line().incoming.push_back('x');
//     pc().ChildRuns(1000);
//     return 0;                       // the child's exit code, or -1: cannot run
//   });
//
// "Waiting" means: no scripted key left and the program idle for
// o.pc.stallLimitMicros of virtual time (2 s here); raise it for a scenario
// whose line is slow to answer.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config/color_config.h"
#include "config/user_config.h"
#include "netsim/scenario.h"
#include "netsim/world.h"
#include "platform/sim/sim.h"
#include "support/screen_expect.h"

namespace test_support {

// The user configuration a fresh installation gets.
config::UserConfig DefaultUserConfig();
// The bytes of ZOLT206.CFG and ZOLT206.CLR holding these records.
std::string CfgFile(const config::UserConfig& cfg);
std::string ClrFile(const config::ColorConfig& colors);

// sim::Options with the harness's stall limit of 2 s.
sim::Options HarnessPcOptions();

struct BootOptions {
  sim::Options pc = HarnessPcOptions();
  std::optional<std::string> cfg = CfgFile(DefaultUserConfig());
  std::optional<std::string> clr = ClrFile(config::ColorConfig{});
  std::optional<netsim::Scenario> world;  // none: a TestLine
  int com = 1;                            // the TestLine's port; the others have no device
  sim::LineFactory lines;                 // set: the test's own line devices instead
  std::map<std::string, std::string> env;
};

class Zolt206Harness {
 public:
  void Boot(BootOptions options = {});

  // Runs the program until it waits for a key; fails the test (and returns
  // false) when the program ended instead.
  bool RunUntilWaiting(Where at = Where::Here());
  // Runs the program to its end and returns the exit code; fails the test
  // (and returns -1) when it waits for a key instead.
  int RunToEnd(Where at = Where::Here());

  sim::Pc& pc() { return *pc_; }
  sim::TestLine::State& line();  // only without a world
  netsim::World& world();        // only with one

  void ExpectScreen(int row, int col, const Texts& rows,
                    Where at = Where::Here()) const;
  void ExpectAttrs(int row, int col, const Texts& map, const AttrLegend& legend,
                   Where at = Where::Here()) const;
  Texts ScreenText(int row, int col, int width, int height) const;
  // Whether the text (UTF-8 glyphs or CP437 bytes) is anywhere on the screen.
  bool ScreenShows(std::string_view text) const;
  // The whole screen in glyphs, for failure messages.
  std::string ScreenDump() const;

 private:
  // The exit code, or nothing when the program waits; fails for checks
  // that never ran.
  std::optional<int> Run(Where at);

  std::unique_ptr<sim::Pc> pc_;
  std::shared_ptr<sim::TestLine::State> line_;
  std::shared_ptr<netsim::World> world_;
};

// The harness as a gtest fixture.
class Zolt206Test : public ::testing::Test, public Zolt206Harness {};

}  // namespace test_support
