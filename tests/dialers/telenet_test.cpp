// The local Telenet call on a scripted line (the modem's results as tables,
// the wake-up sequences and the terminal prompt with their pauses) and
// against the simulated world, in virtual time.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "config/user_config.h"
#include "dial_fixture.h"
#include "dialers/telenet.h"
#include "serial/driver.h"
#include "serial/keys.h"
#include "serial/reply.h"
#include "serial/ticks.h"

namespace dialers::testing {
namespace {

using ::testing::HasSubstr;

constexpr const char* kNoDialTone = " No dial tone from modem...";
constexpr const char* kFailed = " Call failed, local number not reachable...";
constexpr const char* kVoice = " Uh-oh, someone answered the phone by voice, exiting dialer...";
constexpr const char* kTimedOut = " Timed out while waiting for response, exiting dialer...";

class TelenetTest : public DialTest {
 protected:
  // The line runs at 9600 bit/s, so that replies take next to no time and
  // the pauses are the program's own.
  TelenetTest() {
    config::Cfg.Baud = 9600;
    config::Cfg.Local2400 = "555-2400";
  }

  // The modem answers the dial command of number with modemReply; Telenet's
  // prompt "=" comes at the first byte after that (unless withPrompt is
  // false); keys are typed from the speed question on.
  void Dial(const std::string& number, const std::string& modemReply, bool withPrompt = true) {
    std::vector<Rule> rules{{"ATDT" + number + "\r", modemReply}};
    if (withPrompt) rules.push_back({"", "="});
    UseScript(rules);
    OpenLine();
    start_ = pc_.Micros();
    DialTelenet();
    serial::WaitMs(100);  // the last bytes leave the UART
  }
  uint64_t ElapsedMs() const { return (pc_.Micros() - start_) / 1000; }
  // The bytes sent, without the pauses.
  std::string Bytes() const {
    std::string bytes;
    for (const Sent& s : log_->sent) bytes += s.bytes;
    return bytes;
  }

  // Which of the four messages were shown, in this order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> shown;
    for (const char* m : {kNoDialTone, kFailed, kVoice, kTimedOut})
      if (Shown(std::string(m).substr(1))) shown.push_back(m);
    return shown;
  }

  uint64_t start_ = 0;
};

// The speed question: the key, the number dialled and Baud; the port keeps
// its own speed.
struct SpeedCase {
  uint16_t key;
  const char* number;
  int32_t baud;
};
class SpeedQuestion : public TelenetTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedQuestion, ChoosesTheNumberAndBaudButNotThePortSpeed) {
  const SpeedCase& c = GetParam();
  pc_.Key(c.key);
  Dial(c.number, "CONNECT\r\n");
  EXPECT_TRUE(SentText().starts_with("ATDT" + std::string(c.number) + "\r")) << SentText();
  EXPECT_EQ(config::Cfg.Baud, c.baud);
  EXPECT_EQ(log_->settings.baud, 9600u);
  EXPECT_THAT(pc_.Screen(), HasSubstr("Do you want to dial the (1)200 baud or (2)400 baud # ->"));
  EXPECT_THAT(pc_.Screen(), HasSubstr("Dialing your local Telenet number..." + std::string(c.number)));
}

INSTANTIATE_TEST_SUITE_P(Keys, SpeedQuestion,
                         ::testing::Values(SpeedCase{'2', "555-2400", 2400}, SpeedCase{'1', "555-1212", 1200},
                                           SpeedCase{serial::kKeyEnter, "555-1212", 1200},
                                           SpeedCase{'x', "555-1212", 1200},
                                           SpeedCase{serial::kKeyF2, "555-1212", 1200}));

// The modem's results: waiting again, connected (the terminal type goes
// out), or the dial ended with nothing more sent; the messages shown.
struct ResultCase {
  const char* name;
  const char* reply;
  std::vector<std::string> messages;
  bool connected;
};
class ModemResult : public TelenetTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ModemResult, WaitsConnectsOrEndsTheDial) {
  const ResultCase& c = GetParam();
  pc_.Key('1');
  Dial("555-1212", c.reply);
  EXPECT_EQ(Messages(), c.messages);
  if (c.connected) EXPECT_EQ(Bytes(), "ATDT555-1212\r\rD\rD1\r");
  else EXPECT_EQ(Bytes(), "ATDT555-1212\r");
}

