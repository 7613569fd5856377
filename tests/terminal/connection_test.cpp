// The main loop's way into terminal mode: a connection made from a browser
// leads there unless the program was started with "-D", which ends the
// program instead. Against the default world: F2 in terminal mode reaches
// Telenet's "@", and the Direct Connect Dialer dials its demonstration host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "directory/dirfile.h"
#include "netsim/scenario.h"
#include "serial/keys.h"
#include "support/zolt206_harness.h"

namespace terminal::testing {
namespace {

constexpr uint16_t kF2 = serial::kKeyF2, kF10 = serial::kKeyF10, kEnter = serial::kKeyEnter;
constexpr uint8_t kInterior = 0x0B;  // the default Interior colour, the terminal window's

std::string Bytes(const directory::Record& r) { return std::string(r.begin(), r.end()); }

class ConnectionTest : public test_support::Zolt206Test {
 protected:
  // Boots on the default world with "DC.LIS" holding the Telenet
  // demonstration host, queued.
  void BootOnTheWorld(std::vector<std::string> args) {
    test_support::BootOptions o;
    o.pc.args = std::move(args);
    o.pc.stallLimitMicros = 60'000'000;  // a dial's replies take seconds
    o.world = netsim::DefaultScenario();
    Boot(o);
    directory::DirEntry host = directory::NewDirEntry("8N1");
    host.Number = "31106";
    host.Name = "Telenet Demonstration Host";
    host.Tagged = 1;
    pc().WriteFile("DC.LIS", Bytes(directory::EncodeHeader(directory::MakeHeader(directory::kSortByNumber))) +
                                 Bytes(directory::EncodeEntry(host)));
  }

  // Terminal mode, F2 and the 1200 bit/s number: the dial answers Telenet's
  // terminal prompt, and F10 leaves once its "@" has come. The prompt came
  // during the wake-up's pause, so the identifier follows the wake-up's "D"
  // at once and Telenet takes it at its next prompt.
  void ReachTelenetFromTheTerminal() {
    pc().Keys({'T', kF2, '1'});
    pc().Pause(60'000);
    pc().Check([this] {
      EXPECT_TRUE(ScreenShows("TERMINAL=DD1")) << ScreenDump();
      ExpectScreen(pc().CursorRow(), 1, {"@"});
    });
    pc().Key(kF10);
  }

  // The Direct Connect Dialer dials its queue; the dialer reads keys while
  // it runs, so what comes next waits.
  void DialTheHost() {
    pc().Keys({'D', kEnter});
    pc().Pause(30'000);
  }

  bool MenuShown() const { return ScreenShows("\x10ZOLT206 Main Menu\x11"); }
};

TEST_F(ConnectionTest, AConnectionMadeFromABrowserLeadsIntoTerminalMode) {
  BootOnTheWorld({});
  ReachTelenetFromTheTerminal();
  DialTheHost();
  pc().Check([this] {
    EXPECT_FALSE(MenuShown()) << ScreenDump();
    ExpectAttrs(1, 1, {std::string(80, 'i')}, {{'i', kInterior}});
    EXPECT_TRUE(pc().CursorVisible()) << "terminal mode shows the cursor";
  });
  pc().Key(kF10);
  RunUntilWaiting();
  EXPECT_TRUE(MenuShown()) << ScreenDump();
}

TEST_F(ConnectionTest, StartedWithDashDTheConnectionEndsTheProgramInstead) {
  BootOnTheWorld({"-D"});
  ReachTelenetFromTheTerminal();
  DialTheHost();
  EXPECT_EQ(RunToEnd(), 0) << ScreenDump();
}

}  // namespace
}  // namespace terminal::testing
