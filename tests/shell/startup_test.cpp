// ZOLT206's start-up as far as the serial line goes: built-in ports, the
// port that cannot be opened, "-D" taking the port's settings, and the line
// given back at the exit.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "config/color_config.h"
#include "config/user_config.h"
#include "platform/pc.h"
#include "platform/sim/sim.h"
#include "screen/textout.h"
#include "screen/video.h"
#include "shell/program.h"
#include "shell/startup.h"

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

class StartUp : public ::testing::Test {
 protected:
  void Boot(std::vector<std::string> args, uint8_t port = 1) {
    sim::Options o;
    o.args = std::move(args);
    o.stallLimitMicros = 2'000'000;
    pc_.reset();
    pc_ = std::make_unique<sim::Pc>(o);
    pc_->SetLineFactory([this](int com) -> std::unique_ptr<pc::LineDevice> {
      if (com != 1) return nullptr;
      return std::make_unique<FoundLine>(line_, &configured_);
    });
    config::SetUserDefaults();  // 1200 bit/s, 8N2
    config::Cfg.Port = port;
    const auto cfg = config::EncodeUserConfig(config::Cfg);
    pc_->WriteFile("ZOLT206.CFG", std::string(cfg.begin(), cfg.end()));
    const auto clr = config::EncodeColorConfig(config::ColorConfig{});
    pc_->WriteFile("ZOLT206.CLR", std::string(clr.begin(), clr.end()));
  }
  std::optional<int> Run() {
    try {
      return pc_->Run(shell::Zolt206Main);
    } catch (const sim::Stalled&) {
      return std::nullopt;
    }
  }

  std::unique_ptr<sim::Pc> pc_;
  std::shared_ptr<sim::TestLine::State> line_ = std::make_shared<sim::TestLine::State>();
  std::string configured_;
};

TEST_F(StartUp, APortThatCannotBeOpenedIsReportedAndTheProgramGoesOn) {
  Boot({}, 2);
  EXPECT_FALSE(Run());
  const char* lines[] = {
      "    *** Comm port not properly opened ***",
      "",
      " Most likely cause is incorrect assignment of your",
      " communications port, check your port number in the",
      " user configuration (Selection \"U\" from main menu).",
      " ***               Press any key                ***",
  };
  for (int i = 0; i < 6; ++i) {
    std::string row = pc_->Row(9 + i).substr(12, 54);
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, lines[i]) << "line " << i + 1;
  }
  pc_->Key(' ');
  EXPECT_FALSE(Run());
  EXPECT_EQ(pc_->Row(9).find("Comm port"), std::string::npos);
  EXPECT_NE(pc_->Screen().find("ZOLT206 Main Menu"), std::string::npos);
}

// Console text goes through the video BIOS, not into the buffer the screen
// toolkit writes (under DESQview its shadow buffer).
TEST_F(StartUp, ConsoleTextGoesThroughTheBios) {
  Boot({});
  EXPECT_EQ(pc_->Run([] {
    shell::StartUp();
    screen::ScreenTarget elsewhere;
    elsewhere.BufferSegment = 0x5000;
    screen::SetTextScreen(elsewhere);
    screen::TextGotoXY(1, 1);
    screen::TextWrite("Q");
    pc::Halt(0);
  }),
            0);
  EXPECT_EQ(pc_->Char(1, 1), 'Q');
  EXPECT_EQ(pc::PeekB(0x5000, 0), 0);
}

TEST_F(StartUp, BuiltInAddressesOfPorts3And4) {
  Boot({});
  pc_->Key('E');
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(pc::PeekW(0x40, 4), 0x3E8);
  EXPECT_EQ(pc::PeekW(0x40, 6), 0x2E8);
}

// The line runs with the configured settings (or, with -D, with those found
// on the port); the exit gives the port back as it was found.
TEST_F(StartUp, TheConfiguredLineAndDtrDroppedAtTheExit) {
  Boot({});
  pc_->Key('E');
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(configured_, "12008N2 24007E1 ");
  EXPECT_FALSE(line_->dtr);
}

TEST_F(StartUp, ReturningTakesThePortsSettingsAndKeepsDtr) {
  Boot({"-d"});
  pc_->Key('E');
  EXPECT_EQ(Run(), 0);
  // OpenPort sets the configured line, then the port's own settings return.
  EXPECT_EQ(configured_, "12008N2 24007E1 ");
  EXPECT_EQ(config::Cfg.Baud, 2400);
  EXPECT_EQ(config::Cfg.DataStopParity, "7E1");
  EXPECT_TRUE(line_->dtr);
  EXPECT_TRUE(line_->releasedWithDtr);
}

}  // namespace
