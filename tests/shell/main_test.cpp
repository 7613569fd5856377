// ZOLT206 from start-up through the main menu to its exit, on the simulated
// PC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/color_config.h"
#include "config/user_config.h"
#include "forms/exits.h"
#include "platform/sim/sim.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/driver.h"
#include "serial/files.h"
#include "serial/keys.h"
#include "shell/flags.h"
#include "shell/program.h"
#include "support/zolt206_harness.h"

namespace {

// Runs the whole program from a booted PC to a waiting menu or an exit code, then calls the two
// exit procedures on their own. In the Zolt206 tests, Boot prepares the files, arguments and video
// mode, the queued keys form the script, and RunUntilWaiting or RunToEnd plays it. A run that
// should stay in the menu needs the former, one that chooses Exit the latter. The exit tests build
// their own PC and must do the start-up steps themselves.
constexpr uint16_t kEsc = serial::kKeyEsc;
constexpr uint16_t kUp = serial::kKeyUp;
constexpr uint16_t kDown = serial::kKeyDown;

// The menu window: row 8, column 24, 9 rows by 31 columns; items from row 9
// at column 26.
constexpr int kMenuRow = 8, kItemCol = 26;

class Zolt206 : public test_support::Zolt206Test {
 protected:
  void Boot(std::vector<std::string> args = {}, bool withConfigFiles = true, uint8_t mode = 3) {
    test_support::BootOptions o;
    o.pc.args = std::move(args);
    o.pc.videoMode = mode;
    // Clearing both options leaves the folder without configuration files, which makes the program
    // ask for them.
    if (!withConfigFiles) o.cfg = o.clr = std::nullopt;
    Zolt206Test::Boot(o);
  }

  // Items count from 1: item 1 is at row 8 + 1 = 9, just below the top border.
  uint8_t ItemAttr(int item) { return pc().Attr(kMenuRow + item, kItemCol); }