INSTANTIATE_TEST_SUITE_P(
    Results, ModemResult,
    ::testing::Values(ResultCase{"HayesRingingThenConnect", "RINGING\r\nRINGING\r\nCONNECT 1200\r\n", {}, true},
                      ResultCase{"RacalVadicOnLine", "RINGING\r\nON LINE\r\n", {}, true},
                      ResultCase{"BusyThenConnect", "BUSY\r\nCONNECT\r\n", {}, true},
                      ResultCase{"BusyAloneTimesOut", "BUSY\r\n", {kTimedOut}, false},
                      ResultCase{"NoDialToneThenWaitsAgain", "NO DIALTONE\r\n", {kNoDialTone, kTimedOut}, false},
                      ResultCase{"CallFailedThenWaitsAgain", "CALL FAILED\r\n", {kFailed, kTimedOut}, false},
                      ResultCase{"VoiceEnds", "VOICE\r\n", {kVoice}, false},
                      ResultCase{"Silence", "", {kTimedOut}, false}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

TEST_F(TelenetTest, TheTimeOutComesThirtySecondsAfterTheLastResult) {
  pc_.Key('1');
  Dial("555-1212", "BUSY\r\n");
  // 30 s of waiting after BUSY, then the 7-second box.
  EXPECT_NEAR(double(ElapsedMs()), 37'100, 200);
}

// The waits tell the machine their end: on a silent line the modem's 30 s,
// the 7-second box and the last 100 ms each sleep a tick, then until a tick
// before their end and tick by tick to it (a handful of sleeps each), not
// through every one of their 670 ticks, and end a tick or two after their
// deadline.
TEST_F(TelenetTest, ASilentModemsWaitsSleepUntilTheirEnd) {
  pc_.SetPollWaitMicros(UINT64_MAX);  // no poll wakes it, as on Linux
  pc_.Key('1');
  const uint64_t before = pc_.Sleeps();
  Dial("555-1212", "");
  EXPECT_EQ(Messages(), std::vector<std::string>{kTimedOut});
  EXPECT_GE(ElapsedMs(), 37'000u);
  EXPECT_LE(ElapsedMs(), 37'400u);
  EXPECT_LE(pc_.Sleeps() - before, 20u);
}

TEST_F(TelenetTest, EscWhileDialingAbortsWaitsThreeSecondsAndHangsUp) {
  pc_.Key('1');
  pc_.Pause(1000);
  pc_.Key(serial::kKeyEsc);
  Dial("555-1212", "RINGING\r\n");
  EXPECT_THAT(pc_.Screen(), HasSubstr("Aborting......"));
  EXPECT_EQ(SentText(), "ATDT555-1212\r");
  EXPECT_EQ(log_->dtrDrops, 1);
  EXPECT_TRUE(Messages().empty());
  EXPECT_NEAR(double(ElapsedMs()), 4'100, 100);
}

// The wake-up after the connect message, by data bits and speed, with its
// pauses; Telenet's "=" is already there, so the terminal type follows.
struct WakeCase {
  const char* format;
  uint16_t key;
  const char* sent;
};
class WakeUp : public TelenetTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(WakeUp, FollowsDataBitsAndSpeed) {
  const WakeCase& c = GetParam();
  config::Cfg.DataStopParity = c.format;
  pc_.Key(c.key);
  Dial(c.key == '2' ? "555-2400" : "555-1212", "CONNECT\r\n");
  EXPECT_EQ(SentText(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Sequences, WakeUp,
                         ::testing::Values(WakeCase{"7E1", '2', "ATDT555-2400\r{1000}@{3000}\rD1\r"},
                                           WakeCase{"7E1", '1', "ATDT555-1212\r{1000}\r\rD1\r"},
                                           WakeCase{"8N1", '2', "ATDT555-2400\r{1000}@{2000}D{2000}\rD1\r"},
                                           WakeCase{"8N2", '1', "ATDT555-1212\r{1000}\r{3000}D\rD1\r"}));

// Without Telenet's "=", "D" and a carriage return go out every 5 + 2
// seconds until a key, which is thrown away; the terminal type goes out
// anyway, at once.
struct PromptCase {
  const char* name;
  uint32_t keyAfterMs;
  uint16_t key;
  const char* beforeKey;  // sent after the dial command, with the pauses
  const char* bytes;      // everything sent
};
class PromptLoop : public TelenetTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PromptLoop, AsksAgainUntilAKey) {
  const PromptCase& c = GetParam();
  pc_.Key('1');
  pc_.Pause(c.keyAfterMs);
  pc_.Key(c.key);
  Dial("555-1212", "CONNECT\r\n", false);
  EXPECT_TRUE(SentText().starts_with(std::string("ATDT555-1212\r{1000}") + c.beforeKey)) << SentText();
  EXPECT_EQ(Bytes(), c.bytes);
  EXPECT_FALSE(pc_.machine().KeyPressed());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PromptLoop,
    // 17 s: in the second pause between "D" and the carriage return; 13 s:
    // in the second wait for "=", which Esc ends at once.
    ::testing::Values(PromptCase{"KeyInThePause", 17'000, 'x', "\r{3000}D\r{5000}D{2000}\r{5000}D{2000}\r",
                                 "ATDT555-1212\r\rD\rD\rD\rD1\r"},
                      PromptCase{"EscInTheWait", 13'000, serial::kKeyEsc, "\r{3000}D\r{5000}D{2000}\r",
                                 "ATDT555-1212\r\rD\rD\rD1\r"}),
    [](const ::testing::TestParamInfo<PromptCase>& info) { return info.param.name; });

TEST_F(TelenetTest, AgainstTheWorldTheCallEndsAtTelenetsCommandPrompt) {
  UseWorld(netsim::DefaultScenario());
  config::Cfg.Baud = 1200;
  OpenLine();
  pc_.Key('1');
  DialTelenet();
  EXPECT_EQ(serial::WaitForText("@", 3, false), 1);
  EXPECT_THAT(pc_.Screen(), HasSubstr("TERMINAL="));
}

}  // namespace
}  // namespace dialers::testing
