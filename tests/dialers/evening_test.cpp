// The typical evening through the program's City flow (main-menu item C):
// the City Dialer browser dials CAPAL, whose BBS Dialer browser dials a busy
// board, a voice number and Quiet Harbor BBS, which answers; the browsers
// save what the dialers changed.
#include <gmock/gmock.h>

#include "config/color_config.h"
#include "dial_fixture.h"
#include "directory/dirfile.h"
#include "serial/keys.h"
#include "shell/program.h"

namespace dialers::testing {
namespace {

class Evening : public DialTest {
 protected:
  Evening() {
    config::Colors = config::ColorConfig{};
    UseWorld(netsim::DefaultScenario());
  }
  void Write(const char* name, const std::vector<directory::DirEntry>& entries) {
    directory::DirList list;
    Fill(list, entries);
    directory::SaveDirectory(name, list);
  }
  directory::DirEntry Saved(const char* file, std::string_view number) {
    directory::DirList list;
    directory::LoadDirectory(file, list);
    return Find(list, number);
  }
};

TEST_F(Evening, CapalThenABusyBoardAVoiceAndQuietHarborAnswers) {
  Write("CITY.LIS", {Entry("CAPAL", "Palo Alto"), Entry("MABOS", "Boston", false)});
  Write("CAPAL-1.206", {Entry("555-0100", "Always Busy BBS"), Entry("555-0123", "Voice Line"),
                        Entry("555-0142", "Quiet Harbor BBS", true, "8N1", "QUIET.SCR")});
  pc_.WriteFile("QUIET.SCR", "; Quiet Harbor login\r\n");
  ReachTelenet();
  pc_.Key(serial::kKeyEnter);  // dial the queued city
  pc_.Pause(60'000);           // the City Dialer reads keys while it runs
  pc_.Key(serial::kKeyEnter);  // dial the queued boards

  EXPECT_EQ(shell::CityFlow(), "foobar");

  const directory::DirEntry capal = Saved("CITY.LIS", "CAPAL");
  EXPECT_EQ(capal.Tagged, 0);
  EXPECT_EQ(capal.LastDate, "06-15");
  EXPECT_EQ(Saved("CITY.LIS", "MABOS").LastDate, "Never");
  const directory::DirEntry busy = Saved("CAPAL-1.206", "555-0100");
  EXPECT_EQ(busy.Tagged, 1);
  EXPECT_EQ(busy.Trials, 1);
  EXPECT_EQ(Saved("CAPAL-1.206", "555-0123").Tagged, 0);
  const directory::DirEntry harbor = Saved("CAPAL-1.206", "555-0142");
  EXPECT_EQ(harbor.Tagged, 0);
  EXPECT_EQ(harbor.LastDate, "06-15");
  EXPECT_EQ(harbor.LastTime.substr(0, 3), "20:");
  EXPECT_EQ(pc_.ReadFile("LastCity.ice"), "CAPAL\r\n");
  EXPECT_EQ(pc_.ReadFile("chain.scr"), "; Quiet Harbor login\r\n");
  EXPECT_TRUE(Shown(" Uh-oh, someone answered the phone by voice, Dialing next BBS..."));
  EXPECT_THAT(Alarms(), ::testing::ElementsAre(2, 5, 2));
  EXPECT_THAT(SentText(), ::testing::HasSubstr("C D/CAPAL{100}/12{200},your id\r"));
  EXPECT_THAT(SentText(), ::testing::HasSubstr("D555-0142\r"));
}

}  // namespace
}  // namespace dialers::testing
