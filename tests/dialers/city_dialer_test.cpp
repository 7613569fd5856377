// The City Dialer and the disconnect against the simulated world (and, for
// a network that says nothing, a scripted line), in virtual time.
#include <gmock/gmock.h>

#include "config/user_config.h"
#include "dialers/city_dialer.h"
#include "dial_fixture.h"
#include "forms/text.h"
#include "serial/driver.h"
#include "serial/keys.h"
#include "serial/ticks.h"
#include "serial/reply.h"
#include "shell/flags.h"

namespace dialers::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The world is installed before any test body runs, but the port is still closed, so a test may
// replace it as long as it does so before OpenLine or ReachTelenet. Tests that need a scripted
// line derive from DialTest instead.
class CityDialerTest : public DialTest {
 protected:
  CityDialerTest() { UseWorld(netsim::DefaultScenario()); }
  directory::DirList list_;
};

TEST_F(CityDialerTest, ReachesCapalAndPassesTheLineThroughWithTheSetSequence) {
  ReachTelenet();
  Fill(list_, {Entry("CAPAL         ", "Palo Alto", true, "7E1"), Entry("NYNYO", "New York", false)});
  const size_t mark = SentMark();
  // The code comes back as it stands in the entry, padding included, while the command and
  // LastCity.ice below carry it trimmed.
  EXPECT_EQ(CityDialer(list_, 0), "CAPAL         ");
  serial::WaitMs(100);  // the last bytes leave the UART

  const std::string sent = SentText(mark);
  // The command goes out in pieces, with the pauses that SentText writes as {ms}; the plain entry
  // asks for /12, one whose name starts with "#" for /24.
  EXPECT_THAT(sent, HasSubstr("C D/CAPAL{100}/12{200},your id\r{"));
  EXPECT_THAT(sent, HasSubstr("enter it here{200}\r"));
  EXPECT_THAT(sent, HasSubstr("@\r{700}SET?\r{700}CONT\r"));
  // The second SET? is the last thing sent and has no carriage return after it.
  EXPECT_TRUE(sent.ends_with("SET?")) << sent;
  EXPECT_EQ(log_->settings, (pc::LineSettings{57600, 7, 'E', 1}));
  EXPECT_THAT(Alarms(), ElementsAre(2));
  const directory::DirEntry& capal = Find(list_, "CAPAL");
  EXPECT_EQ(capal.Tagged, 0);
  EXPECT_EQ(capal.Trials, 1);
  EXPECT_EQ(capal.LastDate, "06-15");
  EXPECT_EQ(capal.LastTime.substr(0, 3), "20:");
  // An entry that isn't tagged is passed over, without even a trial being counted.
  EXPECT_EQ(Find(list_, "NYNYO").Trials, 0);
  EXPECT_EQ(pc_.ReadFile("LastCity.ice"), "CAPAL\r\n");
  // The mask used while talking to Telenet must be off again, or the eighth bit of everything
  // received later would be lost.
  EXPECT_FALSE(serial::SevenBitMask);
}

