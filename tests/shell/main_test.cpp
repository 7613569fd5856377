// ZOLT206 from start-up through the main menu to its exit, on the simulated
// PC.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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

namespace {

constexpr uint16_t kEsc = serial::kKeyEsc;
constexpr uint16_t kUp = serial::kKeyUp;
constexpr uint16_t kDown = serial::kKeyDown;

// The menu window: row 8, column 24, 9 rows by 31 columns; items from row 9
// at column 26.
constexpr int kMenuRow = 8, kItemCol = 26;

class Zolt206 : public ::testing::Test {
 protected:
  void Boot(std::vector<std::string> args = {}, bool withConfigFiles = true, uint8_t mode = 3) {
    sim::Options o;
    o.args = std::move(args);
    o.videoMode = mode;
    o.stallLimitMicros = 2'000'000;
    pc_.reset();  // the old machine stops being current before the new one starts
    pc_ = std::make_unique<sim::Pc>(o);
    line_ = std::make_shared<sim::TestLine::State>();
    pc_->SetLineFactory([line = line_](int com) -> std::unique_ptr<pc::LineDevice> {
      if (com != 1) return nullptr;
      return std::make_unique<sim::TestLine>(line);
    });
    if (withConfigFiles) WriteConfigFiles();
  }

  void WriteConfigFiles() {
    config::SetUserDefaults();
    const auto cfg = config::EncodeUserConfig(config::Cfg);
    pc_->WriteFile("ZOLT206.CFG", std::string(cfg.begin(), cfg.end()));
    const auto clr = config::EncodeColorConfig(config::ColorConfig{});
    pc_->WriteFile("ZOLT206.CLR", std::string(clr.begin(), clr.end()));
  }

  // Runs the program on the scripted keys; the exit code if it ended.
  std::optional<int> Run() { return pc_->Run(shell::Zolt206Main); }

  // Runs until the program waits for a key the script does not hold.
  void RunUntilWaiting() {
    try {
      Run();
      ADD_FAILURE() << "the program ended";
    } catch (const sim::Stalled&) {
    }
  }

  std::string ItemText(int item) const { return pc_->Row(kMenuRow + item).substr(kItemCol - 1, 27); }
  uint8_t ItemAttr(int item) const { return pc_->Attr(kMenuRow + item, kItemCol); }

  bool MenuShown() const {
    return pc_->Row(kMenuRow).find("\x10ZOLT206 Main Menu\x11") != std::string::npos;
  }

  std::unique_ptr<sim::Pc> pc_;
  std::shared_ptr<sim::TestLine::State> line_;  // COM1, without carrier
};

TEST_F(Zolt206, ShowsTheMainMenuAndMovesTheBarWithWrap) {
  Boot();
  pc_->Keys({kDown, kDown, kUp, kUp, kUp});
  RunUntilWaiting();
  ASSERT_TRUE(MenuShown()) << pc_->Screen();
  EXPECT_EQ(ItemText(1), "   City Dialer             ");
  EXPECT_EQ(ItemText(6), "  cOlor Configuration      ");
  EXPECT_EQ(ItemText(7), "   Exit                    ");
  EXPECT_EQ(ItemAttr(7), 0x1F);  // Up from the first item wrapped to Exit
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(ItemAttr(i), 12) << i;
  EXPECT_FALSE(pc_->CursorVisible());
}

TEST_F(Zolt206, ExitEndsWithCodeZeroAndACyanClearedScreenWithCursor) {
  Boot();
  pc_->Keys({kDown, 'e'});
  EXPECT_EQ(Run(), 0);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(pc_->Char(row, col), ' ') << row << "," << col;
      ASSERT_EQ(pc_->Attr(row, col), 3) << row << "," << col;
    }
  EXPECT_TRUE(pc_->CursorVisible());
  EXPECT_TRUE(line_->released);
  EXPECT_FALSE(line_->releasedWithDtr);  // hung up
}

TEST_F(Zolt206, ExitAfterDashDKeepsTheLineUp) {
  Boot({"-d"});
  pc_->Key('E');
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(line_->released);
  EXPECT_TRUE(line_->releasedWithDtr);
}

TEST_F(Zolt206, EnterOnTheBarChoosesExit) {
  Boot();
  pc_->Keys({kUp, serial::kKeyEnter});
  EXPECT_EQ(Run(), 0);
}

TEST_F(Zolt206, ItemsWithoutTheirScreensAndTheEditorsReturnToTheMenu) {
  Boot();
  pc_->Keys({'C', 'b', 'D', 't', 'U', kEsc, 'o', kEsc});
  RunUntilWaiting();
  EXPECT_TRUE(MenuShown()) << pc_->Screen();
  EXPECT_EQ(ItemAttr(1), 0x1F);  // a new menu, bar on its first item
  EXPECT_EQ(pc_->ReadFile("ZOLT206.CFG").size(), config::kUserConfigSize);
}

