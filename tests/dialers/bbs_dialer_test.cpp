// The BBS Dialer and the hand-off files against the simulated world's
// outdial modems (and, for a line that says nothing, a scripted one), in
// virtual time, in both modem modes.
#include <gmock/gmock.h>

#include <regex>

#include "config/user_config.h"
#include "dialers/bbs_dialer.h"
#include "directory/dirfile.h"
#include "dial_fixture.h"
#include "serial/driver.h"
#include "serial/keys.h"
#include "serial/ticks.h"
#include "shell/flags.h"

namespace dialers::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Used when AtCity gets builtIn = false; the macro and the path are joined at compile time, so the
// file is found whatever directory the tests run in.
const std::string kOutdials = ZOLT206_SOURCE_DIR "/tests/dialers/worlds/outdials.toml";

// Each test tags a few numbers in list_, runs the real BbsDialer against the simulated outdial and
// then checks four traces: what was sent, what was shown, which alarms sounded and what the
// entries now say.
class BbsDialerTest : public DialTest {
 protected:
  // At city's outdial modem with the BBS Dialer about to start.
  void AtCity(const std::string& city, const char* modemMode = "RACAL", bool builtIn = true) {
    if (builtIn) UseWorld(netsim::DefaultScenario());
    else UseWorldFile(kOutdials);
    // Getting to the city runs the City Dialer itself, which sounds its own alarm, shows its own
    // messages and sends its own bytes. That is why the tones, the shown rows and the mark are
    // reset below, after this call; reset earlier, they would spoil the checks of the BBS Dialer.
    ReachCity(city);
    // The default script has to exist before dialing, since a connection copies it to chain.scr
    // when the entry names no script of its own.
    pc_.WriteFile("generic.scr", "generic login\r\n");
    config::Cfg.ModemMode = modemMode;
    pc_.ClearTones();
    ClearShown();
    mark_ = SentMark();
  }
  std::string Dial(const std::string& city) { return BbsDialer(city + "-1.206", list_); }
  std::string Sent() const { return SentText(mark_); }

  directory::DirList list_;
  size_t mark_ = 0;
};

TEST_F(BbsDialerTest, BusyAndVoiceGiveWayUntilQuietHarborAnswersAndTheLineIsHandedOver) {
  AtCity("CAPAL");
  // The list is sorted by number, so the three are dialled in the order written here: busy, voice,
  // then the one that answers.
  Fill(list_, {Entry("555-0100", "Always Busy BBS"), Entry("555-0123", "Voice Line"),
               Entry("555-0142", "Quiet Harbor BBS", true, "7E1")});
  EXPECT_EQ(BbsDialer("CAPAL-1.206", list_), "foobar");

  const std::string sent = Sent();
  // SentText writes a pause between two pieces as {ms}, rounded to the nearest hundred, so this is
  // a carriage return, about a second of waiting, and then the modem check.
  EXPECT_THAT(sent, ::testing::StartsWith("\r{1000}I\r"));
  EXPECT_THAT(sent, HasSubstr("ATZ\r"));
  EXPECT_THAT(sent, HasSubstr("\x05\r"));
  EXPECT_THAT(sent, HasSubstr("D555-0100\r"));
  EXPECT_THAT(sent, HasSubstr("D555-0123\r"));
  EXPECT_THAT(sent, HasSubstr("D555-0142\r"));
  EXPECT_TRUE(Shown(" Uh-oh, someone answered the phone by voice, Dialing next BBS..."));
  // The busy number sounds nothing; 5 is the voice answer and 2 the connection.
  EXPECT_THAT(Alarms(), ElementsAre(5, 2));
  // Busy keeps a number in the queue for another round, while a voice answer takes it out, as does
  // a connection.
  EXPECT_EQ(Find(list_, "555-0100").Tagged, 1);
  EXPECT_EQ(Find(list_, "555-0123").Tagged, 0);
  const directory::DirEntry& harbor = Find(list_, "555-0142");
  EXPECT_EQ(harbor.Tagged, 0);
  EXPECT_EQ(harbor.Trials, 1);
  EXPECT_EQ(harbor.LastDate, "06-15");
  EXPECT_EQ(harbor.LastTime.substr(0, 3), "20:");
  // The 7E1 comes from the entry and is set on the port at the hand-over; the speed is still the
  // one the fixture configured.
  EXPECT_EQ(log_->settings, (pc::LineSettings{57600, 7, 'E', 1}));
  EXPECT_EQ(pc_.ReadFile("LastCity.ice"), "CAPAL\r\n");
  EXPECT_EQ(pc_.ReadFile("chain.scr"), "generic login\r\n");

  // What the browser then saves, read back.
  directory::SaveDirectory("CAPAL-1.206", list_);
  // The date, the time, the trial count and the tags must survive the directory file, as a later
  // session starts from what was saved there.
  directory::DirList saved;
  directory::LoadDirectory("CAPAL-1.206", saved);
  EXPECT_EQ(Find(saved, "555-0142").LastDate, harbor.LastDate);
  EXPECT_EQ(Find(saved, "555-0142").LastTime, harbor.LastTime);
  EXPECT_EQ(Find(saved, "555-0142").Tagged, 0);
  EXPECT_EQ(Find(saved, "555-0123").Tagged, 0);
  EXPECT_EQ(Find(saved, "555-0100").Tagged, 1);
  EXPECT_EQ(Find(saved, "555-0100").Trials, 1);
}