TEST_F(CityDialerTest, RejectedNotOperatingAndBusyCitiesGiveWayUntilNewYorkIsFree) {
  ReachTelenet();
  // In sorted order ILCHI comes first, then MABOS, then NYNYO, and the turns below follow from
  // that.
  Fill(list_, {Entry("ILCHI", "Chicago"), Entry("MABOS", "Boston"), Entry("NYNYO", "#New York")});
  const size_t mark = SentMark();
  EXPECT_EQ(CityDialer(list_, 0), "NYNYO");

  EXPECT_TRUE(Shown(" Target is rejecting connection, removing from queue..."));
  EXPECT_TRUE(Shown(" Target is not operating, dialing next..."));
  // ILCHI once, then MABOS and NYNYO (busy twice) take turns until NYNYO is free.
  EXPECT_EQ(Find(list_, "ILCHI").Trials, 1);
  EXPECT_EQ(Find(list_, "ILCHI").Tagged, 0);
  // After ILCHI is gone the calls run MABOS, NYNYO busy, MABOS, NYNYO busy, MABOS, NYNYO
  // connected: three trials each.
  EXPECT_EQ(Find(list_, "MABOS").Trials, 3);
  EXPECT_EQ(Find(list_, "MABOS").Tagged, 1);
  EXPECT_EQ(Find(list_, "NYNYO").Trials, 3);
  EXPECT_EQ(Find(list_, "NYNYO").Tagged, 0);
  // One 5 for the rejection by ILCHI and three for MABOS; the two busy answers are silent, and 2
  // is the connection.
  EXPECT_THAT(Alarms(), ElementsAre(5, 5, 5, 5, 2));
  EXPECT_THAT(SentText(mark), HasSubstr("C D/NYNYO{100}/24{200},your id\r"));
  // The date is written on a connection, not on a trial, so three failed calls leave it alone.
  EXPECT_EQ(Find(list_, "MABOS").LastDate, "Never");
}

// The settle step before each call: a second of quiet, at most ten seconds.
TEST_F(CityDialerTest, TheLineSettlesForASecondBeforeTheConnectCommand) {
  ReachTelenet();
  Fill(list_, {Entry("CAPAL", "Palo Alto")});
  const size_t mark = SentMark();
  CityDialer(list_, 0);
  // The first carriage return makes Telenet answer, and the second of quiet is counted from the
  // end of that answer, which makes 1300 rather than 1000.
  EXPECT_THAT(SentText(mark), ::testing::StartsWith("\r{1300}C D/CAPAL")) << SentText(mark);
}

TEST_F(DialTest, ALineThatNeverGoesQuietIsSettledForTenSecondsAtMost) {
  UseScript({{"\r", "\r\n@" + std::string(3000, 'x')}});  // 27 seconds at 1200 bit/s
  // Overrides the fixture's 57600, at which the 3000 characters would be through in about half a
  // second and the line would go quiet. It has to be set before the port is opened.
  config::Cfg.Baud = 1200;
  OpenLine();
  directory::DirList list;
  Fill(list, {Entry("CAPAL", "Palo Alto")});
  pc_.Pause(12'000);
  pc_.Key(serial::kKeyEsc);  // ends the wait for Telenet's first answer
  CityDialer(list, 0);
  // The ten-second limit ends the settling while characters are still coming in, and the call goes
  // out regardless.
  EXPECT_THAT(SentText(), ::testing::StartsWith("\r{10200}C D/CAPAL")) << SentText();
}

TEST_F(CityDialerTest, AWrongPasswordStopsDialingWithItsMessage) {
  config::Cfg.Password = "not it";
  ReachTelenet();
  Fill(list_, {Entry("CAPAL", "Palo Alto"), Entry("NYNYO", "New York")});
  // A bad password would fail at every city, so the dialer stops instead of going on to NYNYO, and
  // the entry keeps its tag for a later run.
  EXPECT_EQ(CityDialer(list_, 0), "");
  EXPECT_TRUE(Shown(" Your id or password is invalid, check in user configuration..."));
  EXPECT_THAT(Alarms(), ElementsAre(4));
  EXPECT_EQ(Find(list_, "CAPAL").Trials, 1);
  EXPECT_EQ(Find(list_, "CAPAL").Tagged, 1);
  EXPECT_EQ(Find(list_, "NYNYO").Trials, 0);
  EXPECT_FALSE(pc_.Exists("LastCity.ice"));
}

// Direct entries: no "D/", no speed, no SET sequence; the connection mark.
struct DirectCase {
  // The label of the test case; the field without the underscore is the name in the directory
  // entry.
  const char* name_;
  const char* number;
  const char* name;
  // Passed on to CityDialer: with 1 the entry is called directly, with 0 only if its name starts
  // with a star.
  int mode;
  const char* command;  // what is sent from "C " to the first carriage return
};
void PrintTo(const DirectCase& c, std::ostream* os) { *os << c.name_; }
class DirectEntries : public CityDialerTest, public ::testing::WithParamInterface<DirectCase> {};

TEST_P(DirectEntries, ConnectWithoutCitySyntaxAndGiveTheConnectionMark) {
  const DirectCase& c = GetParam();
  ReachTelenet();
  Fill(list_, {Entry(c.number, c.name)});
  const size_t mark = SentMark();
  // The connection mark is returned in place of the entry's number, which is how a caller can tell
  // a direct connection from a city.
  EXPECT_EQ(CityDialer(list_, c.mode), "foobar");
  // Lets the last bytes leave the UART, so that a SET? sent at the very end would show up in the
  // check that there is none.
  serial::WaitMs(100);
  const std::string sent = SentText(mark);
  EXPECT_THAT(sent, HasSubstr(c.command));
  EXPECT_THAT(sent, Not(HasSubstr("SET?")));
  EXPECT_THAT(sent, Not(HasSubstr("D/")));
  // ByStar's number carries a trailing blank, which must not get into the file.
  EXPECT_EQ(pc_.ReadFile("LastCity.ice"), forms::Trim(c.number) + "\r\n");
  EXPECT_EQ(Find(list_, forms::Trim(c.number)).Tagged, 0);
}

// ByMode and ByStar reach the same command by different ways. Pursuit shows that the id is left
// out of its command.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectEntries,
    ::testing::Values(DirectCase{"ByMode", "31106", "Demo host", 1, "C 31106{300},your id\r"},
                      DirectCase{"ByStar", "31106 ", "*Demo host", 0, "C 31106{300},your id\r"},
                      DirectCase{"Pursuit", "PURSUIT", "PC Pursuit", 1, "C PURSUIT{300}\r"}),
    [](const auto& info) { return std::string(info.param.name_); });