  bool MenuShown() { return ScreenShows("\x10ZOLT206 Main Menu\x11"); }
};

TEST_F(Zolt206, ShowsTheMainMenuAndMovesTheBarWithWrap) {
  Boot();
  // The bar goes 1, 2, 3, 2, 1 and then wraps to 7, so both directions and the wrap are covered by
  // one script.
  pc().Keys({kDown, kDown, kUp, kUp, kUp});
  RunUntilWaiting();
  ExpectScreen(kMenuRow, 24, {
      "┌─────►ZOLT206 Main Menu◄─────┐",
      "│    City Dialer              │",
      "│    BBS Dialer               │",
      "│    Direct Connect Dialer    │",
      "│    Terminal                 │",
      "│    User Configuration       │",
      "│   cOlor Configuration       │",
      "│    Exit                     │",
      "└─────────────────────────────┘",
  });
  // Up from the first item wrapped to Exit.
  ExpectAttrs(kMenuRow + 1, kItemCol, {
      "rrrrrrrrrrrrrrrrrrrrrrrrrrr",
      "rrrrrrrrrrrrrrrrrrrrrrrrrrr",
      "rrrrrrrrrrrrrrrrrrrrrrrrrrr",
      "rrrrrrrrrrrrrrrrrrrrrrrrrrr",
      "rrrrrrrrrrrrrrrrrrrrrrrrrrr",
      "rrrrrrrrrrrrrrrrrrrrrrrrrrr",
      "BBBBBBBBBBBBBBBBBBBBBBBBBBB",
  }, {{'r', 12}, {'B', 0x1F}});
  EXPECT_FALSE(pc().CursorVisible());
}

TEST_F(Zolt206, ExitEndsWithCodeZeroAndACyanClearedScreenWithCursor) {
  Boot();
  // Down leaves the bar on BBS Dialer, yet 'e' still ends the program: a letter chooses its item
  // wherever the bar is, in either case.
  pc().Keys({kDown, 'e'});
  EXPECT_EQ(RunToEnd(), 0);
  ExpectScreen(1, 1, test_support::Texts(25, std::string(80, ' ')));
  ExpectAttrs(1, 1, test_support::Texts(25, std::string(80, 'c')), {{'c', 3}});
  EXPECT_TRUE(pc().CursorVisible());
  EXPECT_TRUE(line().released);
  EXPECT_FALSE(line().releasedWithDtr);  // hung up
}

TEST_F(Zolt206, ExitAfterDashDKeepsTheLineUp) {
  Boot({"-d"});
  pc().Key('E');
  EXPECT_EQ(RunToEnd(), 0);
  EXPECT_TRUE(line().released);
  EXPECT_TRUE(line().releasedWithDtr);
}

TEST_F(Zolt206, EnterOnTheBarChoosesExit) {
  Boot();
  pc().Keys({kUp, serial::kKeyEnter});
  EXPECT_EQ(RunToEnd(), 0);
}

TEST_F(Zolt206, EveryItemButExitReturnsToTheMenu) {
  Boot();
  // The terminal is left with F10, the others with Esc. No closing key follows 'b', so that step
  // has to come back by itself before 'D' is read.
  pc().Keys({'C', kEsc, 'b', 'D', kEsc, 't', serial::kKeyF10, 'U', kEsc, 'o', kEsc});
  RunUntilWaiting();
  EXPECT_TRUE(MenuShown()) << ScreenDump();
  EXPECT_EQ(ItemAttr(1), 0x1F);  // a new menu, bar on its first item
  EXPECT_EQ(pc().ReadFile("ZOLT206.CFG").size(), config::kUserConfigSize);
}

TEST_F(Zolt206, EditingTheUserConfigurationRestartsThePort) {
  Boot();
  pc().Keys({'U'});
  // The first number selects the item, the second is its new value; Esc then leaves the editor.
  pc().Type("11\r2400\r");  // item 11, Baud
  pc().Keys({kEsc});
  RunUntilWaiting();
  ASSERT_TRUE(MenuShown()) << ScreenDump();
  EXPECT_EQ(line().settings.baud, 2400u);
  // Decoding the file anew shows that the value was saved, not just changed in memory. This
  // overwrites the global Cfg.
  config::Cfg = config::DecodeUserConfig(
      reinterpret_cast<const uint8_t*>(pc().ReadFile("ZOLT206.CFG").data()));
  EXPECT_EQ(config::Cfg.Baud, 2400);
}

TEST_F(Zolt206, AFreshFolderAsksForTheUserThenTheColourConfiguration) {
  Boot({}, false);
  RunUntilWaiting();
  EXPECT_TRUE(ScreenShows("User configuration file does not exist")) << ScreenDump();

  // The folder is set up afresh for each stage, and the script replays the earlier steps and goes
  // one further.
  Boot({}, false);
  // The space answers the notice and Esc leaves the user editor, which brings up the notice for
  // the colours.
  pc().Keys({' ', kEsc});
  RunUntilWaiting();
  EXPECT_TRUE(ScreenShows("Color configuration file does not exist")) << ScreenDump();

  Boot({}, false);
  pc().Keys({' ', kEsc, ' ', kEsc, 'E'});
  EXPECT_EQ(RunToEnd(), 0);
  EXPECT_EQ(pc().ReadFile("ZOLT206.CFG").size(), config::kUserConfigSize);
  EXPECT_EQ(pc().ReadFile("ZOLT206.CLR").size(), config::kColorConfigSize);
}

TEST_F(Zolt206, OptionIOpensTheUserEditorThoughTheFileExists) {
  // Boot supplies both configuration files by default, so only the option can bring up this
  // notice.
  Boot({"-i"});
  RunUntilWaiting();
  EXPECT_TRUE(ScreenShows("User configuration file does not exist")) << ScreenDump();
}

TEST_F(Zolt206, OptionsSetTheFlagsAndMDrawsTheMenuInMonochrome) {
  Boot({"-m", "-c", "-D", "unknown"});
  pc().Pause(100);
  pc().Key('x');  // "-C" runs the start-up check, whose question this key answers
  RunUntilWaiting();
  EXPECT_TRUE(shell::Monochrome);
  EXPECT_TRUE(shell::IgnoreCarrier);
  EXPECT_TRUE(shell::Returning);
  EXPECT_FALSE(shell::AutoDial);
  ASSERT_TRUE(MenuShown()) << ScreenDump();
  // In colour these two cells would be 1Fh and 12, as the menu test above expects.
  EXPECT_EQ(ItemAttr(1), 0x70);
  EXPECT_EQ(ItemAttr(2), 3);
  EXPECT_EQ(shell::ColorTable[14], 14);  // the colour table follows the BIOS only
  EXPECT_EQ(shell::FieldAttr, 0x1F);
}

TEST_F(Zolt206, AMonochromeDisplayGivesMonochromeColours) {
  Boot({}, true, 7);
  RunUntilWaiting();
  ASSERT_TRUE(MenuShown()) << ScreenDump();
  EXPECT_EQ(ItemAttr(1), 0x70);
  EXPECT_EQ(shell::ColorTable[12], 3);
  EXPECT_EQ(shell::FieldAttr, 0x70);
}

// ---- The two exits ------------------------------------------------------------

struct ExitCase {
  bool returning;
  bool wantDtr;
};
// GoogleTest finds this overload by the argument's type and uses it to describe the parameter in
// its output.
void PrintTo(const ExitCase& c, std::ostream* os) {
  *os << (c.returning ? "returning" : "not returning");
}

class Exits : public ::testing::TestWithParam<ExitCase> {};

TEST_P(Exits, ExitProgramGivesThePortBackHungUpUnlessReturning) {
  sim::Pc pc;
  auto line = std::make_shared<sim::TestLine::State>();
  // The test and the device share the state, so the DTR level can still be read after the exit has
  // released the device.
  pc.SetLineFactory([line](int com) -> std::unique_ptr<pc::LineDevice> {
    if (com != 1) return nullptr;
    return std::make_unique<sim::TestLine>(line);
  });
  screen::InitVideo();
  screen::InitWindows(0, false);
  serial::SerialInit(0, 0, 0, 0, 0);
  ASSERT_TRUE(serial::OpenPort(1, 2400, 'N', 8, 1));
  // DTR has to be up beforehand, or finding it down after the exit would prove nothing.
  ASSERT_TRUE(line->dtr);
  shell::Returning = GetParam().returning;
  // ExitProgram ends the simulated program; Run turns that into a return value, so the test goes
  // on.
  EXPECT_EQ(pc.Run(forms::ExitProgram), 0);
  EXPECT_FALSE(serial::PortIsOpen());
  EXPECT_EQ(line->dtr, GetParam().wantDtr);
  EXPECT_EQ(line->releasedWithDtr, GetParam().wantDtr);
  // The flag is global and would otherwise carry over into later tests.
  shell::Returning = false;
}

INSTANTIATE_TEST_SUITE_P(Zolt206, Exits,
                         ::testing::Values(ExitCase{false, false}, ExitCase{true, true}));

TEST(Zolt206Exits, ExitClosingConfigClosesTheConfigurationFileFirst) {
  sim::Pc pc;
  screen::InitVideo();
  screen::InitWindows(0, false);
  forms::SetConfigFileCloser(config::CloseCfgFile);  // as the start-up does
  // The file only has to exist so that it can be opened; its blanks are not decoded here.
  pc.WriteFile("ZOLT206.CFG", std::string(config::kUserConfigSize, ' '));
  ASSERT_EQ(serial::OpenFileChecked(config::CfgFile, serial::kOpenForReading, 1), 0);
  EXPECT_EQ(pc.Run(forms::ExitClosingConfig), 0);
  EXPECT_FALSE(config::CfgFile.IsOpen);
  EXPECT_EQ(pc.Run(forms::ExitClosingConfig), 0);  // not open: no error
}

}  // namespace