TEST_F(BbsDialerTest, InHayesModeABusyNumberIsRedialledUntilItAnswersAndItsOwnScriptIsCopied) {
  AtCity("CAPAL", "HAYES");
  const std::string script(5000, 's');  // more than one copy block
  // The entry below pads the name with blanks, so this file is found only if the dialer trims the
  // name first.
  pc_.WriteFile("SECOND.SCR", script);
  pc_.WriteFile("generic.scr", "generic");
  Fill(list_, {Entry("555-0111", "Second Chance BBS", true, "8N1", "SECOND.SCR  ")});
  EXPECT_EQ(Dial("CAPAL"), "foobar");
  EXPECT_THAT(Sent(), Not(HasSubstr("\x05")));
  EXPECT_THAT(Sent(), HasSubstr("ATDT555-0111\r"));
  // Each dialing counts as a trial: two busy answers and the third that connects.
  EXPECT_EQ(Find(list_, "555-0111").Trials, 3);
  EXPECT_EQ(pc_.ReadFile("chain.scr"), script);
}

TEST_F(BbsDialerTest, AHayesOnlyOutdialThatEchoesCtrlEIsDialledInHayesStyle) {
  // The mode is left at RACAL on purpose: the Ctrl-E check still goes out, and the dial command
  // must nevertheless come in the Hayes form.
  AtCity("TXDAL");
  Fill(list_, {Entry("555-0142", "Lone Star BBS")});
  EXPECT_EQ(Dial("TXDAL"), "foobar");
  EXPECT_THAT(Sent(), HasSubstr("\x05\r"));
  EXPECT_THAT(Sent(), HasSubstr("ATDT555-0142\r"));
  EXPECT_THAT(Sent(), Not(HasSubstr("\rD555")));
}

