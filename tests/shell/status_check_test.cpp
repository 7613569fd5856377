// The start-up line check: no carrier, "-C" without carrier, Telenet's "@",
// the last city's countdown, and the question with "D" or another key; each
// acted on before the main menu is first shown.
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/netsim_line.h"
#include "serial/keys.h"
#include "support/zolt206_harness.h"

namespace {

using ::testing::HasSubstr;

constexpr uint16_t kEsc = serial::kKeyEsc;
constexpr const char* kTitle = "\x10 Checking current status \x11";
constexpr const char* kQuestion = "You are connected to something....";
constexpr const char* kCityDialer = "\x10" "City Dialer\x11";
constexpr const char* kCapalBbsDialer = "\x10" "BBS Dialer, City Code: CAPAL  #1\x11";
constexpr const char* kMenu = "\x10ZOLT206 Main Menu\x11";

// A telephone line of the built-in world that the communications program's
// script has used first: it dialled Telenet and woke it up, and left the
// line at Telenet's "@" prompt (then, with farText, went on from there),
// DTR up. The program then takes the line over; what it sends and when DTR
// drops is written down.
class LeftLine : public pc::LineDevice {
 public:
  struct Log {
    std::string heard;           // what the script's dialogue got back
    std::string sent;            // what the program sent
    std::vector<uint64_t> drops;  // when the program dropped DTR
  };
  LeftLine(std::shared_ptr<netsim::World> world, std::shared_ptr<Log> log, std::string_view farText)
      : inner_(std::move(world)), log_(std::move(log)) {
    inner_.Configure({1200, 8, 'N', 1});
    inner_.SetDtr(true);
    Say("ATDT555-1212\r", 5000);
    Say("\r", 3000);
    Say("D\r", 3000);
    Say("D1\r", 2000);
    Say(farText, 10'000);
  }
  static constexpr uint64_t kScriptMs = 23'000;  // the dialogue's length

  void Configure(const pc::LineSettings& s) override { inner_.Configure(s); }
  void SetDtr(bool on) override {
    if (dtr_ && !on) log_->drops.push_back(now_);
    dtr_ = on;
    inner_.SetDtr(on);
  }
  void SetRts(bool on) override { inner_.SetRts(on); }
  void SetBreak(bool on) override { inner_.SetBreak(on); }
  bool Carrier() override { return inner_.Carrier(); }
  size_t Read(uint8_t* buffer, size_t max) override { return inner_.Read(buffer, max); }
  size_t Write(const uint8_t* data, size_t count) override {
    log_->sent.append(reinterpret_cast<const char*>(data), count);
    return inner_.Write(data, count);
  }
  void Advance(uint64_t nowMicros) override {
    now_ = nowMicros;
    inner_.Advance(nowMicros);
  }
  uint64_t MicrosToNextEvent(uint64_t nowMicros) override { return inner_.MicrosToNextEvent(nowMicros); }

 private:
  void Say(std::string_view text, uint64_t thenMs) {
    inner_.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    now_ += thenMs * 1000;
    inner_.Advance(now_);
    uint8_t buffer[256];
    for (size_t n; (n = inner_.Read(buffer, sizeof buffer)) > 0;) log_->heard.append(reinterpret_cast<char*>(buffer), n);
  }

  pc::NetsimLine inner_;
  std::shared_ptr<Log> log_;
  uint64_t now_ = 0;
  bool dtr_ = true;
};

class StatusCheck : public test_support::Zolt206Test {
 protected:
  // ZOLT206 on a plain test line (carrier as given).
  void BootOnTestLine(std::vector<std::string> args, bool carrier) {
    test_support::BootOptions o;
    o.pc.args = std::move(args);
    Boot(o);
    line().carrier = carrier;
  }
  // ZOLT206 -D on a line of the built-in world that the script left at
  // Telenet's prompt (and, with farText, took further).
  void BootOnLeftLine(std::string_view farText = "") {
    test_support::BootOptions o;
    o.pc.args = {"-D"};
    Boot(o);
    pc().SetLineFactory([this, far = std::string(farText)](int) {
      return std::make_unique<LeftLine>(world_, log_, far);
    });
    pc().AdvanceMs(LeftLine::kScriptMs);  // the program starts after the script's dialogue
  }

  void LookFor(const char* text, uint32_t afterMs = 3000) {
    pc().Pause(afterMs);
    pc().Check([this, text] { EXPECT_TRUE(ScreenShows(text)) << text << "\n" << ScreenDump(); });
  }
  void ExpectMenuAtLast() {
    RunUntilWaiting();
    EXPECT_TRUE(ScreenShows(kMenu)) << ScreenDump();
  }