TEST_F(Zolt206, EditingTheUserConfigurationRestartsThePort) {
  Boot();
  pc_->Keys({'U'});
  pc_->Type("11\r2400\r");  // item 11, Baud
  pc_->Keys({kEsc});
  RunUntilWaiting();
  ASSERT_TRUE(MenuShown()) << pc_->Screen();
  EXPECT_EQ(line_->settings.baud, 2400u);
  config::Cfg = config::DecodeUserConfig(
      reinterpret_cast<const uint8_t*>(pc_->ReadFile("ZOLT206.CFG").data()));
  EXPECT_EQ(config::Cfg.Baud, 2400);
}

TEST_F(Zolt206, AFreshFolderAsksForTheUserThenTheColourConfiguration) {
  Boot({}, false);
  RunUntilWaiting();
  EXPECT_NE(pc_->Screen().find("User configuration file does not exist"), std::string::npos)
      << pc_->Screen();

  Boot({}, false);
  pc_->Keys({' ', kEsc});
  RunUntilWaiting();
  EXPECT_NE(pc_->Screen().find("Color configuration file does not exist"), std::string::npos)
      << pc_->Screen();

  Boot({}, false);
  pc_->Keys({' ', kEsc, ' ', kEsc, 'E'});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(pc_->ReadFile("ZOLT206.CFG").size(), config::kUserConfigSize);
  EXPECT_EQ(pc_->ReadFile("ZOLT206.CLR").size(), config::kColorConfigSize);
}

TEST_F(Zolt206, OptionIOpensTheUserEditorThoughTheFileExists) {
  Boot({"-i"});
  RunUntilWaiting();
  EXPECT_NE(pc_->Screen().find("User configuration file does not exist"), std::string::npos)
      << pc_->Screen();
}

TEST_F(Zolt206, OptionsSetTheFlagsAndMDrawsTheMenuInMonochrome) {
  Boot({"-m", "-c", "-D", "unknown"});
  RunUntilWaiting();
  EXPECT_TRUE(shell::Monochrome);
  EXPECT_TRUE(shell::IgnoreCarrier);
  EXPECT_TRUE(shell::Returning);
  EXPECT_FALSE(shell::AutoDial);
  ASSERT_TRUE(MenuShown()) << pc_->Screen();
  EXPECT_EQ(ItemAttr(1), 0x70);
  EXPECT_EQ(ItemAttr(2), 3);
  EXPECT_EQ(shell::ColorTable[14], 14);  // the colour table follows the BIOS only
  EXPECT_EQ(shell::FieldAttr, 0x1F);
}

TEST_F(Zolt206, AMonochromeDisplayGivesMonochromeColours) {
  Boot({}, true, 7);
  RunUntilWaiting();
  ASSERT_TRUE(MenuShown()) << pc_->Screen();
  EXPECT_EQ(ItemAttr(1), 0x70);
  EXPECT_EQ(shell::ColorTable[12], 3);
  EXPECT_EQ(shell::FieldAttr, 0x70);
}

// ---- The two exits ------------------------------------------------------------

struct ExitCase {
  bool returning;
  bool wantDtr;
};
void PrintTo(const ExitCase& c, std::ostream* os) {
  *os << (c.returning ? "returning" : "not returning");
}

class Exits : public ::testing::TestWithParam<ExitCase> {};

TEST_P(Exits, ExitProgramGivesThePortBackHungUpUnlessReturning) {
  sim::Pc pc;
  auto line = std::make_shared<sim::TestLine::State>();
  pc.SetLineFactory([line](int com) -> std::unique_ptr<pc::LineDevice> {
    if (com != 1) return nullptr;
    return std::make_unique<sim::TestLine>(line);
  });
  screen::InitVideo();
  screen::InitWindows(0, false);
  serial::SerialInit(0, 0, 0, 0, 0);
  ASSERT_TRUE(serial::OpenPort(1, 2400, 'N', 8, 1));
  ASSERT_TRUE(line->dtr);
  shell::Returning = GetParam().returning;
  EXPECT_EQ(pc.Run(forms::ExitProgram), 0);
  EXPECT_FALSE(serial::PortIsOpen());
  EXPECT_EQ(line->dtr, GetParam().wantDtr);
  EXPECT_EQ(line->releasedWithDtr, GetParam().wantDtr);
  shell::Returning = false;
}

INSTANTIATE_TEST_SUITE_P(Zolt206, Exits,
                         ::testing::Values(ExitCase{false, false}, ExitCase{true, true}));

TEST(Zolt206Exits, ExitClosingConfigClosesTheConfigurationFileFirst) {
  sim::Pc pc;
  screen::InitVideo();
  screen::InitWindows(0, false);
  forms::SetConfigFileCloser(config::CloseCfgFile);  // as the start-up does
  pc.WriteFile("ZOLT206.CFG", std::string(config::kUserConfigSize, ' '));
  ASSERT_EQ(serial::OpenFileChecked(config::CfgFile, serial::kOpenForReading, 1), 0);
  EXPECT_EQ(pc.Run(forms::ExitClosingConfig), 0);
  EXPECT_FALSE(config::CfgFile.IsOpen);
  EXPECT_EQ(pc.Run(forms::ExitClosingConfig), 0);  // not open: no error
}

}  // namespace
