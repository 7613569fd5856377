// The city chooser on the simulated PC.
#include <gtest/gtest.h>

#include "directory/city_chooser.h"
#include "dirscreen_fixture.h"
#include "serial/keys.h"

namespace dirscreen_test {
namespace {

using directory::kSortByNumber;

constexpr uint16_t kEsc = serial::kKeyEsc, kEnter = serial::kKeyEnter;
constexpr uint16_t kUp = serial::kKeyUp, kDown = serial::kKeyDown;

// The pick window: row 1, column 16, 22 rows by 49; interior row r is
// screen row r + 1, Number at screen column 18 and Name at 33.
constexpr int kNumberCol = 18;

// The fixture runs the chooser with a BbsMode maker that notes each code it is asked for, so a
// test can see which cities were opened as well as what came back.
class CityChooser : public DirScreen {
 protected:
  // Runs the chooser; the city codes it opened a BBS Dialer for are in opened_.
  std::optional<std::string> Choose(std::string_view preset) {
    // The code is recorded before a real BbsMode is built, so the dialer still draws its screen
    // and reads its keys from the same simulated PC.
    const directory::BbsModeMaker maker = [this](std::string_view code) {
      opened_.emplace_back(code);
      return BbsMode(std::string(code));
    };
    // A stall becomes nullopt, which equals no string. A chooser left waiting for a key therefore
    // fails the comparison in the test instead of ending it with an exception.
    try {
      return directory::ChooseCity(preset, maker);
    } catch (const sim::Stalled&) {
      return std::nullopt;
    }
  }
  // Screen columns count from 1 and string positions from 0, so column 18 is position 17 here and
  // column 33 is position 32 for the name.
  std::string NumberAt(int row) const { return forms::Trim(Row(row).substr(kNumberCol - 1, 14)); }
  std::string NameAt(int row) const { return forms::Trim(Row(row).substr(32, 30)); }
  int HighlightedRow() const {
    // Rows 2 to 21 are the 20 interior rows. The result 0 means that none of them has the
    // highlight attribute 0x1F in the Number column.
    for (int row = 2; row <= 21; ++row)
      if (pc_->Attr(row, kNumberCol) == 0x1F) return row;
    return 0;
  }