TEST_F(CityDialerTest, ACityEntryWithPaddedCodeAndHashAsksForTheFastOutdial) {
  ReachTelenet();
  Fill(list_, {Entry("ABCDE         ", "#Test City")});
  const size_t mark = SentMark();
  // The blanks after the code are kept in the result but are not sent: "/24" follows the last
  // letter directly.
  EXPECT_EQ(CityDialer(list_, 0), "ABCDE         ");
  EXPECT_THAT(SentText(mark), HasSubstr("C D/ABCDE{100}/24{200},your id\r"));
  EXPECT_THAT(SentText(mark), HasSubstr("enter it here{200}\r"));
  EXPECT_EQ(pc_.ReadFile("LastCity.ice"), "ABCDE\r\n");
}

TEST_F(CityDialerTest, WithoutPromptAndWithoutCarrierNothingIsDialled) {
  // Only the port is opened, so there is neither a Telenet prompt nor carrier.
  OpenLine();
  Fill(list_, {Entry("CAPAL", "Palo Alto")});
  pc_.Key('x');
  EXPECT_EQ(CityDialer(list_, 0), "");
  EXPECT_TRUE(Shown("You are not connected to PcPursuit, go to the"));
  EXPECT_TRUE(Shown("Terminal level and dial Telenet (use the F2 key"));
  // One carriage return is sent to look for the prompt; as nothing comes back, no disconnect and
  // no call are tried.
  EXPECT_EQ(SentText(), "\r");
  EXPECT_EQ(Find(list_, "CAPAL").Trials, 0);
  // The key was taken by the notice and isn't left over for whatever reads the keyboard next.
  EXPECT_EQ(pc_.KeysLeft(), 0u);
}

// A line still at a city's outdial modem is disconnected first.
TEST_F(CityDialerTest, ALineStillAtACityIsDisconnectedAndDialingGoesOn) {
  ReachCity("CAPAL");
  Fill(list_, {Entry("NYNYO", "New York"), Entry("TXDAL", "Dallas")});
  const size_t mark = SentMark();
  // NYNYO is called first but is busy for its first two calls, so TXDAL gets the next turn and
  // connects.
  EXPECT_EQ(CityDialer(list_, 0), "TXDAL");
  EXPECT_THAT(SentText(mark), HasSubstr("I\r{700}@\r@\rD\r"));
  // The network confirmed in the first wait, so the dialer had no need of a break.
  EXPECT_EQ(log_->breaks, 0);
}

