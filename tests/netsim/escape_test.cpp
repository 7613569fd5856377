// The Hayes "+++" escape from a call to the modem's command mode: the guard
// times before, between and after the three escape characters, ATO back to
// the held call, ATH hanging it up for the far side too, the escape
// registers, and the outdial modems (Hayes-only ones escape, dual ones keep
// their own ways).
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "dialogue.h"

namespace netsim::testing {
namespace {

constexpr const char* kOk = "\r\nOK\r\n";

// Bytes the user types after a pause.
struct Typed {
  uint64_t afterMs;
  const char* text;
};

void Type(Caller& c, const std::vector<Typed>& typed) {
  for (const Typed& t : typed) {
    c.WaitMs(t.afterMs);
    c.Send(t.text);
  }
}

struct EscapeCase {
  const char* name;
  const char* setup;  // sent to the modem before it dials
  std::vector<Typed> typed;
  bool escapes;
};
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class Escape : public ::testing::TestWithParam<EscapeCase> {
 protected:
  // The caller's modem online to Telenet, at its "@" prompt.
  void ReachTelenet(const char* setup) {
    c_.Send(setup);
    c_.WaitMs(1000);
    ASSERT_EQ(DialTelenet(c_, false, '8'), LocalResult::Connected);
    ASSERT_TRUE(SeesNetworkPrompt(c_)) << c_.seen();
    c_.EchoUntilQuiet();
    c_.TakeSeen();
  }

  World world_{DefaultScenario()};
  Clock clock_;
  Caller c_{world_, clock_};
};

// Escaped or not, the call stays up: after ATO (when escaped) a carriage
// return reaches Telenet, whose typed line holds the escape characters.
TEST_P(Escape, TakesTheModemToItsCommandModeOnlyWithTheGuardTimes) {
  const EscapeCase& p = GetParam();
  ReachTelenet(p.setup);
  Type(c_, p.typed);
  c_.WaitMs(1500);
  c_.EchoUntilQuiet();
  EXPECT_EQ(c_.Saw(kOk), p.escapes) << c_.seen();
  EXPECT_TRUE(c_.line().Carrier());
  if (p.escapes) {
    c_.Send("AT\r");  // the modem answers commands now
    EXPECT_EQ(c_.WaitFor({"OK"}, 2), 1) << c_.seen();
    c_.Send("ATO\r");
    EXPECT_EQ(c_.WaitFor({"CONNECT 1200\r\n"}, 2), 1) << c_.seen();
  }
  c_.TakeSeen();
  c_.Send("\r");
  EXPECT_EQ(c_.WaitFor({"?\r\n@"}, 3), 1) << c_.seen();
  EXPECT_FALSE(c_.Saw("OK"));
}

INSTANTIATE_TEST_SUITE_P(
    Timings, Escape,
    ::testing::Values(
        EscapeCase{"GuardTimesKept", "", {{1100, "+++"}}, true},
        EscapeCase{"OneByOneWithinTheGuardTime", "", {{1100, "+"}, {800, "+"}, {800, "+"}}, true},
        EscapeCase{"NoQuietBefore", "", {{1100, "x"}, {500, "+++"}}, false},
        EscapeCase{"DataWithinTheGuardTimeAfter", "", {{1100, "+++"}, {500, "x"}}, false},
        EscapeCase{"AFourthEscapeCharacter", "", {{1100, "++++"}}, false},
        EscapeCase{"TooSlowBetween", "", {{1100, "+"}, {1100, "+"}, {500, "+"}}, false},
        EscapeCase{"OwnCharacterAndGuardTime", "ATS2=42S12=10\r", {{100, "x"}, {300, "***"}}, true},
        EscapeCase{"OnlyTheOwnCharacter", "ATS2=42S12=10\r", {{300, "+++"}}, false},
        EscapeCase{"ShorterGuardTimeNotKept", "ATS12=10\r", {{100, "x"}, {100, "+++"}}, false},
        EscapeCase{"TurnedOff", "ATS2=128\r", {{1100, "+++"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines of one world whose modems reach a city's board 555-0142 (the
// board takes one caller at a time); the board's banner comes five seconds
// after the connection.
class HeldCall : public ::testing::Test {
 protected:
  static Scenario SlowBanner() {
    Scenario s = DefaultScenario();
    s.timing.banner = 5000;
    return s;
  }
  // setup goes to the caller's modem before it dials.
  void ReachBbs(Caller& c, const char* city = "CAPAL", bool speed24 = false, const char* setup = "") {
    c.Send(setup);
    c.WaitMs(1000);
    ASSERT_TRUE(ReachCity(c, city, speed24)) << c.seen();
    c.Purge();
    const ModemCheckResult r = ModemCheck(c, 'H');
    ASSERT_TRUE(r.goOn) << c.seen();
    ASSERT_EQ(DialBbs(c, "555-0142", r.mode), BbsResult::Connected) << c.seen();
    c.TakeSeen();
  }
  BbsResult AnotherCallerDials(const char* city = "CAPAL", bool speed24 = false) {
    Caller other(world_, clock_);
    if (!ReachCity(other, city, speed24)) return BbsResult::Failed;
    other.Purge();
    return DialBbs(other, "555-0142", ModemCheck(other, 'H').mode);
  }
  // The escape with its guard times; true when the modem said OK.
  static bool Escapes(Caller& c) {
    c.WaitMs(1100);
    c.Send("+++");
    c.WaitMs(1500);
    c.EchoUntilQuiet();
    return c.Saw(kOk);
  }

  World world_{SlowBanner()};
  Clock clock_;
  Caller c_{world_, clock_};
};

TEST_F(HeldCall, StaysUpInCommandModeAndAthHangsItUpForTheFarSide) {
  ReachBbs(c_);
  ASSERT_TRUE(Escapes(c_)) << c_.seen();
  c_.Send("ATM0\r");  // a command of no consequence: the board still has the call
  EXPECT_EQ(c_.WaitFor({"OK"}, 2), 1);
  EXPECT_TRUE(c_.line().Carrier());
  EXPECT_EQ(AnotherCallerDials(), BbsResult::Busy);
  c_.Send("ATH\r");
  EXPECT_EQ(c_.WaitFor({"OK"}, 2), 1) << c_.seen();
  EXPECT_FALSE(c_.line().Carrier());
  EXPECT_EQ(AnotherCallerDials(), BbsResult::Connected);
  c_.Send("ATO\r");  // nothing left to go back to
  EXPECT_EQ(c_.WaitFor({"NO CARRIER"}, 2), 1) << c_.seen();
}

// The banner comes while the modem is in command mode: it is lost, as a
// modem there passes nothing on; the board goes on after ATO.
TEST_F(HeldCall, WhatTheFarSideSaysInCommandModeIsNotPassedOn) {
  ReachBbs(c_);
  ASSERT_TRUE(Escapes(c_)) << c_.seen();
  c_.WaitMs(5000);
  c_.EchoUntilQuiet();
  EXPECT_FALSE(c_.Saw("What is your name?")) << c_.seen();
  c_.Send("ATO\r");
  EXPECT_EQ(c_.WaitFor({"CONNECT"}, 2), 1);
  c_.Send("\r");  // an empty name: the board asks again
  EXPECT_EQ(c_.WaitFor({"What is your name?"}, 2), 1) << c_.seen();
}

// The caller's own modem has its escape turned off, so that "+++" reaches
// the outdial modem. A Hayes-only one escapes and hangs up the board on
// ATH; the dual one of Palo Alto takes "+++" as data.
TEST_F(HeldCall, AHayesOutdialEscapesAndADualOneDoesNot) {
  for (const auto& [city, speed24, escapes] : {std::tuple{"TXDAL", true, true}, std::tuple{"CAPAL", false, false}}) {
    SCOPED_TRACE(city);
    Caller c(world_, clock_);
    ReachBbs(c, city, speed24, "ATS2=128\r");
    EXPECT_EQ(Escapes(c), escapes) << c.seen();
    if (!escapes) continue;
    c.Send("ATH\r");
    EXPECT_EQ(c.WaitFor({"OK"}, 2), 1) << c.seen();
    EXPECT_TRUE(c.line().Carrier());  // the caller's own call to Telenet is up
    EXPECT_EQ(AnotherCallerDials(city, speed24), BbsResult::Connected);
  }
}

}  // namespace
}  // namespace netsim::testing