  std::shared_ptr<netsim::World> world_ = std::make_shared<netsim::World>(netsim::DefaultScenario());
  std::shared_ptr<LeftLine::Log> log_ = std::make_shared<LeftLine::Log>();
};

TEST_F(StatusCheck, WithoutCarrierTheMenuComesAtOnce) {
  BootOnTestLine({}, false);
  ExpectMenuAtLast();
  EXPECT_EQ(line().sent, "");
  EXPECT_FALSE(ScreenShows(kTitle));
}

TEST_F(StatusCheck, IgnoredCarrierSendsACarriageReturnAndGoesStraightToTheLastCityStep) {
  BootOnTestLine({"-c"}, false);
  uint64_t askedAt = 0;
  pc().Check([&] {
    askedAt = pc().Micros();
    EXPECT_TRUE(ScreenShows(kQuestion)) << ScreenDump();
  });
  pc().Key('x');
  ExpectMenuAtLast();
  EXPECT_EQ(line().sent, "\r");
  // The wait for "@" needs carrier: it ended at once, long before 3 s.
  EXPECT_LT(askedAt, 1'000'000u);
}

TEST_F(StatusCheck, ACarrierThatSaysNothingAsksTheUserAfterThreeSeconds) {
  BootOnTestLine({}, true);
  const std::string waiting = "NO CARRIER";
  line().incoming.assign(waiting.begin(), waiting.end());
  // The waiting text is shown until 20 ticks of quiet (1.1 s), then "@" is
  // waited for 3 s.
  pc().Pause(3900);
  pc().Check([this] {
    EXPECT_TRUE(ScreenShows(kTitle)) << ScreenDump();
    EXPECT_FALSE(ScreenShows(kQuestion));
  });
  pc().Pause(500);
  pc().Check([this] {
    ExpectScreen(8, 12, {
        "░░░░░░░░░░░░░░► Checking current status ◄░░░░░░░░░░░░░░░",
        "░NO CARRIER                                            ░",
        "░You are connected to something....                    ░",
        "░...but I can't tell what!                             ░",
        "░                                                      ░",
        "░Press \"D\" to hang up and dial your                    ░",
        "░local PcPursuit number, or tap any                    ░",
        "░other key to enter into the main menu.                ░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    });
    ExpectAttrs(8, 26, {"ttttttttttttttttttttttttttt"}, {{'t', 12}});
  });
  pc().Key('x');
  ExpectMenuAtLast();
  EXPECT_EQ(line().sent, "\r");  // what was waiting was shown before the carriage return
  EXPECT_TRUE(line().dtr);       // another key than "D" keeps the line
}

// The countdown shows the whole first line of "Lastcity.ice"; the BBS
// Dialer that follows gets its first five characters.
struct LastCityCase {
  const char* line;
  const char* countdown;
  const char* tooLongFile;  // a directory that must not be made, or null
};

void PrintTo(const LastCityCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class LastCity : public StatusCheck, public ::testing::WithParamInterface<LastCityCase> {};

TEST_P(LastCity, CountsDownAndOpensItsBbsDialerBeforeTheMenu) {
  BootOnTestLine({"-D"}, true);
  pc().WriteFile("Lastcity.ice", std::string(GetParam().line) + "\r\n");
  LookFor(GetParam().countdown, 4000);
  LookFor(kCapalBbsDialer, 4000);
  pc().Key(kEsc);
  ExpectMenuAtLast();
  EXPECT_TRUE(pc().Exists("CAPAL-1.206"));
  if (GetParam().tooLongFile) EXPECT_FALSE(pc().Exists(GetParam().tooLongFile));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LastCity,
    ::testing::Values(LastCityCase{"CAPAL", "Returning to BBS dialer for city CAPAL in 5 seconds", nullptr},
                      LastCityCase{"CAPALXYZ", "Returning to BBS dialer for city CAPALXYZ in 5 seconds",
                                   "CAPALXYZ-1.206"}),
    [](const ::testing::TestParamInfo<LastCityCase>& info) { return std::string(info.param.line); });

TEST_F(StatusCheck, AKeyAbortsTheCountdownAndTheQuestionFollows) {
  BootOnTestLine({"-D"}, true);
  pc().WriteFile("LastCity.ice", "CAPAL\r\n");
  pc().Pause(4000);
  pc().Key(' ');
  LookFor(kQuestion, 500);
  pc().Key('m');
  ExpectMenuAtLast();
  EXPECT_FALSE(pc().Exists("CAPAL-1.206"));
}

TEST_F(StatusCheck, TelenetsPromptOpensTheCityDialerAndEscLeadsToTheMenu) {
  BootOnLeftLine();
  pc().Pause(3000);
  pc().Check([this] {
    EXPECT_THAT(log_->heard, ::testing::EndsWith("@"));
    EXPECT_TRUE(ScreenShows(kCityDialer)) << ScreenDump();
    EXPECT_FALSE(ScreenShows(kMenu));
  });
  pc().Key(kEsc);  // the BBS Dialer step gets no city and returns at once
  ExpectMenuAtLast();
  EXPECT_EQ(log_->sent, "\r");
  EXPECT_TRUE(pc().Exists("CITY.LIS"));
}

TEST_F(StatusCheck, DHangsUpTwiceDialsTelenetAndRunsTheCityFlow) {
  // The script went on to CAPAL's outdial modem, which has no "@" prompt.
  BootOnLeftLine("C D/CAPAL/12,your id\renter it here\r");
  LookFor(kQuestion, 4000);
  pc().Key('d');
  LookFor("Do you want to dial the (1)200 baud or (2)400 baud # ->", 5000);
  pc().Check([this] { EXPECT_EQ(pc().Attr(2, 1), 0x07); });  // readable on the black screen
  pc().Key('1');
  LookFor(kCityDialer, 30'000);
  pc().Key(kEsc);
  ExpectMenuAtLast();
  EXPECT_THAT(log_->heard, HasSubstr("CONNECTED"));
  ASSERT_EQ(log_->drops.size(), 2u);
  EXPECT_NEAR(double(log_->drops[1] - log_->drops[0]) / 1000, 2000, 100);
  EXPECT_THAT(log_->sent, ::testing::StartsWith("\rATDT555-1212\r"));
  EXPECT_THAT(log_->sent, HasSubstr("D1\r"));
}

}  // namespace
