// The cities' outdial modems and their BBSs, as the BBS Dialer meets them:
// the modem check in both modes, the set-up sequences, every dial outcome
// with what the dialer does after it, busy-then-answer, and one caller per
// BBS.
#include <gtest/gtest.h>

#include "dialogue.h"
#include "netsim/host.h"

namespace netsim::testing {
namespace {

// A test city with the outcomes the default world has no number for.
Scenario WithTestCity(OutdialStart start = OutdialStart::Idle) {
  Scenario s = DefaultScenario();
  City c;
  c.code = "TSTCY";
  c.outdialStart = start;
  // The lambda fills c by reference, and the scenario takes a copy of c at the end, so every
  // number has to be added before that push_back.
  auto add = [&c](const char* number, std::vector<Outcome> outcomes) {
    Bbs b;
    b.number = number;
    b.host.name = "Test Board";
    b.calls.outcomes = std::move(outcomes);
    c.bbs.push_back(b);
  };
  add("555-0001", {Outcome::Failed});
  add("555-0002", {Outcome::NoDialTone});
  // The outcomes are used up one per call: the first dial gets only the "*" back, the second is
  // answered.
  add("555-0003", {Outcome::Prompt, Outcome::Answer});
  add("555-0004", {Outcome::Answer});
  s.cities.push_back(c);
  return s;
}

// A line at a city's outdial modem, its input purged, as the BBS Dialer
// finds it.
class AtOutdial : public ::testing::Test {
 protected:
  explicit AtOutdial(Scenario s = WithTestCity()) : world_(std::move(s)), c_(world_, clock_) {}
  // An ASSERT that fails in here returns from Reach alone, and the test that called it carries on
  // with its next line.
  void Reach(const std::string& city, bool speed24 = false) {
    ASSERT_TRUE(ReachCity(c_, city, speed24)) << c_.seen();
    c_.Purge();
    c_.TakeSeen();
  }
  bool Saw(const std::string& text) const { return c_.Saw(text); }