TEST_F(CityDialerTest, StillConnectedAndPendingCallsAreDisconnectedAndTheEntryTriedAgain) {
  ReachCity("CAPAL");
  serial::WaitMs(1000);
  // The line now shows Telenet's prompt, so the dialer sees no reason to disconnect beforehand and
  // learns of the open city only from the answer to its first call.
  serial::SendString("@\r");  // back to Telenet's command level, the city still up
  ASSERT_EQ(serial::WaitForText("@", 3, false), 1);
  // The "@" just read and anything after it must be gone, or the dialer could take old input for
  // an answer to its own carriage return.
  serial::PurgeInput();
  Fill(list_, {Entry("TXDAL", "Dallas")});
  EXPECT_EQ(CityDialer(list_, 0), "TXDAL");
  EXPECT_TRUE(Shown("Still connected to a city, disconnecting first..."));
  // The refused call counts, and the entry stays in the queue to be called again once the line is
  // free.
  EXPECT_EQ(Find(list_, "TXDAL").Trials, 2);
  // The first 2 belongs to ReachCity, as the tones aren't cleared here; 5 is the notice and the
  // last 2 the connection to TXDAL.
  EXPECT_THAT(Alarms(), ElementsAre(2, 5, 2));
}

// A city whose verdict takes longer than 20 seconds: the time-out, the
// recovery at "@", and the next call finds the first one still pending.
TEST_F(DialTest, AVerdictTooLateIsRecoveredAndThePendingCallDisconnected) {
  netsim::Scenario s = netsim::DefaultScenario();
  netsim::City slow;
  slow.code = "BSLOW";
  // Ninety seconds, far beyond the dialer's 20, so the call is still pending when the next one
  // goes out.
  slow.verdict = 90000;
  s.cities.push_back(slow);
  UseWorld(s);
  ReachTelenet();
  directory::DirList list;
  Fill(list, {Entry("BSLOW", "Slow City"), Entry("CAPAL", "Palo Alto")});
  EXPECT_EQ(CityDialer(list, 0), "CAPAL");
  EXPECT_TRUE(Shown(" Timed out waiting for response, recovering..."));
  EXPECT_TRUE(Shown("Connection Pending on previous city, disconnecting and continuing."));
  EXPECT_EQ(Find(list, "BSLOW").Trials, 1);
  EXPECT_EQ(Find(list, "BSLOW").Tagged, 1);
  // The first call to CAPAL only reveals the pending one; after the disconnect the second gets
  // through.
  EXPECT_EQ(Find(list, "CAPAL").Trials, 2);
  // One 5 for the time-out, one for the pending call, then the connection.
  EXPECT_THAT(Alarms(), ElementsAre(5, 5, 2));
}

// A first answer that never comes, then Telenet's "@" again.
TEST_F(CityDialerTest, NoFirstAnswerIsRecoveredAtThePrompt) {
  ReachTelenet();
  // The blank number sorts before the digits and is called first; an empty address gets no answer.
  Fill(list_, {Entry("     ", "Nowhere"), Entry("31106", "Demo host")});
  EXPECT_EQ(CityDialer(list_, 1), "foobar");
  EXPECT_TRUE(Shown(" Timed out while waiting for response, trying to recover..."));
  EXPECT_THAT(Alarms(), ElementsAre(4, 2));
  // The head is the blank entry: after the recovery the dialer goes on to the next one rather than
  // trying it again.
  EXPECT_EQ(list_.Head->Entry.Trials, 1);
}

