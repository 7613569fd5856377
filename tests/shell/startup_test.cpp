// ZOLT206's start-up as far as the serial line goes: built-in ports, the
// port that cannot be opened, "-D" taking the port's settings, and the line
// given back at the exit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/user_config.h"
#include "platform/pc.h"
#include "platform/sim/sim.h"
#include "screen/textout.h"
#include "screen/video.h"
#include "shell/startup.h"
#include "support/zolt206_harness.h"

namespace {

// COM1 that says which speed and format it was left at, and records every
// speed and format it is given.
class FoundLine : public sim::TestLine {
 public:
  FoundLine(std::shared_ptr<State> s, std::string* log) : TestLine(std::move(s)), log_(log) {}
  bool CurrentSettings(pc::LineSettings& s) override {
    s = {2400, 7, 'E', 1};
    return true;
  }
  void Configure(const pc::LineSettings& s) override {
    TestLine::Configure(s);
    *log_ += std::to_string(s.baud) + char('0' + s.dataBits) + s.parity + char('0' + s.stopBits) + " ";
  }

 private:
  std::string* log_;
};

class StartUp : public test_support::Zolt206Test {
 protected:
  void Boot(std::vector<std::string> args, uint8_t port = 1) {
    test_support::BootOptions o;
    o.pc.args = std::move(args);
    config::UserConfig cfg = test_support::DefaultUserConfig();  // 1200 bit/s, 8N2
    cfg.Port = port;
    o.cfg = test_support::CfgFile(cfg);
    o.lines = [this](int com) -> std::unique_ptr<pc::LineDevice> {
      if (com != 1) return nullptr;
      return std::make_unique<FoundLine>(line_, &configured_);
    };
    Zolt206Test::Boot(o);
  }

  std::shared_ptr<sim::TestLine::State> line_ = std::make_shared<sim::TestLine::State>();
  std::string configured_;
};

// The window's text as it stands, and below it on the last row the device's
// own reason, gone with the window.
TEST_F(StartUp, APortThatCannotBeOpenedIsReportedAndTheProgramGoesOn) {
  Boot({}, 2);
  pc().Check([this] {
    ExpectScreen(9, 13, {
        "    *** Comm port not properly opened ***         ",
        "                                                  ",
        " Most likely cause is incorrect assignment of your",
        " communications port, check your port number in the",
        " user configuration (Selection \"U\" from main menu).",
        " ***               Press any key                ***",
    });
    ExpectScreen(25, 1, {"COM2: no line in this test "});
    EXPECT_EQ(pc().Attr(25, 1), 14);
    for (int row = 17; row < 25; ++row) EXPECT_EQ(pc().Row(row).find_first_not_of(' '), std::string::npos) << row;
  });
  pc().Key(' ');
  RunUntilWaiting();
  EXPECT_FALSE(ScreenShows("Comm port")) << ScreenDump();
  EXPECT_FALSE(ScreenShows("no line")) << ScreenDump();
  EXPECT_TRUE(ScreenShows("ZOLT206 Main Menu")) << ScreenDump();
}

// Console text goes through the video BIOS, not into the buffer the screen
// toolkit writes (under DESQview its shadow buffer).
TEST_F(StartUp, ConsoleTextGoesThroughTheBios) {
  Boot({});
  EXPECT_EQ(pc().Run([] {
    shell::StartUp();
    screen::ScreenTarget elsewhere;
    elsewhere.BufferSegment = 0x5000;
    screen::SetTextScreen(elsewhere);
    screen::TextGotoXY(1, 1);
    screen::TextWrite("Q");
    pc::Halt(0);
  }),
            0);
  EXPECT_EQ(pc().Char(1, 1), 'Q');
  EXPECT_EQ(pc::PeekB(0x5000, 0), 0);
}

TEST_F(StartUp, BuiltInAddressesOfPorts3And4) {
  Boot({});
  pc().Key('E');
  EXPECT_EQ(RunToEnd(), 0);
  EXPECT_EQ(pc::PeekW(0x40, 4), 0x3E8);
  EXPECT_EQ(pc::PeekW(0x40, 6), 0x2E8);
}

// The line runs with the configured settings (or, with -D, with those found
// on the port); the exit gives the port back as it was found.
TEST_F(StartUp, TheConfiguredLineAndDtrDroppedAtTheExit) {
  Boot({});
  pc().Key('E');
  EXPECT_EQ(RunToEnd(), 0);
  EXPECT_EQ(configured_, "12008N2 24007E1 ");
  EXPECT_FALSE(line_->dtr);
}

TEST_F(StartUp, ReturningTakesThePortsSettingsAndKeepsDtr) {
  Boot({"-d"});
  pc().Key('E');
  EXPECT_EQ(RunToEnd(), 0);
  // OpenPort sets the configured line, then the port's own settings return.
  EXPECT_EQ(configured_, "12008N2 24007E1 ");
  EXPECT_EQ(config::Cfg.Baud, 2400);
  EXPECT_EQ(config::Cfg.DataStopParity, "7E1");
  EXPECT_TRUE(line_->dtr);
  EXPECT_TRUE(line_->releasedWithDtr);
}

}  // namespace
