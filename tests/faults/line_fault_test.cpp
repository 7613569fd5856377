// Faults on the line while the dialers talk to the simulated world: the line
// falls (carrier gone, nothing more heard) at a chosen moment of the Telenet
// call, the City Dialer, the BBS Dialer and the city disconnect; each goes on
// as its time-outs and recoveries say, with their messages and alarms, and
// ends. Through the City flow the browsers still save their directories whole.
#include <gmock/gmock.h>

#include "config/color_config.h"
#include "config/user_config.h"
#include "dialers/bbs_dialer.h"
#include "dialers/city_dialer.h"
#include "dialers/dial_fixture.h"
#include "dialers/telenet.h"
#include "directory/dirfile.h"
#include "faults/fault_line.h"
#include "serial/keys.h"
#include "serial/replace_file.h"
#include "serial/ticks.h"
#include "shell/program.h"

namespace {

using dialers::testing::DialTest;
using dialers::testing::Entry;
using dialers::testing::Fill;
using faults::Fall;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

const std::string kNoCarrier = "\r\nNO CARRIER\r\n";
// The outdial modem rings in Racal-Vadic words (the local modem says "RINGING").
const std::string kOutdialRinging = "RINGING...";

class LineFault : public DialTest {
 protected:
  LineFault() { config::Colors = config::ColorConfig{}; }
  void Falls(Fall fall) {
    UseWorld(netsim::DefaultScenario(), [this, fall](std::unique_ptr<pc::LineDevice> inner) {
      auto line = std::make_unique<faults::FallingLine>(std::move(inner), fall);
      line_ = line.get();
      return line;
    });
  }
  bool Fallen() const { return line_ && line_->Fallen(); }

 public:
  // The runs of the table below: what the dialer returned.
  static std::string Telenet(LineFault& t) {
    t.OpenLine();
    t.pc_.Key('1');
    dialers::DialTelenet();
    return "";
  }
  static std::string City(LineFault& t) {
    t.ReachTelenet();
    directory::DirList list;
    Fill(list, {Entry("CAPAL", "Palo Alto")});
    t.pc_.ClearTones();
    return dialers::CityDialer(list, 0);
  }
  static std::string Boards(LineFault& t) {
    t.ReachCity("CAPAL");
    t.pc_.WriteFile("generic.scr", "generic login\r\n");
    directory::DirList list;
    Fill(list, {Entry("555-0142", "Quiet Harbor BBS")});
    t.pc_.ClearTones();
    return dialers::BbsDialer("CAPAL-1.206", list);
  }
  static std::string Disconnect(LineFault& t) {
    t.ReachCity("CAPAL");
    t.pc_.ClearTones();
    t.line_->FallNow();
    return dialers::DisconnectCity() ? "disconnected" : "not disconnected";
  }