// A network that falls silent: both time-outs end in a failed recovery.
struct SilenceCase {
  const char* name;
  std::vector<Rule> rules;
  // What is shown before the recovery starts; it tells which of the two waits ran out.
  const char* timeoutMessage;
  std::vector<int> alarms;
};
void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.name; }
class SilentNetwork : public DialTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(SilentNetwork, EndsWithCouldNotRecover) {
  UseScript(GetParam().rules);
  OpenLine();
  directory::DirList list;
  Fill(list, {Entry("CAPAL", "Palo Alto"), Entry("NYNYO", "New York")});
  EXPECT_EQ(CityDialer(list, 0), "");
  EXPECT_TRUE(Shown(GetParam().timeoutMessage));
  EXPECT_TRUE(Shown("Could not recover, exiting dialer"));
  EXPECT_EQ(Alarms(), GetParam().alarms);
  // A recovery that fails ends the run, although NYNYO is still tagged.
  EXPECT_EQ(Find(list, "NYNYO").Trials, 0);
}

// The first carriage return brings the prompt and the id brings the password question. After that
// no rule is left, so neither the password nor the attempts to recover get an answer.
const std::vector<Rule> kSilentAfterPassword = {{"\r", "\r\n@"}, {"your id\r", "\r\nPASSWORD"}};
// NoVerdict sounds 5 for the time-out and 4 for the failed recovery. NoFirstAnswer sounds 4 for
// both, and Alarms lists them separately because of the silence between them.
INSTANTIATE_TEST_SUITE_P(
    Cases, SilentNetwork,
    ::testing::Values(
        SilenceCase{"NoVerdict", kSilentAfterPassword, " Timed out waiting for response, recovering...", {5, 4}},
        SilenceCase{"NoFirstAnswer", {{"\r", "\r\n@"}}, " Timed out while waiting for response, trying to recover...",
                    {4, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialTest, WithSoundOffNoAlarmSoundsEvenAfterAFailedRecovery) {
  // The script is the one of NoVerdict, which sounds 5 and 4 with the sound on.
  config::Cfg.SoundOn = false;
  UseScript(kSilentAfterPassword);
  OpenLine();
  directory::DirList list;
  Fill(list, {Entry("CAPAL", "Palo Alto")});
  EXPECT_EQ(CityDialer(list, 0), "");
  EXPECT_TRUE(Shown("Could not recover, exiting dialer"));
  EXPECT_TRUE(pc_.Tones().empty());
}

TEST_F(CityDialerTest, AnOnlyEntryThatStaysBusyIsDialledUntilEsc) {
  netsim::Scenario s = netsim::DefaultScenario();
  // Busy as the single state, so the city doesn't become free after a few calls as it does in the
  // default world.
  s.cities[1].states = {netsim::Verdict::Busy};  // NYNYO
  UseWorld(s);
  ReachTelenet();
  Fill(list_, {Entry("NYNYO", "New York")});
  pc_.Pause(60'000);
  pc_.Key(serial::kKeyEsc);
  EXPECT_EQ(CityDialer(list_, 0), "");
  EXPECT_GE(Find(list_, "NYNYO").Trials, 3);
  EXPECT_EQ(Find(list_, "NYNYO").Tagged, 1);
  // Busy answers are silent, and so is leaving with Esc.
  EXPECT_TRUE(Alarms().empty());
}

TEST_F(CityDialerTest, AQueueWithNothingTaggedIsToldAndNotDialled) {
  ReachTelenet();
  Fill(list_, {Entry("CAPAL", "Palo Alto", false)});
  // Taken after Telenet is reached, so only what the dialer itself sends is searched.
  const size_t mark = SentMark();
  EXPECT_EQ(CityDialer(list_, 0), "");
  EXPECT_TRUE(Shown("Dial Queue is empty, cannot continue dialing..."));
  EXPECT_THAT(SentText(mark), Not(HasSubstr("C D/")));
}

// DisconnectCity's two waits: "not" counts only in the first.
struct DisconnectCase {
  const char* name;
  std::vector<Rule> rules;
  // What DisconnectCity must return: whether the network confirmed that the call is gone.
  bool confirmed;
  // 0 if the first wait was enough, 2 if the dialer had to go on to the second.
  int breaks;
};
void PrintTo(const DisconnectCase& c, std::ostream* os) { *os << c.name; }
class Disconnect : public DialTest, public ::testing::WithParamInterface<DisconnectCase> {};

TEST_P(Disconnect, ConfirmsByTheRightAnswer) {
  UseScript(GetParam().rules);
  OpenLine();
  EXPECT_EQ(DisconnectCity(), GetParam().confirmed);
  EXPECT_EQ(log_->breaks, GetParam().breaks);
  // Holds for every outcome, including the failed disconnect.
  EXPECT_FALSE(serial::SevenBitMask);
  EXPECT_THAT(SentText(), ::testing::StartsWith("I\r{700}@\r@\rD\r"));
}

// The 2 in a rule holds its reply back until two breaks have been sent, so the first "D" stays
// unanswered and the second one gets it. There "NOT CONNECTED" gives false but "CALL ABORTED"
// true, whereas "NOT CONNECTED" in the first wait gives true.
INSTANTIATE_TEST_SUITE_P(
    Cases, Disconnect,
    ::testing::Values(DisconnectCase{"NotAtOnce", {{"D\r", "\r\nNOT CONNECTED"}}, true, 0},
                      DisconnectCase{"DisconnectedAtOnce", {{"D\r", "\r\nCAPAL DISCONNECTED"}}, true, 0},
                      DisconnectCase{"NotAfterBreaks", {{"D\r", "\r\nNOT CONNECTED", 2}}, false, 2},
                      DisconnectCase{"AbortedAfterBreaks", {{"D\r", "\r\nCALL ABORTED", 2}}, true, 2},
                      DisconnectCase{"Silence", {}, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialTest, ADisconnectThatFailsStopsTheCityDialerAfterAKey) {
  // Carrier without any answer looks like a line still at a city, so the dialer tries to
  // disconnect before it calls.
  UseScript({});
  OpenLine();
  directory::DirList list;
  Fill(list, {Entry("CAPAL", "Palo Alto")});
  pc_.Pause(30'000);  // after the disconnect's two waits
  pc_.Key('x');
  EXPECT_EQ(CityDialer(list, 0), "");
  EXPECT_TRUE(Shown("Could not disconnect from current connection..."));
  EXPECT_TRUE(Shown("Press any key"));
  EXPECT_THAT(SentText(), HasSubstr("{BREAK}"));
  // With the old connection possibly still up, no call may go out.
  EXPECT_THAT(SentText(), Not(HasSubstr("C D/")));
}

// Telenet's answer leaves the cursor in the middle of the notice's row: the
// notice starts on a row of its own, so that both its lines are there, whole,
// when the key is awaited (the three rows would otherwise keep only the end
// of the first).
TEST_F(DialTest, AFailedDisconnectsNoticeStartsOnARowOfItsOwn) {
  UseScript({{"D\r", "\r\nNOT CONNECTED", 2}});
  OpenLine();
  directory::DirList list;
  Fill(list, {Entry("CAPAL", "Palo Alto")});
  pc_.Pause(30'000);
  // Runs between the pause and the key, while the notice is waiting. Shown would not do here,
  // since it also accepts text that was on the screen at some earlier moment.
  pc_.Check([this] {
    // Padding to the full 50 columns makes leftovers of Telenet's answer on the same row fail the
    // check.
    EXPECT_EQ(pc_.Row(11).substr(14, 50), forms::PadTo("Could not disconnect from current connection...", 50));
    EXPECT_EQ(pc_.Row(12).substr(14, 50), forms::PadTo("Press any key", 50));
    EXPECT_EQ(pc_.Row(13).substr(14, 50), std::string(50, ' '));
  });
  pc_.Key('x');
  EXPECT_EQ(CityDialer(list, 0), "");
}

}  // namespace
}  // namespace dialers::testing
