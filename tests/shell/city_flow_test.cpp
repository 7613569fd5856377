// The City flow of main-menu item C through the simulated world: the City
// Dialer reaches a city, whose BBS Dialer opens; a board that answers gives
// the connection mark, which ends the program with the line up after "-D".
#include <gtest/gtest.h>

#include "config/color_config.h"
#include "dialers/dial_fixture.h"
#include "directory/dirfile.h"
#include "directory/dirlist.h"
#include "forms/text.h"
#include "serial/keys.h"
#include "serial/driver.h"
#include "shell/flags.h"
#include "shell/program.h"

namespace {

using dialers::testing::Entry;

constexpr uint16_t kEnter = serial::kKeyEnter, kEsc = serial::kKeyEsc;

class CityFlow : public dialers::testing::DialTest {
 protected:
  CityFlow() {
    config::Colors = config::ColorConfig{};
    UseWorld(netsim::DefaultScenario());
    WriteList("CITY.LIS", {Entry("CAPAL", "Palo Alto", false)});
  }
  void WriteList(const char* name, const std::vector<directory::DirEntry>& entries) {
    directory::DirList list;
    dialers::testing::Fill(list, entries);
    directory::SaveDirectory(name, list);
  }
  std::vector<directory::DirEntry> ReadList(const char* name) {
    directory::DirList list;
    directory::LoadDirectory(name, list);
    std::vector<directory::DirEntry> out;
    for (const directory::DirNode* n = list.Head; n; n = n->Next == list.Head ? nullptr : n->Next) out.push_back(n->Entry);
    return out;
  }
  // The dialers take their time and read keys while they run: what is
  // typed for the next browser waits for a minute of virtual time.
  void AfterDialing() { pc_.Pause(60000); }
  void LookFor(const std::string& text) {
    AfterDialing();
    pc_.Check([this, text] { EXPECT_NE(pc_.Screen().find(text), std::string::npos) << text << "\n" << pc_.Screen(); });
  }
};

TEST_F(CityFlow, TheCityReachedOpensItsBbsDialer) {
  ReachTelenet();
  pc_.Keys({' ', kEnter});  // queue CAPAL and dial it
  LookFor("\x10" "BBS Dialer, City Code: CAPAL  #1\x11");
  pc_.Key(kEsc);
  EXPECT_EQ(shell::CityFlow(), "");
  EXPECT_EQ(ReadList("CITY.LIS")[0].LastDate, "06-15");  // the City Dialer's stamp, saved
  EXPECT_TRUE(pc_.Exists("CAPAL-1.206"));
  EXPECT_EQ(pc_.ReadFile("LastCity.ice"), "CAPAL\r\n");
}

class BoardFlow : public CityFlow {
 protected:
  // Runs the City flow through to the board; the program's exit code if it ended.
  std::optional<int> RunToTheBoard() {
    pc_.WriteFile("generic.scr", "; log in\r\n");
    WriteList("CAPAL-1.206", {Entry("555-0142", "Quiet Harbor BBS", false)});
    ReachTelenet();
    pc_.Keys({' ', kEnter});
    AfterDialing();
    pc_.Keys({' ', kEnter});
    try {
      return pc_.Run([&] { result_ = shell::CityFlow(); });
    } catch (const sim::Stalled&) {
      ADD_FAILURE() << "waits for a key:\n" << pc_.Screen();
      return std::nullopt;
    }
  }
  std::string result_ = "none";
};

TEST_F(BoardFlow, ABoardThatAnswersGivesTheConnectionMark) {
  EXPECT_EQ(RunToTheBoard(), std::nullopt);
  EXPECT_EQ(result_, "foobar");
  EXPECT_EQ(ReadList("CAPAL-1.206")[0].LastDate, "06-15");
  EXPECT_EQ(pc_.ReadFile("chain.scr"), "; log in\r\n");
}

TEST_F(BoardFlow, AfterDashDTheConnectionEndsTheProgram) {
  shell::Returning = true;
  EXPECT_EQ(RunToTheBoard(), 0);
  EXPECT_EQ(result_, "none");
  EXPECT_EQ(ReadList("CAPAL-1.206")[0].LastDate, "06-15");  // saved before the end
}

}  // namespace