// One queued number per row: what its outcome shows, sounds and leaves.
struct OutcomeCase {
  const char* name;
  const char* city;
  const char* mode;
  const char* number;
  // Empty if no message is looked for, as with the rows that connect.
  const char* message;
  // The whole list in order, so an alarm too many fails the row as well as one missing.
  std::vector<int> alarms;
  // The tag after the run: 0 if the number left the queue, 1 if it would be dialled again.
  int tagged;
  const char* result;
};
// GoogleTest finds this overload by the argument's type and prints the case's name in its reports
// instead of the raw bytes of the struct.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }
class DialOutcomes : public BbsDialerTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(DialOutcomes, AreToldAndActedOn) {
  const OutcomeCase& c = GetParam();
  AtCity(c.city, c.mode, false);
  Fill(list_, {Entry(c.number, "Board")});
  // The keys are queued before the dialer starts, because Dial does not return until the run is
  // over; the long pause lets the outcome come first.
  pc_.Pause(300'000);
  pc_.Key(serial::kKeyEsc);  // ends a run that would go on
  EXPECT_EQ(Dial(c.city), c.result);
  if (*c.message) EXPECT_TRUE(Shown(c.message)) << ::testing::PrintToString(log_->shown);
  EXPECT_EQ(Alarms(), c.alarms);
  // One entry is in the list, so the head is the number that was dialled.
  EXPECT_EQ(list_.Head->Entry.Tagged, c.tagged);
}

// Shown looks for the exact text, so the leading blank and the closing dots have to match too.
constexpr const char* kFailed = " Call failed, BBS not reachable, dialing next BBS...";
constexpr const char* kEmpty = "Dial Queue is empty, cannot continue dialing...";
// In a row with {5, 4}, 5 tells the failed number, which is untagged, and 4 the queue that is
// empty as a result. No dial tone is the modem's trouble rather than the number's: the dialer
// stops at once, so there is a single 4 and the tag stays 1. The rows that connect sound 2 and
// return "foobar".
INSTANTIATE_TEST_SUITE_P(
    Cases, DialOutcomes,
    ::testing::Values(
        OutcomeCase{"FailedRacal", "TSTCY", "RACAL", "555-0001", kFailed, {5, 4}, 0, ""},
        OutcomeCase{"NoDialToneRacal", "TSTCY", "RACAL", "555-0002", " No dial tone from modem, exiting dialer...",
                    {4}, 1, ""},
        OutcomeCase{"NoDialToneHayes", "HAYES", "HAYES", "555-0002", " No dial tone from modem, exiting dialer...",
                    {4}, 1, ""},
        OutcomeCase{"AnswerToneWithoutOnline", "TSTCY", "RACAL", "555-0005", kFailed, {5, 4}, 0, ""},
        OutcomeCase{"NoResultIn40s", "HAYES", "HAYES", "555-0006",
                    " Timed out while waiting for response, dialing next BBS...", {5, 4}, 0, ""},
        OutcomeCase{"VoiceHayes", "HAYES", "HAYES", "555-0007",
                    " Uh-oh, someone answered the phone by voice, Dialing next BBS...", {5, 4}, 0, ""},
        OutcomeCase{"PromptThenAnswer", "TSTCY", "RACAL", "555-0003", "", {2}, 0, "foobar"},
        OutcomeCase{"AnswerModeOutdial", "ANSWR", "RACAL", "555-0004", "", {2}, 0, "foobar"},
        OutcomeCase{"AnswerModeOutdialHayes", "ANSWR", "HAYES", "555-0004", "", {2}, 0, "foobar"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BbsDialerTest, TheRacalPromptComingBackDialsTheSameNumberAgain) {
  AtCity("TSTCY", "RACAL", false);
  Fill(list_, {Entry("555-0003", "Second Try BBS")});
  EXPECT_EQ(Dial("TSTCY"), "foobar");
  // The first call ends in the prompt and the second in an answer; both count, and no other number
  // is in the queue to take the turn.
  EXPECT_EQ(Find(list_, "555-0003").Trials, 2);
}

TEST_F(BbsDialerTest, AnEmptiedQueueIsTold) {
  AtCity("TSTCY", "RACAL", false);
  Fill(list_, {Entry("555-0001", "Failing Line")});
  // The failure untags the only entry, so the search for the next number finds none and the dialer
  // returns an empty string without any key being pressed.
  EXPECT_EQ(Dial("TSTCY"), "");
  EXPECT_TRUE(Shown(kEmpty));
}

TEST_F(BbsDialerTest, TheSpaceBarSkipsARingingNumberWithoutUntaggingIt) {
  AtCity("CAPAL");
  Fill(list_, {Entry("555-0142", "Quiet Harbor BBS"), Entry("555-0199", "Endless Ring")});
  // Quiet Harbor answers at once; so dial the endless ring first.
  Find(list_, "555-0142").Tagged = 0;
  pc_.Pause(20'000);
  // The skip leaves the tag set, and with no other number tagged the same one is dialled again.
  // The Esc further down then ends that second call.
  pc_.Key(' ');
  pc_.Pause(10'000);
  pc_.Key(serial::kKeyEsc);
  EXPECT_EQ(Dial("CAPAL"), "");
  EXPECT_EQ(Find(list_, "555-0199").Tagged, 1);
  // A lower bound, since how often the number comes round before Esc depends on the timing of the
  // calls.
  EXPECT_GE(Find(list_, "555-0199").Trials, 2);
  // Neither the skip nor Esc is an alarm, and the queue never runs empty because the number stays
  // tagged.
  EXPECT_TRUE(Alarms().empty());
}

TEST_F(BbsDialerTest, EscWhileDialingStopsAndHangsTheCallUp) {
  AtCity("CAPAL");
  Fill(list_, {Entry("555-0199", "Endless Ring")});
  pc_.Pause(20'000);
  pc_.Key(serial::kKeyEsc);
  EXPECT_EQ(Dial("CAPAL"), "");
  // Anchored at the end: after the dial command just one more carriage return goes out, which
  // hangs the call up, and nothing follows it. The pause between the two is the time until Esc, so
  // its length is left open.
  EXPECT_TRUE(std::regex_search(Sent(), std::regex(R"(D555-0199\r\{\d+\}\r$)"))) << Sent();
  EXPECT_EQ(Find(list_, "555-0199").Tagged, 1);
  // The script is handed over only on a connection.
  EXPECT_FALSE(pc_.Exists("chain.scr"));
}

TEST_F(BbsDialerTest, AtTelenetsPromptTheUserIsSentToTheCityDialer) {
  UseWorld(netsim::DefaultScenario());
  // AtCity would go on to an outdial modem; this stops one step earlier, with carrier up but no
  // city behind it.
  ReachTelenet();
  Fill(list_, {Entry("555-0142", "Quiet Harbor BBS")});
  pc_.Pause(20'000);
  pc_.Key('x');
  EXPECT_EQ(Dial("CAPAL"), "");
  EXPECT_TRUE(Shown("You are not currently connected to a city..."));
  EXPECT_TRUE(Shown("Go to the City Dialer first..."));
  EXPECT_EQ(Find(list_, "555-0142").Trials, 0);
}

TEST_F(BbsDialerTest, WithoutCarrierNothingIsSentUnlessCarrierIsIgnored) {
  UseWorld(netsim::DefaultScenario());
  // The port is open but nobody has dialled Telenet, so there is no carrier.
  OpenLine();
  Fill(list_, {Entry("555-0142", "Quiet Harbor BBS")});
  pc_.Key('x');
  EXPECT_EQ(Dial("CAPAL"), "");
  EXPECT_TRUE(Shown("You are not connected to PcPursuit, go to the"));
  EXPECT_EQ(SentText(), "");

  // Set after the first run, on the same line and list, so that the flag is the only difference.
  // Nothing had been sent until here, which lets the last check read the log from its start.
  shell::IgnoreCarrier = true;  // the modem check goes out all the same
  pc_.Pause(30'000);
  pc_.Key(serial::kKeyEsc);
  Dial("CAPAL");
  EXPECT_THAT(SentText(), ::testing::StartsWith("\r{1000}I\r"));
}

// The modem check on a line with carrier whose modem answers nothing, stays
// in answer mode, or says OK without the outdial's prompt or echo: each ends
// the dialer, the first two with a message and alarm 4, the last silently.
struct ModemCheckCase {
  const char* name;
  // Answered in order, each rule once; when they are used up the line stays silent.
  std::vector<Rule> rules;
  const char* message;  // nullptr: none
  std::vector<int> alarms;
  const char* sentEnd;  // how what went out ends
};
void PrintTo(const ModemCheckCase& c, std::ostream* os) { *os << c.name; }
class ModemCheck : public BbsDialerTest, public ::testing::WithParamInterface<ModemCheckCase> {};

TEST_P(ModemCheck, EndsTheDialer) {
  const ModemCheckCase& c = GetParam();
  // The scripted line reports carrier from the start, so the dialer gets past its carrier check
  // without Telenet or a city being reached first.
  UseScript(c.rules);
  OpenLine();
  Fill(list_, {Entry("555-0142", "Quiet Harbor BBS")});
  EXPECT_EQ(Dial("CAPAL"), "");
  if (c.message) EXPECT_TRUE(Shown(c.message));
  // Checked in both directions: a case without a message must not show any notice of leaving
  // either.
  EXPECT_EQ(Shown("exiting dialer..."), c.message != nullptr);
  EXPECT_EQ(Alarms(), c.alarms);
  EXPECT_TRUE(SentText().ends_with(c.sentEnd)) << ::testing::PrintToString(SentText());
}

// In StuckInAnswerMode the reply to ATZ is "ANSWER TONE", the two carriage returns then bring the
// "*" prompt, and the "I" that follows gets no answer because both rules are spent. In
// OkWithoutPromptOrEcho, Ctrl-E goes out twice, five seconds apart, before the dialer gives up.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModemCheck,
    ::testing::Values(
        ModemCheckCase{"Silent", {}, " Timed out while waiting for response, exiting dialer...", {4}, "ATZ\r"},
        ModemCheckCase{"StuckInAnswerMode",
                       {{"ATZ\r", "\r\nANSWER TONE\r\n"}, {"\r\r", "\r\n*"}},
                       " Could not invoke proper response from Modem, exiting dialer...",
                       {4},
                       "\r\rI\r"},
        ModemCheckCase{"OkWithoutPromptOrEcho", {{"ATZ\r", "\r\nOK\r\n"}}, nullptr, {}, "\x05\r{5000}\x05\r"}),
    [](const auto& info) { return std::string(info.param.name); });

// The outdial set-up of "-E" in both modes: each piece, and at least its
// pause before the next (the echo of the replies adds to it).
TEST_F(BbsDialerTest, TheOutdialSetupInRacalModeIsAMenuWalk) {
  shell::OutdialSetup = true;
  AtCity("CAPAL");
  Fill(list_, {Entry("555-0142", "Quiet Harbor BBS")});
  EXPECT_EQ(Dial("CAPAL"), "foobar");
  std::smatch m;
  // A named string, because the match holds iterators into it and would dangle with a temporary.
  const std::string sent = Sent();
  // Each group catches the pause after one piece. It is an ASSERT because without a match there
  // are no groups for the loop below to convert.
  ASSERT_TRUE(std::regex_search(sent, m, std::regex(R"(O\r\{(\d+)\}2\r\{(\d+)\}19\r\{(\d+)\}1\r\{(\d+)\})"
                                                    R"(\r\{(\d+)\}\r\{(\d+)\}4\r\{(\d+)\}D555-0142\r)")))
      << sent;
  // In the order of the groups: 1500 follows "O", 2300 follows "2", 1700 follows "19", and the
  // last 1500 stands before the dial command. As the marks are rounded, 1500 stands for 1450 ms or
  // more.
  const int least[] = {1500, 2300, 1700, 1000, 1700, 700, 1500};
  for (int i = 0; i < 7; ++i) EXPECT_GE(std::stoi(m[i + 1]), least[i]) << i;
}

TEST_F(BbsDialerTest, TheOutdialSetupInHayesModeRunsStraightIntoTheDialCommand) {
  shell::OutdialSetup = true;
  AtCity("CAPAL", "HAYES");
  Fill(list_, {Entry("555-0142", "Quiet Harbor BBS")});
  EXPECT_EQ(Dial("CAPAL"), "foobar");
  std::smatch m;
  const std::string sent = Sent();
  // There is no carriage return between the set-up and ATDT, only the pause, so both reach the
  // modem as one line.
  ASSERT_TRUE(std::regex_search(sent, m, std::regex(R"(AT\*E1\{(\d+)\}ATDT555-0142\r)"))) << sent;
  EXPECT_GE(std::stoi(m[1]), 1500);
}

TEST_F(BbsDialerTest, TheCityCodeIsTakenFromTheFileNameOfAnyDirectoryNumber) {
  AtCity("CAPAL");
  Fill(list_, {Entry("555-0142", "Quiet Harbor BBS")});
  // The path, the small letters and the two-digit number must all fall away, leaving the bare code
  // in capitals.
  EXPECT_EQ(BbsDialer("D:\\PCP\\capal-12.206", list_), "foobar");
  EXPECT_EQ(pc_.ReadFile("LastCity.ice"), "CAPAL\r\n");
}

}  // namespace
}  // namespace dialers::testing