 protected:
  faults::FallingLine* line_ = nullptr;
};

// Where the line falls and what the dialer in question does about it.
struct DialFault {
  const char* name;
  Fall fall;
  std::string (*run)(LineFault&);
  std::string result;
  std::vector<std::string> messages;  // shown, in any order
  std::vector<int> alarms;
};

void PrintTo(const DialFault& c, std::ostream* os) { *os << c.name; }

class DialFaults : public LineFault, public ::testing::WithParamInterface<DialFault> {};

TEST_P(DialFaults, TheDialerTimesOutRecoversOrStopsAsItsRepliesSay) {
  const DialFault& c = GetParam();
  Falls(c.fall);
  EXPECT_EQ(c.run(*this), c.result);
  EXPECT_TRUE(Fallen()) << "the fault never came";
  for (const std::string& m : c.messages) EXPECT_TRUE(Shown(m)) << m;
  EXPECT_THAT(Alarms(), ElementsAreArray(c.alarms));
  EXPECT_FALSE(pc_.Exists("chain.scr"));
}

const DialFault kDialFaults[] = {
    {"TelenetNeverAnswers", {.afterSent = "ATDT555-1212\r"}, LineFault::Telenet, "",
     {"Timed out while waiting for response, exiting dialer..."}, {}},
    {"CityLostAfterTheConnectCommand", {.afterSent = "your id\r", .lastWords = kNoCarrier}, LineFault::City, "",
     {"Timed out while waiting for response, trying to recover...", "Could not recover, exiting dialer"}, {4, 4}},
    {"CityLostAfterThePassword", {.afterSent = "enter it here"}, LineFault::City, "",
     {"Timed out waiting for response, recovering...", "Could not recover, exiting dialer"}, {5, 4}},
    {"OutdialSilentAtTheModemCheck", {.afterSent = "ATZ\r"}, LineFault::Boards, "",
     {"Timed out while waiting for response, exiting dialer..."}, {4}},
    {"BoardLostWhileRinging", {.afterReceived = kOutdialRinging, .lastWords = kNoCarrier}, LineFault::Boards, "",
     {"Timed out while waiting for response, dialing next BBS...",
      "Dial Queue is empty, cannot continue dialing..."},
     {5, 4}},
    {"DisconnectOnAFallenLine", {}, LineFault::Disconnect, "not disconnected", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Falls, DialFaults, ::testing::ValuesIn(kDialFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Lost right after CONNECT, Telenet's "=" never comes: the wake-up goes on
// every two seconds until a key, and the terminal identifier still goes out.
TEST_F(LineFault, TelenetLostAfterConnectWakesUpUntilAKey) {
  Falls({.afterReceived = "CONNECT"});
  OpenLine();
  pc_.Key('1');
  pc_.Pause(20'000);
  pc_.Key('x');
  const size_t mark = SentMark();
  dialers::DialTelenet();
  serial::WaitMs(100);
  ASSERT_TRUE(Fallen());
  const std::string sent = SentText(mark);
  size_t wakeUps = 0;
  for (size_t at = 0; (at = sent.find("D{2000}\r", at)) != std::string::npos; ++at) ++wakeUps;
  EXPECT_GE(wakeUps, 5u) << sent;
  EXPECT_THAT(sent, ::testing::EndsWith("\rD1\r"));
}

// The City flow with the line lost while CAPAL's board rings: the BBS Dialer
// gives up on the board; the board directory, not changed by the user, stays
// as it was, byte for byte, and the city list is replaced whole with the city
// reached; "chain.scr" is not written and no temporary file is left.
TEST_F(LineFault, DirectoriesStayWholeWhenTheLineFallsMidDial) {
  Falls({.afterReceived = kOutdialRinging, .lastWords = kNoCarrier});
  const auto write = [](const char* name, const std::vector<directory::DirEntry>& entries) {
    directory::DirList list;
    Fill(list, entries);
    directory::SaveDirectory(name, list);
  };
  write("CITY.LIS", {Entry("CAPAL", "Palo Alto"), Entry("MABOS", "Boston", false)});
  write("CAPAL-1.206", {Entry("555-0142", "Quiet Harbor BBS"), Entry("555-0199", "Spare Board", false)});
  const std::string boardsBefore = pc_.ReadFile("CAPAL-1.206");
  pc_.WriteFile("generic.scr", "generic login\r\n");
  ReachTelenet();
  pc_.Key(serial::kKeyEnter);  // dial CAPAL
  pc_.Pause(60'000);
  pc_.Key(serial::kKeyEnter);  // dial the board; the line falls while it rings
  pc_.Pause(120'000);
  pc_.Key(serial::kKeyEsc);    // leave the BBS Dialer
  EXPECT_EQ(shell::CityFlow(), "");
  ASSERT_TRUE(Fallen());
  EXPECT_TRUE(Shown("Dial Queue is empty, cannot continue dialing..."));

  EXPECT_EQ(pc_.ReadFile("CAPAL-1.206"), boardsBefore);
  directory::DirList cities;
  directory::LoadDirectory("CITY.LIS", cities);
  ASSERT_EQ(cities.Count, 2);
  EXPECT_EQ(dialers::testing::Find(cities, "CAPAL").LastDate, "06-15");
  EXPECT_EQ(dialers::testing::Find(cities, "MABOS").LastDate, "Never");
  EXPECT_EQ(pc_.ReadFile("LastCity.ice"), "CAPAL\r\n");  // from the city reached before the fall
  EXPECT_FALSE(pc_.Exists("chain.scr"));
  EXPECT_FALSE(pc_.Exists(serial::kTempFileName));
}

}  // namespace
