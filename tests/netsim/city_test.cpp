// Telenet's "@" command level and PC Pursuit, as the City Dialer meets
// them: connects at 12 and 24, every verdict, the pending and still
// connected answers, the escape back to "@", SET, CONT and the disconnect.
#include <gtest/gtest.h>

#include "dialogue.h"

namespace netsim::testing {
namespace {

// A line at Telenet's "@" prompt, as the City Dialer finds it.
class AtNetworkPrompt : public ::testing::Test {
 protected:
  explicit AtNetworkPrompt(Scenario s = DefaultScenario()) : world_(std::move(s)), c_(world_, clock_) {}
  // Ends with the line at "@" and the mask on. ConnectCity sets the mask for itself and puts back
  // what it found, so the tests' own waits between the commands run masked too.
  void SetUp() override {
    ASSERT_EQ(DialTelenet(c_, false, '8'), LocalResult::Connected);
    ASSERT_TRUE(SeesNetworkPrompt(c_));
    c_.sevenBitMask = true;
    ASSERT_EQ(CityPromptCheck(c_), 1);
  }
  bool Saw(const std::string& text) const { return c_.Saw(text); }

  // The order of these three matters: the caller keeps references to the world and the clock, so
  // both must be built before it and destroyed after it.
  World world_;
  Clock clock_;
  Caller c_;
};

class Connects : public AtNetworkPrompt, public ::testing::WithParamInterface<bool> {};

TEST_P(Connects, ToTheCitysOutdialModemAtTheAskedSpeed) {
  const bool speed24 = GetParam();
  const CityTry t = ConnectCity(c_, "CAPAL", speed24);
  // The numbers are places in ConnectCity's target lists: 3 in the first is PASS, the password
  // prompt, and 3 in the second is ECTED, the tail of CONNECTED.
  EXPECT_EQ(t.first, 3);
  EXPECT_EQ(t.second, 3);
  EXPECT_TRUE(Saw("CAPAL CONNECTED"));
  EXPECT_FALSE(Saw("enter it here"));  // the password is not echoed
  AfterCityConnect(c_);
  c_.sevenBitMask = false;
  c_.EchoUntilQuiet();
  EXPECT_TRUE(Saw("PAR 1:1 2:0"));  // the SET sequence's answer
  // What is still unread must go first, or ModemCheck could take an old "@" or "*" for its answer.
  c_.Purge();
  const ModemCheckResult check = ModemCheck(c_, 'H');  // the outdial modem is on the line
  EXPECT_EQ(check.answer, 2);
  c_.TakeSeen();
  EXPECT_EQ(DialBbs(c_, "555-0142", 'H'), BbsResult::Connected);
  c_.EchoUntilQuiet();
  EXPECT_TRUE(Saw(speed24 ? "CONNECT 2400" : "CONNECT 1200")) << c_.seen();
}

INSTANTIATE_TEST_SUITE_P(Speeds, Connects, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "At24" : "At12"; });

struct VerdictCase {
  const char* city;
  const char* password;
  // The place of the expected verdict in ConnectCity's second list: BUSY 1, REJE 2, ECTED 3, NOT
  // 4, BAD 5.
  int second;
  const char* text;
};

TEST_F(AtNetworkPrompt, GivesEveryVerdictAndComesBackToTheNetworkPrompt) {
  // MABOS and ZZZZZ both give 4, because "NOT OPERATING" and "NOT REACHABLE" match on the same
  // word; only the text tells them apart.
  const VerdictCase cases[] = {
      {"ILCHI", "enter it here", 2, "ILCHI REJECTING"},
      {"MABOS", "enter it here", 4, "MABOS NOT OPERATING"},
      {"CAPAL", "wrong", 5, "BAD PASSWORD"},
      {"ZZZZZ", "enter it here", 4, "ZZZZZ NOT REACHABLE"},
      {"NYNYO", "enter it here", 1, "NYNYO BUSY"},
  };
  for (const VerdictCase& k : cases) {
    c_.TakeSeen();
    const CityTry t = ConnectCity(c_, k.city, false, false, "your id", k.password);
    EXPECT_EQ(t.first, 3) << k.city;
    EXPECT_EQ(t.second, k.second) << k.city;
    // ConnectCity returns on the byte that completes its target, for example after the REJE of
    // REJECTING, so the rest of the line has to be read before Saw can find the whole text.
    c_.EchoUntilQuiet();
    EXPECT_TRUE(Saw(k.text)) << c_.seen();
    EXPECT_EQ(CityPromptCheck(c_), 1) << k.city;
  }
}

TEST_F(AtNetworkPrompt, ABusyCityAnswersOnTheThirdCall) {
  // The two busy answers must come first, since the world counts the calls to this city; the third
  // gets through even though it asks for the other speed.
  EXPECT_EQ(ConnectCity(c_, "NYNYO", false).second, 1);
  EXPECT_EQ(ConnectCity(c_, "NYNYO", false).second, 1);
  EXPECT_EQ(ConnectCity(c_, "NYNYO", true).second, 3);
  EXPECT_TRUE(Saw("NYNYO CONNECTED"));
}

TEST_F(AtNetworkPrompt, AnIdIsCheckedWithoutRegardToLetterCase) {
  EXPECT_EQ(ConnectCity(c_, "ABCDE", true, false, "YOUR ID").second, 3);
}

TEST_F(AtNetworkPrompt, AStillConnectedCityIsDisconnectedAndDialledAgain) {
  ASSERT_EQ(ConnectCity(c_, "CAPAL", false).second, 3);
  c_.WaitMs(1000);
  c_.Send("@");  // after a pause: back to Telenet
  ASSERT_EQ(c_.WaitForText("@", 2), 1);
  EXPECT_EQ(CityPromptCheck(c_), 1);
  // The answer is STILL, so ConnectCity stops before the password and leaves the second value at
  // 0. ILCHI can give its own verdict, 2 for REJECTING, only after the D below has ended the call
  // to CAPAL.
  EXPECT_EQ(ConnectCity(c_, "ILCHI", false).first, 2);
  c_.Send("D\r");
  EXPECT_EQ(c_.WaitFor({"CAPAL DISCONNECTED"}, 5), 1);
  EXPECT_EQ(ConnectCity(c_, "ILCHI", false).second, 2);
}

class PendingCity : public AtNetworkPrompt {
 protected:
  // Static because it runs before the base class is built, to make the scenario that the base
  // constructor takes.
  static Scenario SlowPaloAlto() {
    Scenario s = DefaultScenario();
    s.cities[0].verdict = 25000;  // longer than the dialer waits for a verdict
    return s;
  }
  PendingCity() : AtNetworkPrompt(SlowPaloAlto()) {}
};

TEST_F(PendingCity, ACallStillBeingSetUpIsReportedPendingAndCanBeAborted) {
  // The password is accepted but no verdict comes within ConnectCity's 20 seconds, hence -1. The
  // next command then meets PEND, which is 1 in the first list.
  EXPECT_EQ(ConnectCity(c_, "CAPAL", false).second, -1);
  c_.Send("\r");  // the dialer's recovery
  ASSERT_EQ(c_.WaitForText("@", 5), 1);
  c_.Purge();
  EXPECT_EQ(ConnectCity(c_, "ILCHI", false).first, 1);
  c_.Send("D\r");
  EXPECT_EQ(c_.WaitFor({"CALL ABORTED"}, 5), 1);
  EXPECT_EQ(ConnectCity(c_, "ILCHI", false).second, 2);
  // Thirty seconds outlast the 25000 set for the verdict, so one that had survived the abort would
  // have shown up by now.
  c_.WaitMs(30000);  // the aborted call's verdict never comes
  c_.EchoUntilQuiet();
  EXPECT_FALSE(Saw("CAPAL CONNECTED"));
}

TEST_F(AtNetworkPrompt, DisconnectCityEndsACallAndSaysNotConnectedWithoutOne) {
  ASSERT_EQ(ConnectCity(c_, "CAPAL", false).second, 3);
  AfterCityConnect(c_);
  c_.EchoUntilQuiet();
  c_.Purge();
  EXPECT_EQ(CityPromptCheck(c_), -1);  // the outdial modem has no "@"
  c_.TakeSeen();
  EXPECT_TRUE(DisconnectCity(c_));
  c_.EchoUntilQuiet();
  EXPECT_TRUE(Saw("CAPAL DISCONNECTED")) << c_.seen();
  c_.TakeSeen();
  // With no call left the reply is NOT CONNECTED. DisconnectCity still returns true, because its
  // first wait accepts "not" as well as "isconn" and "abort".
  EXPECT_TRUE(DisconnectCity(c_));
  c_.EchoUntilQuiet();
  EXPECT_TRUE(Saw("NOT CONNECTED"));
  EXPECT_EQ(ConnectCity(c_, "CAPAL", true).second, 3);
}

TEST_F(AtNetworkPrompt, BreakEscapesFromTheConnectionToTheNetworkPrompt) {
  ASSERT_EQ(ConnectCity(c_, "CAPAL", false).second, 3);
  c_.EchoUntilQuiet();
  c_.SendBreak();
  EXPECT_EQ(c_.WaitForText("@", 1), 1);
  // CONT takes the line back to the connection that the break left open, so the ATZ that follows
  // reaches the outdial modem and not Telenet.
  c_.Send("CONT\r");
  c_.Send("ATZ\r");
  EXPECT_EQ(c_.WaitFor({"OK"}, 2), 1);  // the outdial modem again
}

TEST_F(AtNetworkPrompt, AnAtSignTypedWithoutAPauseGoesToTheConnection) {
  ASSERT_EQ(ConnectCity(c_, "CAPAL", false).second, 3);
  c_.Send("x");
  // A tenth of a second is too short to count as a pause, while the full second in the still
  // connected test is long enough for "@" to escape.
  c_.WaitMs(100);
  c_.Send("@y");
  c_.EchoUntilQuiet();
  EXPECT_TRUE(Saw("x@y"));  // echoed by the outdial modem, not Telenet's prompt
  c_.Send("\rATZ\r");
  EXPECT_EQ(c_.WaitFor({"OK", "@"}, 2), 1);
}

TEST_F(AtNetworkPrompt, SetListsAndChangesThePadParameters) {
  // The order matters, as each command works on what the ones before it left. The second SET?
  // shows that the two refused commands changed nothing: 2 is still 1 and 3 is still 0.
  const std::pair<const char*, const char*> cases[] = {
      {"SET?\r", "PAR 1:1 2:0 3:2"},
      {"SET 2:1, 3:0\r", "\r\n@"},
      {"PAR?\r", "PAR 1:1 2:1 3:0"},
      {"SET 99:1\r", "ILLEGAL PARAMETER"},
      {"SET 2:x\r", "ILLEGAL PARAMETER"},
      {"SET?\r", "PAR 1:1 2:1 3:0"},
      {"CONT\r", "NOT CONNECTED"},
      {"HELLO\r", "\r\n?\r\n@"},
  };
  for (const auto& [command, reply] : cases) {
    c_.TakeSeen();
    c_.Send(command);
    c_.EchoUntilQuiet();
    EXPECT_TRUE(Saw(reply)) << command << " -> " << c_.seen();
  }
  // Parameter 2 makes Telenet echo what goes to the connection.
  ASSERT_EQ(ConnectCity(c_, "CAPAL", false).second, 3);
  c_.TakeSeen();
  c_.Send("AT\r");
  c_.EchoUntilQuiet();
  // Each letter shows twice, once from Telenet and once from the outdial modem's own echo.
  EXPECT_TRUE(Saw("AATT"));
}

TEST_F(AtNetworkPrompt, WithoutTheEscapeParameterOnlyBreakLeavesTheConnection) {
  // The reply needs no wait here, because ConnectCity first lets the line settle and its first
  // wait then reads past what is left.
  c_.Send("SET 1:0\r");
  ASSERT_EQ(ConnectCity(c_, "CAPAL", false).second, 3);
  c_.EchoUntilQuiet();
  c_.TakeSeen();
  c_.Send("@");
  c_.EchoUntilQuiet();
  EXPECT_EQ(c_.seen(), "@");  // the outdial modem's echo, and no prompt of Telenet's
  c_.SendBreak();
  EXPECT_EQ(c_.WaitForText("@", 1), 1);
}

TEST_F(AtNetworkPrompt, ThePursuitServiceConnectsWithoutIdOrPassword) {
  // With this name ConnectCity sends just "C PURSUIT" and a carriage return, and presets the first
  // value to 3 without waiting, so only the verdict is worth checking.
  const CityTry t = ConnectCity(c_, "PURSUIT", false, true);
  EXPECT_EQ(t.second, 3);
  c_.EchoUntilQuiet();
  EXPECT_TRUE(Saw("PURSUIT CONNECTED"));
  EXPECT_TRUE(Saw("PC Pursuit reaches the outdial modems"));
  EXPECT_FALSE(Saw("PASSWORD"));
}

TEST_F(AtNetworkPrompt, ADirectHostAsksForAPasswordAndItsGoodbyeEndsTheCall) {
  // The direct form leaves out "D/" and the speed but still sends the id and the password to
  // Telenet. The "Password: " awaited below comes later, after the connection.
  const CityTry t = ConnectCity(c_, "31106", false, true);
  EXPECT_EQ(t.first, 3);
  EXPECT_EQ(t.second, 3);
  EXPECT_EQ(c_.WaitFor({"Password: "}, 5), 1);
  c_.Send("secret\r");
  EXPECT_EQ(c_.WaitFor({"Command: "}, 5), 1);
  c_.Send("G\r");
  EXPECT_EQ(c_.WaitFor({"31106 DISCONNECTED"}, 5), 1);
  EXPECT_EQ(c_.WaitForText("@", 1), 1);
}

}  // namespace
}  // namespace netsim::testing