  std::vector<std::string> opened_;
};

TEST_F(CityChooser, ShowsEachCityOnceAndNoAddresses) {
  // The three ABCDE entries load as Third, Second, First, so First is the one left in the list.
  // Names that start with an asterisk are addresses and must not show.
  WriteDirectory("CITY.LIS", kSortByNumber,
                 {Entry("ABCDE", "First ABCDE"), Entry("ABCDE", "Second ABCDE"), Entry("ABCDE", "Third ABCDE"),
                  Entry("CAPAL", "Washington DC"), Entry("ILCHI", "*An address"), Entry("ZZZZZ", "*Last address")});
  const std::string file = pc_->ReadFile("CITY.LIS");
  // Checks and keys are queued before Choose runs. A Then block sees the screen as the keys queued
  // ahead of it left it, so this one sees the list before any key.
  Then([&] {
    ExpectScreen(1, 16, {"\xB2\xB2\xB2\xB2\x10Use arrow keys to highlight your choice\x11\xB2\xB2\xB2\xB2"});
    ExpectScreen(22, 16, {"\xB2\xB2\xB2\x10Press Enter to select highlighted choice\x11\xB2\xB2\xB2\xB2"});
    // The title text has 39 characters and an arrow on each side, which makes 41 cells from column
    // 20, after the four shade characters.
    ExpectAttrs(1, 20, {std::string(41, 't')}, {{'t', 14}});
    // Equal keys load in reverse file order; the last of them stays.
    ExpectScreen(2, 17, {" ABCDE          First ABCDE                   ",
                         " CAPAL          Washington DC                 ",
                         "                                              "});
    // The 46 interior cells split into 1 + 14 + 1 + 30: the bar covers Number and Name, while the
    // margin and the gap between them keep the window's own colour.
    ExpectAttrs(2, 17, {"i" + std::string(14, 'f') + "i" + std::string(30, 'f'), "i" + std::string(45, 'i')},
                {{'i', 0x0B}, {'f', 0x1F}});
    EXPECT_TRUE(pc_->CursorVisible());
    EXPECT_EQ(pc_->CursorRow(), 2);
    EXPECT_EQ(pc_->CursorCol(), kNumberCol);
  });
  pc_->Keys({kDown, kDown, kEsc});
  const std::string before = pc_->Screen();
  EXPECT_EQ(Choose(""), "");
  EXPECT_EQ(Beeps(), 1u);  // CAPAL is the last city
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(pc_->Screen(), before);
  EXPECT_FALSE(pc_->CursorVisible());
  EXPECT_EQ(pc_->ReadFile("CITY.LIS"), file);
}

TEST_F(CityChooser, TheListScrollsPastTwentyRowsBothWays) {
  WriteDirectory("CITY.LIS", kSortByNumber, Numbered(25, "C"));
  // Nineteen steps down from C01 reach C20 on the bottom row, the furthest the bar can go before
  // the list has to scroll.
  for (int i = 0; i < 19; ++i) pc_->Key(kDown);
  Then([&] {
    EXPECT_EQ(HighlightedRow(), 21);
    EXPECT_EQ(NumberAt(21), "C20");
    EXPECT_EQ(NumberAt(2), "C01");
  });
  // Five of these scroll the list to C21 through C25, which leaves C06 on top (25 - 19).
  for (int i = 0; i < 6; ++i) pc_->Key(kDown);  // the last of them beeps
  Then([&] {
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_EQ(NumberAt(21), "C25");
    EXPECT_EQ(HighlightedRow(), 21);
    EXPECT_EQ(NumberAt(2), "C06");
    EXPECT_EQ(NameAt(2), "Board 6");
  });
  // Nineteen steps take the bar from row 21 up to row 2, where C06 stands; the twentieth scrolls
  // the list back by one to C05.
  for (int i = 0; i < 20; ++i) pc_->Key(kUp);
  Then([&] {
    EXPECT_EQ(NumberAt(2), "C05");
    EXPECT_EQ(HighlightedRow(), 2);
    EXPECT_EQ(NumberAt(3), "C06");
    EXPECT_EQ(NumberAt(21), "C24");
  });
  pc_->Keys({kEnter, kEsc});  // opens C05's BBS Dialer, left at once
  EXPECT_EQ(Choose(""), "");
  EXPECT_EQ(opened_, (std::vector<std::string>{"C05"}));
  EXPECT_TRUE(pc_->Exists("C05-1.206"));
}

TEST_F(CityChooser, APresetCityOpensItsBbsDialerWithoutThePickList) {
  // The second preset shows that blanks around the code are removed before the maker gets it.
  for (const char* preset : {"ABCDE", "  ABCDE "}) {
    Start();
    // The vector belongs to the fixture object and would carry the code of the first pass into the
    // second.
    opened_.clear();
    Then([&] {
      EXPECT_EQ(Row(1).find("Use arrow keys"), std::string::npos);
      EXPECT_NE(Row(1).find("BBS Dialer, City Code: ABCDE  #1"), std::string::npos);
    });
    pc_->Key(kEsc);
    EXPECT_EQ(Choose(preset), "");
    EXPECT_EQ(opened_, (std::vector<std::string>{"ABCDE"}));
    EXPECT_TRUE(pc_->Exists("ABCDE-1.206"));
    // Loading a missing list creates it, so its absence shows that the list was not read at all.
    EXPECT_FALSE(pc_->Exists("CITY.LIS"));
  }
}

TEST_F(CityChooser, TheBrowserResultComesBack) {
  shell::IgnoreCarrier = true;
  WriteDirectory("CITY.LIS", kSortByNumber, {Entry("CAPAL", "Washington DC")});
  WriteDirectory("CAPAL-1.206", kSortByNumber, {Entry("555-0142", "Quiet Harbor BBS", 1)});
  dialer_.answer = "foobar";
  // The first Enter picks the city and the second picks the entry in its dialer, whose answer must
  // pass through both levels unchanged.
  pc_->Keys({kEnter, kEnter});
  EXPECT_EQ(Choose(""), "foobar");
  EXPECT_EQ(dialer_.fileName, ".\\CAPAL-1.206");
}

TEST_F(CityChooser, NothingToChooseReturnsEmptyAfterTheWindow) {
  struct Case {
    const char* name;
    std::vector<directory::DirEntry> cities;
  };
  const Case cases[] = {
      {"no file", {}},
      {"only addresses", {Entry("ILCHI", "*An address"), Entry("NYNYO", "*Another")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    // The first case writes nothing, so there the CITY.LIS found afterwards was made by the load
    // itself.
    if (!c.cities.empty()) WriteDirectory("CITY.LIS", kSortByNumber, c.cities);
    const std::string before = pc_->Screen();
    // No key is queued, so a chooser that waited for one here would stall and give nullopt.
    EXPECT_EQ(Choose(""), "");
    EXPECT_EQ(pc_->Screen(), before);
    EXPECT_TRUE(pc_->Exists("CITY.LIS"));
    EXPECT_TRUE(opened_.empty());
  }
}

}  // namespace
}  // namespace dirscreen_test