  World world_;
  Clock clock_;
  Caller c_;
};

TEST_F(AtOutdial, TheModemCheckFindsTheRacalVadicPromptInRacalMode) {
  Reach("CAPAL");
  const ModemCheckResult r = ModemCheck(c_, 'R');
  // The 2 is the OK to ATZ. Only then does the check send Ctrl-E and wait for the "*" that makes
  // goOn true and keeps the mode at 'R'.
  EXPECT_EQ(r.answer, 2);
  EXPECT_TRUE(r.goOn);
  EXPECT_EQ(r.mode, 'R');
  EXPECT_TRUE(Saw("HELLO: I'M READY"));
  EXPECT_EQ(DialBbs(c_, "555-0142", 'R'), BbsResult::Connected);
  EXPECT_TRUE(Saw("DIALING...") && Saw("RINGING...") && Saw("ANSWER TONE") && Saw("ONLINE"));
}

TEST_F(AtOutdial, TheModemCheckLeavesTheModemInHayesModeForHayesDialling) {
  Reach("CAPAL");
  const ModemCheckResult r = ModemCheck(c_, 'H');
  EXPECT_EQ(r.answer, 2);
  EXPECT_TRUE(r.goOn);
  EXPECT_EQ(DialBbs(c_, "555-0142", 'H'), BbsResult::Connected);
  // DialBbs returns as soon as NNECT is complete, so the speed after it is still unread.
  c_.EchoUntilQuiet();
  EXPECT_TRUE(Saw("RINGING") && Saw("CONNECT 1200"));
}

TEST_F(AtOutdial, AHayesOnlyOutdialEchoesCtrlEAndTheDialerTurnsToHayes) {
  Reach("TXDAL", true);
  const ModemCheckResult r = ModemCheck(c_, 'R');
  EXPECT_EQ(r.answer, 2);
  EXPECT_TRUE(r.goOn);
  // No "*" followed Ctrl-E but its echo did, so the check changed the mode. The dial below has to
  // use r.mode, not the 'R' that was asked for.
  EXPECT_EQ(r.mode, 'H');
  EXPECT_EQ(DialBbs(c_, "555-0142", r.mode), BbsResult::Connected);
  c_.EchoUntilQuiet();
  EXPECT_TRUE(Saw("CONNECT 2400"));
  EXPECT_TRUE(Saw("Lone Star BBS"));
}

TEST_F(AtOutdial, TheModemCheckSeesTelenetsPromptWhenNoCityIsConnected) {
  ASSERT_EQ(DialTelenet(c_, false, '8'), LocalResult::Connected);
  ASSERT_TRUE(SeesNetworkPrompt(c_));
  // With no city connected the check's commands go to Telenet itself, and its prompt matches "@",
  // the fourth target.
  EXPECT_EQ(ModemCheck(c_, 'R').answer, 4);
}

struct DialCase {
  const char* number;
  char mode;
  BbsResult result;
};

// Each number dialled on a fresh city connection, with the dialer's own
// follow-up (carriage returns, pauses, messages) after the result.
TEST_F(AtOutdial, EveryDialOutcomeGivesTheResultTheDialerLooksFor) {
  // The mode can change the result for one number. 555-0155 sends ANSWER but no ONLINE in Racal
  // mode, which gives AnswerTone, while in Hayes mode no target arrives within 40 seconds and the
  // dial times out.
  const DialCase cases[] = {
      {"555-0142", 'R', BbsResult::Connected}, {"555-0100", 'R', BbsResult::Busy},
      {"555-0123", 'R', BbsResult::Voice},     {"555-0199", 'R', BbsResult::TimedOut},
      {"555-0155", 'R', BbsResult::AnswerTone}, {"555-0000", 'R', BbsResult::Voice},
      {"555-0142", 'H', BbsResult::Connected}, {"555-0100", 'H', BbsResult::Busy},
      {"555-0123", 'H', BbsResult::Voice},     {"555-0199", 'H', BbsResult::TimedOut},
      {"555-0155", 'H', BbsResult::TimedOut},
  };
  for (const DialCase& k : cases) {
    // A new world for each case keeps busy counts and used-up outcomes from reaching the next one.
    World world(DefaultScenario());
    Clock clock;
    Caller c(world, clock);
    ASSERT_TRUE(ReachCity(c, "CAPAL"));
    c.Purge();
    ASSERT_TRUE(ModemCheck(c, k.mode).goOn);
    // Comparing the names makes a failure print words such as Busy in place of enum numbers.
    EXPECT_STREQ(Name(DialBbs(c, k.number, k.mode)), Name(k.result)) << k.number << " " << k.mode;
  }
}

TEST_F(AtOutdial, FailedNoDialToneAndADroppedCommandInRacalMode) {
  Reach("TSTCY");
  ASSERT_TRUE(ModemCheck(c_, 'R').goOn);
  EXPECT_STREQ(Name(DialBbs(c_, "555-0001", 'R')), "Failed");
  EXPECT_TRUE(Saw("FAILED CALL"));  // read on by the dialer's EchoUntilQuiet
  EXPECT_STREQ(Name(DialBbs(c_, "555-0002", 'R')), "NoDialTone");
  EXPECT_STREQ(Name(DialBbs(c_, "555-0003", 'R')), "Again");  // the "*" came back
  // The second outcome set for this number, so the same command now goes through.
  EXPECT_STREQ(Name(DialBbs(c_, "555-0003", 'R')), "Connected");
}

TEST_F(AtOutdial, FailedAndNoDialToneInHayesMode) {
  Reach("TSTCY");
  ASSERT_TRUE(ModemCheck(c_, 'H').goOn);
  // The result comes only after the full 40 second wait. The carriage returns that DialBbs then
  // sends must leave the modem ready for the next number.
  EXPECT_STREQ(Name(DialBbs(c_, "555-0001", 'H')), "TimedOut");  // NO CARRIER is no target
  EXPECT_STREQ(Name(DialBbs(c_, "555-0002", 'H')), "NoDialTone");
  EXPECT_STREQ(Name(DialBbs(c_, "555-0004", 'H')), "Connected");
}

// One dialling run through several entries: what the modem says after one
// result must not be taken for the next number's result.
TEST_F(AtOutdial, ARunOfNumbersInRacalModeEndsEachCallCleanly) {
  Reach("CAPAL");
  ASSERT_TRUE(ModemCheck(c_, 'R').goOn);
  // 555-0111 is busy on its first two calls and answers the third, so its three entries must stay
  // in this order. 555-0100 is busy both times.
  const DialCase run[] = {
      {"555-0100", 'R', BbsResult::Busy},       {"555-0123", 'R', BbsResult::Voice},
      {"555-0155", 'R', BbsResult::AnswerTone}, {"555-0199", 'R', BbsResult::TimedOut},
      {"555-0111", 'R', BbsResult::Busy},       {"555-0100", 'R', BbsResult::Busy},
      {"555-0111", 'R', BbsResult::Busy},       {"555-0111", 'R', BbsResult::Connected},
  };
  for (const DialCase& k : run) EXPECT_STREQ(Name(DialBbs(c_, k.number, 'R')), Name(k.result)) << k.number;
}

TEST_F(AtOutdial, ARunOfNumbersInHayesModeEndsEachCallCleanly) {
  Reach("CAPAL");
  ASSERT_TRUE(ModemCheck(c_, 'H').goOn);
  // Starts with a time-out, so the calls after it show that the unanswered one was really ended.
  const DialCase run[] = {
      {"555-0199", 'H', BbsResult::TimedOut}, {"555-0111", 'H', BbsResult::Busy},
      {"555-0123", 'H', BbsResult::Voice},    {"555-0111", 'H', BbsResult::Busy},
      {"555-0111", 'H', BbsResult::Connected},
  };
  for (const DialCase& k : run) EXPECT_STREQ(Name(DialBbs(c_, k.number, 'H')), Name(k.result)) << k.number;
}

TEST_F(AtOutdial, TheSpaceBarAndEscEndARingingCallAndTheModemDialsOn) {
  Reach("CAPAL");
  ASSERT_TRUE(ModemCheck(c_, 'R').goOn);
  // The key falls due 3 seconds from now, well inside the 40 second wait on a number that only
  // rings. It stays pending across the waits that DialBbs restarts on each ING.
  c_.PressKey(3000, ' ');
  EXPECT_STREQ(Name(DialBbs(c_, "555-0199", 'R')), "Skipped");
  // Esc makes WaitFor return 0, which DialBbs handles in its default case with a single carriage
  // return and no pause. The dial that follows shows that this was enough to end the call.
  c_.PressKey(3000, 27);
  EXPECT_STREQ(Name(DialBbs(c_, "555-0199", 'R')), "Aborted");
  EXPECT_STREQ(Name(DialBbs(c_, "555-0142", 'R')), "Connected");
}

TEST_F(AtOutdial, TheSetUpSequencesOfBothModesLeaveTheModemReadyToDial) {
  Reach("CAPAL");
  ASSERT_TRUE(ModemCheck(c_, 'R').goOn);
  OutdialSetupSequence(c_, 'R');
  // The second text answers the "19" and "1" that the sequence sends on separate lines.
  EXPECT_TRUE(Saw("OPTION? ") && Saw("PARAMETER 19 SET TO 1"));
  EXPECT_STREQ(Name(DialBbs(c_, "555-0142", 'R')), "Connected");

  // The Hayes half runs in a world of its own, so nothing that the Racal sequence set can affect
  // it.
  World world(DefaultScenario());
  Clock clock;
  Caller h(world, clock);
  ASSERT_TRUE(ReachCity(h, "CAPAL"));
  h.Purge();
  ASSERT_TRUE(ModemCheck(h, 'H').goOn);
  OutdialSetupSequence(h, 'H');  // "AT*E1" with no carriage return
  EXPECT_STREQ(Name(DialBbs(h, "555-0142", 'H')), "Connected");
}

class LeftInAnswerMode : public AtOutdial {
 protected:
  LeftInAnswerMode() : AtOutdial(WithTestCity(OutdialStart::Answer)) {}
};

TEST_F(LeftInAnswerMode, TheModemCheckResetsTheModemInBothModes) {
  for (char mode : {'R', 'H'}) {
    // The check takes the modem out of answer mode, so each mode needs a world where that has not
    // happened yet.
    World world(WithTestCity(OutdialStart::Answer));
    Clock clock;
    Caller c(world, clock);
    ASSERT_TRUE(ReachCity(c, "TSTCY"));
    c.Purge();
    const ModemCheckResult r = ModemCheck(c, mode);
    // ANSWER is the third target, and it leads ModemCheck through its longer recovery: "*", IDLE,
    // then OK.
    EXPECT_EQ(r.answer, 3) << mode;
    EXPECT_TRUE(r.goOn) << mode;
    EXPECT_STREQ(Name(DialBbs(c, "555-0004", mode)), "Connected") << mode;
  }
}

TEST_F(AtOutdial, ABbsLogsTheCallerInAndItsGoodbyeHangsUp) {
  Reach("CAPAL");
  ASSERT_TRUE(ModemCheck(c_, 'R').goOn);
  ASSERT_EQ(DialBbs(c_, "555-0142", 'R'), BbsResult::Connected);
  EXPECT_EQ(c_.WaitFor({"What is your name? "}, 10), 1);
  EXPECT_TRUE(Saw("Quiet Harbor BBS") && Saw("\x1b[2J"));
  c_.Send("Sam Spade\r");
  EXPECT_EQ(c_.WaitFor({"Password: "}, 5), 1);
  EXPECT_TRUE(Saw("Sam Spade"));
  c_.Send("secret\r");
  EXPECT_EQ(c_.WaitFor({"Command: "}, 5), 1);
  // Each of the six letters of the password comes back as a dot, which gives the six dots looked
  // for here.
  EXPECT_TRUE(Saw("......") && !Saw("secret") && Saw("Welcome to Quiet Harbor BBS, Sam Spade!"));
  c_.Send("G\r");
  EXPECT_EQ(c_.WaitFor({"NO CARRIER"}, 5), 1);
  EXPECT_EQ(c_.seen().find('@'), std::string::npos);  // no BBS text holds one
  // Clears what followed NO CARRIER, so that the check below judges only new replies.
  c_.Purge();
  EXPECT_TRUE(ModemCheck(c_, 'R').goOn);  // the outdial modem is idle again
}

TEST_F(AtOutdial, ABbsServesOneCallerAtATime) {
  Reach("CAPAL");
  // Both callers use one world and one clock. While one of them waits, time passes for the other
  // too, and what arrives for it stays unread on its line.
  Caller other(world_, clock_);
  ASSERT_TRUE(ReachCity(other, "CAPAL"));
  other.Purge();
  ASSERT_TRUE(ModemCheck(c_, 'R').goOn);
  ASSERT_TRUE(ModemCheck(other, 'R').goOn);
  ASSERT_EQ(DialBbs(c_, "555-0142", 'R'), BbsResult::Connected);
  // The number is busy only because the first caller holds it; the same dial connects once that
  // call has ended.
  EXPECT_EQ(DialBbs(other, "555-0142", 'R'), BbsResult::Busy);
  c_.line().SetDtr(false);  // the first caller hangs up
  // The carrier is gone at once, without any time passing in between.
  EXPECT_FALSE(c_.line().Carrier());
  EXPECT_EQ(DialBbs(other, "555-0142", 'R'), BbsResult::Connected);
}

TEST_F(AtOutdial, DisconnectingTheCityFromABbsCallFreesTheBbs) {
  Reach("CAPAL");
  ASSERT_TRUE(ModemCheck(c_, 'R').goOn);
  ASSERT_EQ(DialBbs(c_, "555-0142", 'R'), BbsResult::Connected);
  EXPECT_EQ(CityPromptCheck(c_), -1);  // the BBS, not Telenet, answers the carriage return
  // This must get past the BBS and the outdial modem to reach Telenet, and it ends the city call
  // while the local call stays up.
  EXPECT_TRUE(DisconnectCity(c_));
  c_.EchoUntilQuiet();
  EXPECT_TRUE(Saw("CAPAL DISCONNECTED"));
  EXPECT_TRUE(c_.line().Carrier());  // still at Telenet
  // A second caller proves that the BBS is free, since dialling it while the first call still held
  // it would give Busy.
  Caller other(world_, clock_);
  ASSERT_TRUE(ReachCity(other, "CAPAL"));
  other.Purge();
  ASSERT_TRUE(ModemCheck(other, 'R').goOn);
  EXPECT_EQ(DialBbs(other, "555-0142", 'R'), BbsResult::Connected);
}

TEST(DefaultWorld, NoTextOfAHostOrBbsHoldsAnAtSign) {
  // The dialogue takes an "@" for Telenet's prompt, as in CityPromptCheck and the fourth answer of
  // ModemCheck, so one in a host's text would give a false match. New hosts and boards in the
  // default world have to keep to this.
  const Scenario s = DefaultScenario();
  auto check = [](const Host& h) {
    for (const std::string& text : {h.name, h.banner, h.welcome, DefaultBanner(h.name)})
      EXPECT_EQ(text.find('@'), std::string::npos) << h.name;
  };
  for (const City& c : s.cities)
    for (const Bbs& b : c.bbs) check(b.host);
  // Hosts reached directly from Telenet are held in a list apart from the cities' boards, so they
  // need a loop of their own.
  for (const Direct& d : s.hosts) check(d.host);
}

}  // namespace
}  // namespace netsim::testing
