// The caller's modem and Telenet up to the "@" prompt: dialling, the
// wake-up sequences, the terminal and 800-access prompts, hanging up by DTR,
// and the parity bit of network replies on an 8-bit line.
#include <gtest/gtest.h>

#include "dialogue.h"

namespace netsim::testing {
namespace {

// Plays the caller's side of a session against a simulated World and checks the words that come
// back, the carrier and the parity bits. A test adjusts a Scenario if it needs to, builds a World
// from it, and ties a Caller to that World and a Clock. DialTelenet covers the whole dial, while
// Send and the waits are used where single steps matter. The waits return the 1-based place of the
// target that arrived, so the order of a target list is part of each expectation. Each World is
// new, so scripted call outcomes and modem settings do not leak between tests.
struct WakeCase {
  const char* name;
  bool dial2400;
  // This is the character '7' or '8' for DialTelenet, whereas settings holds the number for the
  // line, and the two have to agree.
  char dataBits;
  pc::LineSettings settings;
};
// GoogleTest finds this overload by the argument's type and prints the name in place of the
// struct's raw bytes.
void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }

class WakeUp : public ::testing::TestWithParam<WakeCase> {};

TEST_P(WakeUp, EveryWakeUpSequenceReachesTheTerminalPromptAndTheNetworkPrompt) {
  const WakeCase& p = GetParam();
  World world(DefaultScenario());
  Clock clock;
  Caller c(world, clock, p.settings);
  EXPECT_FALSE(c.line().Carrier());
  ASSERT_EQ(DialTelenet(c, p.dial2400, p.dataBits), LocalResult::Connected);
  EXPECT_TRUE(c.line().Carrier());
  EXPECT_TRUE(c.Saw("TELENET"));
  EXPECT_TRUE(SeesNetworkPrompt(c)) << c.seen();
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Speeds, WakeUp,
    ::testing::Values(WakeCase{"EightBits1200", false, '8', {1200, 8, 'N', 2}},
                      WakeCase{"EightBits2400", true, '8', {2400, 8, 'N', 1}},
                      WakeCase{"SevenBits1200", false, '7', {1200, 7, 'E', 1}},
                      WakeCase{"SevenBits2400", true, '7', {2400, 7, 'E', 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The 9600 port shows the cap: the access number goes no higher than 2400, so the modem reports
// CONNECT 2400.
TEST(LocalModem, ConnectsAtTheFastestSpeedThatPortAndAccessNumberShare) {
  const std::pair<uint32_t, const char*> cases[] = {
      {1200, "\r\nCONNECT 1200\r\n"}, {2400, "\r\nCONNECT 2400\r\n"}, {9600, "\r\nCONNECT 2400\r\n"}};
  for (const auto& [baud, word] : cases) {
    World world(DefaultScenario());
    Clock clock;
    Caller c(world, clock, {baud, 8, 'N', 1});
    c.Send("ATDT555-1212\r");
    EXPECT_EQ(c.WaitFor({"RING"}, 30), 1);
    EXPECT_EQ(c.WaitFor({"CONNECT"}, 30), 1);
    // The wait ends at the word CONNECT itself, so the speed and line end after it have to be
    // collected before the whole line can be looked for.
    c.EchoUntilQuiet();
    EXPECT_TRUE(c.Saw(word)) << baud << ": " << c.seen();
  }
}

TEST(LocalModem, AnswersHayesCommandsWithEchoAndResultWords) {
  World world(DefaultScenario());
  Clock clock;
  Caller c(world, clock);
  // The order matters, because all commands go to one modem that keeps its settings. ATE0 ends the
  // echo, so ATV0 shows only its digit reply, and the last ATZ brings the words back but is itself
  // typed with the echo still off. A line without AT is echoed and gets no result.
  const std::pair<const char*, const char*> cases[] = {
      {"ATZ\r", "ATZ\r\r\nOK\r\n"},       {"AT S7?\r", "AT S7?\r\r\n030\r\n\r\nOK\r\n"},
      {"ATJ\r", "ATJ\r\r\nERROR\r\n"}, {"at&f x4 m1\r", "at&f x4 m1\r\r\nOK\r\n"},
      {"HELLO\r", "HELLO\r"},              {"ATE0\r", "ATE0\r\r\nOK\r\n"},
      {"ATV0\r", "0\r"},                   {"ATZ\r", "\r\nOK\r\n"},
  };
  for (const auto& [command, reply] : cases) {
    c.Send(command);
    c.EchoUntilQuiet();
    // TakeSeen also empties the collected text; otherwise each exact comparison would include the
    // earlier replies.
    EXPECT_EQ(c.TakeSeen(), reply) << command;
  }
}

struct OutcomeCase {
  ModemKind modem;
  Outcome outcome;
  int result;  // of the local dial's targets; -1 when none of them comes
  const char* word;
};

// The local dial's result words for each outcome of a call to the access
// number, in Hayes words and in Racal-Vadic words.
TEST(LocalModem, ReportsEveryOutcomeOfTheCallInItsOwnWords) {
  // A result is the 1-based place in the target list of the wait below: "NO DIAL" is fifth, and
  // Racal's "ON LINE" is caught by "LINE", the third. Hayes's "NO CARRIER" matches no target,
  // hence -1.
  const OutcomeCase cases[] = {
      {ModemKind::Hayes, Outcome::Busy, 2, "BUSY"},
      {ModemKind::Hayes, Outcome::NoDialTone, 5, "NO DIAL TONE"},
      {ModemKind::Hayes, Outcome::Voice, 7, "VOICE"},
      {ModemKind::Hayes, Outcome::Failed, -1, "NO CARRIER"},
      {ModemKind::Racal, Outcome::Answer, 3, "ON LINE"},
      {ModemKind::Racal, Outcome::Busy, 2, "BUSY"},
      {ModemKind::Racal, Outcome::Failed, 6, "FAILED CALL"},
      {ModemKind::Racal, Outcome::Voice, 7, "VOICE"},
  };
  for (const OutcomeCase& k : cases) {
    Scenario s = DefaultScenario();
    s.modem = k.modem;
    s.access[0].calls.outcomes = {k.outcome};
    World world(s);
    Clock clock;
    Caller c(world, clock);
    if (k.modem == ModemKind::Racal) {
      // The Racal modem has to be woken with Ctrl-E and a return, and shows "*" before it takes a
      // dial command.
      c.Send("\x05\r");
      ASSERT_EQ(c.WaitFor({"*"}, 5), 1);
      c.Send("D555-1212\r");
    } else {
      c.Send("ATDT555-1212\r");
    }
    int r;
    // RING is the first target and only means that the call is under way, so the wait is repeated
    // until another word comes or the time runs out.
    do r = c.WaitFor({"RING", "BUSY", "LINE", "CONNECT", "NO DIAL", "FAILED", "VOICE"}, 30);
    while (r == 1);
    EXPECT_EQ(r, k.result) << OutcomeName(k.outcome) << ": " << c.seen();
    c.EchoUntilQuiet();
    EXPECT_TRUE(c.Saw(k.word)) << c.seen();
    EXPECT_EQ(c.line().Carrier(), k.outcome == Outcome::Answer);
  }
}

TEST(LocalModem, ANumberThatIsNotTelenetsIsAnsweredByVoice) {
  World world(DefaultScenario());
  Clock clock;
  Caller c(world, clock);
  EXPECT_EQ(DialTelenet(c, false, '8', "555-9999"), LocalResult::Voice);
}

TEST(LocalModem, ABusyAccessNumberLeavesTheDialToItsTimeOutThenAnswersTheNextCall) {
  Scenario s = DefaultScenario();
  // Each call takes the next outcome, so the first dial is busy and the second is answered.
  s.access[0].calls.outcomes = {Outcome::Busy, Outcome::Answer};
  World world(s);
  Clock clock;
  Caller c(world, clock);
  // The dial has no result of its own for BUSY: the word is seen, yet the call ends as timed out.
  EXPECT_EQ(DialTelenet(c, false, '8'), LocalResult::TimedOut);
  EXPECT_TRUE(c.Saw("BUSY"));
  EXPECT_EQ(DialTelenet(c, false, '8'), LocalResult::Connected);
}

TEST(LocalModem, DroppingDtrHangsUpAndTheNextCallWakesTelenetAgain) {
  World world(DefaultScenario());
  Clock clock;
  Caller c(world, clock);
  ASSERT_EQ(DialTelenet(c, false, '8'), LocalResult::Connected);
  ASSERT_TRUE(SeesNetworkPrompt(c));
  c.line().SetDtr(false);
  // Carrier must fall at once, as nothing is sent or waited for in between.
  EXPECT_FALSE(c.line().Carrier());
  c.Send("ATZ\r");  // a modem without DTR does not listen
  c.EchoUntilQuiet();
  // Clears what came before, so that the next exact comparison covers only the AT sent with DTR
  // back on.
  c.TakeSeen();
  c.line().SetDtr(true);
  c.Send("AT\r");
  c.EchoUntilQuiet();
  EXPECT_EQ(c.TakeSeen(), "AT\r\r\nOK\r\n");
  ASSERT_EQ(DialTelenet(c, false, '8'), LocalResult::Connected);
  EXPECT_TRUE(SeesNetworkPrompt(c));
}

TEST(Telenet, AsksAgainForATerminalIdentifierThatIsNotOne) {
  World world(DefaultScenario());
  Clock clock;
  Caller c(world, clock);
  c.Send("ATDT555-1212\r");
  ASSERT_EQ(c.WaitFor({"CONNECT"}, 30), 1);
  c.Send("\r\r");
  ASSERT_EQ(c.WaitForText("=", 5), 1);
  // An empty line, a D without its digit and plain digits are all refused. Waiting for both
  // prompts makes a wrong acceptance return 2 instead of running into the time limit.
  for (const char* wrong : {"\r", "D\r", "123\r"}) {
    c.Send(wrong);
    EXPECT_EQ(c.WaitFor({"TERMINAL=", "@"}, 5), 1) << wrong;
  }
  c.Send("D1\r");
  EXPECT_EQ(c.WaitFor({"TERMINAL=", "@"}, 5), 2);
}

TEST(Telenet, AnEightHundredAccessNumberAsksForAreaCodeAndExchange) {
  Scenario s = DefaultScenario();
  s.access[0].number = "1-800-555-0100";
  World world(s);
  Clock clock;
  Caller c(world, clock);
  ASSERT_EQ(DialTelenet(c, false, '8', "1-800-555-0100"), LocalResult::Connected);
  EXPECT_EQ(c.WaitFor({"(AAA,LLL)"}, 5), 1);
  EXPECT_FALSE(SeesNetworkPrompt(c));  // an empty answer is asked again
  c.Send("415,555\r");
  EXPECT_EQ(c.WaitForText("@", 5), 1);
}

// A session at "@" that the parity tests below read with all eight bits.
std::string RawSession(Scenario s, pc::LineSettings settings) {
  World world(std::move(s));
  Clock clock;
  Caller c(world, clock, settings);
  EXPECT_EQ(DialTelenet(c, false, settings.dataBits == 7 ? '7' : '8'), LocalResult::Connected);
  // The parity bit is set only on some bytes, so the command is repeated to gather enough reply
  // text for it to show.
  for (int i = 0; i < 8; ++i) {
    c.Send("SET?\r");
    c.EchoUntilQuiet();
  }
  c.Send("D\r");
  c.EchoUntilQuiet();
  return c.seen();
}

size_t WithBit7(const std::string& s) {
  return size_t(std::count_if(s.begin(), s.end(), [](char ch) { return uint8_t(ch) & 0x80; }));
}

// Works on its own copy, so the caller can still count the parity bits in the raw text.
std::string Masked(std::string s) {
  for (char& ch : s) ch = char(uint8_t(ch) & 0x7F);
  return s;
}

TEST(Telenet, NetworkRepliesCarryTheParityBitNowAndThenOnAnEightBitLine) {
  const std::string raw = RawSession(DefaultScenario(), {1200, 8, 'N', 1});
  EXPECT_GT(WithBit7(raw), 0u);
  EXPECT_LT(WithBit7(raw), raw.size() / 2);
  EXPECT_NE(Masked(raw).find("PAR 1:1 2:0"), std::string::npos);
  EXPECT_NE(Masked(raw).find("NOT CONNECTED"), std::string::npos);
  // The prompts themselves stay clean: "@" and "=" are matched unmasked.
  EXPECT_EQ(raw.find(char(0xC0)), std::string::npos);
  // BD is "=" (3D) with bit 7 set, just as C0 above is "@" (40) with bit 7 set.
  EXPECT_EQ(raw.find(char(0xBD)), std::string::npos);
  // Eight SET? and one D are sent, so at least nine prompts must come back.
  EXPECT_GE(std::count(raw.begin(), raw.end(), '@'), 9);
}

TEST(Telenet, ParityNoiseIsRepeatableAndFollowsTheSeedAndTheLineFormat) {
  Scenario other = DefaultScenario();
  other.seed = 7;
  Scenario none = DefaultScenario();
  none.parityPercent = 0;
  const std::string a = RawSession(DefaultScenario(), {1200, 8, 'N', 1});
  EXPECT_EQ(a, RawSession(DefaultScenario(), {1200, 8, 'N', 1}));
  EXPECT_NE(a, RawSession(other, {1200, 8, 'N', 1}));
  // The seed may only move the parity bits; with bit 7 masked off, both sessions must read the
  // same.
  EXPECT_EQ(Masked(a), Masked(RawSession(other, {1200, 8, 'N', 1})));
  EXPECT_EQ(WithBit7(RawSession(none, {1200, 8, 'N', 1})), 0u);
  EXPECT_EQ(WithBit7(RawSession(DefaultScenario(), {1200, 7, 'E', 1})), 0u);
}

}  // namespace
}  // namespace netsim::testing
