// The directory browser on the simulated PC, with fake dialers.
#include <gtest/gtest.h>

#include "dirscreen_fixture.h"
#include "serial/keys.h"
#include "shell/flags.h"

namespace dirscreen_test {
namespace {

using directory::kSortByName;
using directory::kSortByNumber;
using test_support::AttrLegend;

constexpr uint16_t kEsc = serial::kKeyEsc, kEnter = serial::kKeyEnter;
constexpr uint16_t kUp = serial::kKeyUp, kDown = serial::kKeyDown;
constexpr uint16_t kPgUp = serial::kKeyPgUp, kPgDn = serial::kKeyPgDn;
constexpr uint16_t kLeft = serial::kKeyLeft, kRight = serial::kKeyRight;

// Default colours: Interior 0Bh, Col0Tag 04h, Col1Name 0Eh, Col2 0Ch,
// Col3 0Ah, Col4 07h, Col5 and Col6 0Fh; FieldAttr 1Fh.
const AttrLegend kLegend = {{'i', 0x0B}, {'g', 0x04}, {'n', 0x0E}, {'d', 0x0C}, {'l', 0x0A},
                            {'s', 0x07}, {'w', 0x0F}, {'f', 0x1F}, {'t', 14},   {'b', 0x0D}};

// An attribute map from runs of legend letters.
std::string Runs(std::initializer_list<std::pair<char, int>> runs) {
  std::string out;
  for (auto [c, n] : runs) out += std::string(size_t(n), c);
  return out;
}

// A list row's attributes: its tag cell, then Number in number.
std::string RowAttrs(char tag, char number) {
  // The runs add up to the 78 columns inside the frame: 1+14+1+30+1+3+1+12+1+5+4+5. A changed
  // column width must keep that sum.
  return Runs({{tag, 1}, {number, 14}, {'i', 1}, {'d', 30}, {'i', 1}, {'l', 3}, {'i', 1},
               {'s', 12}, {'i', 1}, {'w', 5}, {'i', 4}, {'w', 5}});
}

// The list window's top line: its frame (medium shade) with the title
// centred between columns 2 and 79.
std::string TitleRow(const std::string& title) {
  // The arrows \x10 and \x11 count as part of the title. For "City Dialer" the framed text has 13
  // characters, so it starts at index (82 - 13) / 2 - 1 = 33, which is screen column 34.
  const std::string framed = "\x10" + title + "\x11";
  std::string row(80, '\xB1');
  row.replace(size_t((82 - int(framed.size())) / 2 - 1), framed.size(), framed);
  return row;
}

// Screen rows 20 to 24 as the City Dialer shows them, from column 2 on. The mark before [M]
// depends on the dialer: the BBS Dialer has a blank in its place.
const Texts kCommandRows = {
    " [A] = add an entry        [C] = clear all tags       [D] = delete an entry   ",
    " [H] = disconnect city     [K] = kill entry          *[M] = make a new dir    ",
    " [E] = edit entry          [T] = set all tags         [1] = set modem to 7E1  ",
    " [SP] = toggle queue tag   [S] = Switch sorting       [N] = set modem to 8N1  ",
    " [CR] = start dialing      [ESC] = exit               [2] = set modem to 8N2  ",
};

const std::string kBlankRow(78, ' ');

// Reads the browser's state back from the simulated screen. The helpers therefore work in a Then,
// which looks between the keys queued before and after it, and also after a Browse that ran out of
// keys and left its windows standing.
class Browser : public DirScreen {
 protected:
  // The screen row of the highlighted Number, 0 when none.
  int HighlightedRow() const {
    // The list has 17 rows, 2 to 18. Column 2 holds the tag and column 3 starts the Number, so the
    // field colour 1Fh in column 3 marks the highlighted row.
    for (int row = 2; row <= 18; ++row)
      if (pc_->Attr(row, 3) == 0x1F) return row;
    return 0;
  }
  // The trimmed Number shown on screen row row.
  std::string NumberAt(int row) const { return forms::Trim(Row(row).substr(2, 14)); }
  std::string Highlighted() const { return HighlightedRow() ? NumberAt(HighlightedRow()) : ""; }
  bool BrowserShown() const { return Row(20).find("[A] = add an entry") != std::string::npos; }

  void Press(uint16_t key, int times) {
    for (int i = 0; i < times; ++i) pc_->Key(key);
  }
};

TEST_F(Browser, CityDialerShowsBothWindowsAndEachColumnInItsColour) {
  WriteDirectory("CITY.LIS", kSortByNumber, {Entry("NYNYO", "#New York"), Entry("CAPAL", "Washington DC", 1)});
  // No key is queued, so the browser is still waiting when the run ends. That gives nullopt, not
  // the "" of an exit by Esc, and leaves the screen to be compared.
  EXPECT_EQ(Browse(CityMode()), std::nullopt);
  ExpectScreen(1, 1, {TitleRow("City Dialer")});
  ExpectAttrs(1, 34, {"ttttttttttttt"}, kLegend);
  // CAPAL comes first by Number although it was written second, and it has the highlight. The "#"
  // that starts the other Name goes with the "(2400)" after its Number.
  Texts list = {"+CAPAL          Washington DC                  8N1 None         Never    None ",
                " NYNYO (2400)   #New York                      8N1 None         Never    None "};
  Texts attrs = {RowAttrs('g', 'f'), RowAttrs('i', 'n')};
  // Here row counts list rows, not screen rows: 15 blanks after the two entries fill the 17 rows
  // of the page. Blanks below entries have the Name colour.
  for (int row = 3; row <= 17; ++row) {
    list.push_back(kBlankRow);
    attrs.push_back(std::string(78, 'n'));
  }
  ExpectScreen(2, 2, list);
  ExpectAttrs(2, 2, attrs, kLegend);
  ExpectScreen(20, 2, kCommandRows);
  Texts commandAttrs(5, std::string(78, 'i'));
  // The text starts in screen column 2, so index 53 is column 55.
  commandAttrs[1][53] = 'w';  // the "*" before [M]: bright white on Border's black
  ExpectAttrs(20, 2, commandAttrs, kLegend);
  ExpectScreen(19, 1, {std::string(80, '\xB1')});
  ExpectScreen(25, 1, {std::string(80, '\xB1')});
  EXPECT_FALSE(pc_->CursorVisible());
}

TEST_F(Browser, EachDialerHasItsTitleAndOnlyTheBbsDialerOffersM) {
  struct Case {
    directory::BrowseMode mode;
    std::string title;
    char mark;
  };
  for (const Case& c : {Case{DirectMode(), "Direct Connect Dialer", '*'},
                        Case{BbsMode("capal"), "BBS Dialer, City Code: capal  #1", ' '}}) {
    // A fresh start for each dialer, so that nothing of the previous one's screen or files is left
    // to satisfy the checks.
    Start();
    EXPECT_EQ(Browse(c.mode), std::nullopt);
    ExpectScreen(1, 1, {TitleRow(c.title)});
    EXPECT_EQ(pc_->Char(21, 55), c.mark) << c.title;
    for (int row = 2; row <= 18; ++row) ExpectScreen(row, 2, {kBlankRow});  // an empty list
  }
  // The test wrote no directory, so browsing made this file. Its name is in upper case although
  // the title keeps "capal" as it was given.
  EXPECT_TRUE(pc_->Exists("CAPAL-1.206"));
}

TEST_F(Browser, SeventeenEntriesFillOnePageAndDownStopsAtTheLast) {
  WriteDirectory("CITY.LIS", kSortByNumber, Numbered(17));
  // From row 2, sixteen steps reach row 18 without a beep. The seventeenth, queued below, has
  // nowhere to go: it beeps and leaves both page and highlight alone.
  Press(kDown, 16);
  Then([&] {
    EXPECT_EQ(HighlightedRow(), 18);
    EXPECT_EQ(Beeps(), 0u);
  });
  pc_->Key(kDown);
  Browse(CityMode());
  EXPECT_EQ(Beeps(), 1u);
  EXPECT_EQ(HighlightedRow(), 18);
  EXPECT_EQ(Highlighted(), "555-0117");
  EXPECT_EQ(NumberAt(2), "555-0101");
}

// A page holds 17 entries, so entry 18 stands alone on the second. Up and Down cross the page
// border one entry at a time: row 2 of page two is next to row 18 of page one.
TEST_F(Browser, AnEighteenthEntryHasAPageOfItsOwn) {
  WriteDirectory("CITY.LIS", kSortByNumber, Numbered(18));
  pc_->Key(kPgDn);
  Then([&] {
    EXPECT_EQ(Highlighted(), "555-0118");
    EXPECT_EQ(HighlightedRow(), 2);
    for (int row = 3; row <= 18; ++row) ExpectScreen(row, 2, {kBlankRow});
    ExpectAttrs(3, 2, {std::string(78, 'n')}, kLegend);
  });
  pc_->Keys({kPgDn, kUp});  // beeps on the last page, then back to the first
  Then([&] {
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_EQ(Highlighted(), "555-0117");
    EXPECT_EQ(HighlightedRow(), 18);
    EXPECT_EQ(NumberAt(2), "555-0101");
  });
  pc_->Key(kDown);  // from row 17 down onto the second page
  Then([&] {
    EXPECT_EQ(Highlighted(), "555-0118");
    EXPECT_EQ(HighlightedRow(), 2);
  });
  // The first PgUp goes to the top of page one, the second beeps because there is no earlier page,
  // and Up beeps because the first entry is already highlighted. With the beep from before that
  // makes three.
  pc_->Keys({kPgUp, kPgUp, kUp});
  Browse(CityMode());
  EXPECT_EQ(Highlighted(), "555-0101");
  EXPECT_EQ(Beeps(), 3u);
}

// The new entry takes place 20 of 33. Page two starts with entry 18, so the new one is third
// there, on screen row 4, between A19 and P01. The browser must follow it to that page.
TEST_F(Browser, TheThirtyThirdEntryAddedAtPlaceTwentyShowsOnTheSecondPage) {
  std::vector<directory::DirEntry> entries = Numbered(19, "A");
  for (const auto& e : Numbered(13, "P")) entries.push_back(e);
  WriteDirectory("CITY.LIS", kSortByNumber, entries);
  pc_->Keys({'a', kEsc});  // the editor, left at once: "NEW" sorts after A19
  Then([&] {
    EXPECT_EQ(NumberAt(2), "A18");
    EXPECT_EQ(NumberAt(3), "A19");
    EXPECT_EQ(Highlighted(), "NEW");
    EXPECT_EQ(HighlightedRow(), 4);
    EXPECT_EQ(NumberAt(5), "P01");
  });
  pc_->Key(kEsc);
  EXPECT_EQ(Browse(CityMode()), "");
  const auto numbers = FileNumbers("CITY.LIS");
  ASSERT_EQ(numbers.size(), 33u);
  EXPECT_EQ(numbers[19], "NEW");
  // Number is kept 14 characters wide, here 3 letters and 11 blanks, while FileNumbers gives it
  // trimmed.
  EXPECT_EQ(ReadDirectory("CITY.LIS")[19].Number, "NEW" + std::string(11, ' '));
}

TEST_F(Browser, KillAsksByNameAndOnlyYesKills) {
  WriteDirectory("CITY.LIS", kSortByNumber, Numbered(3));
  pc_->Keys({kDown, 'k'});
  Then([&] {
    ExpectScreen(11, 21, {" Kill Board 2?"});
    ExpectScreen(12, 32, {" Y=Yes , N = No "});
    ExpectAttrs(12, 32, {"kkkkkkkkkkkkkkkk"}, {{'k', 0x8F}});
  });
  // The 'n' answers the question already open and keeps the entry. Then 'K' asks again and 'y'
  // kills it, which also shows that both keys work in either case.
  pc_->Keys({'n', 'K', 'y', kEsc});
  EXPECT_EQ(Browse(CityMode()), "");
  EXPECT_EQ(FileNumbers("CITY.LIS"), (std::vector<std::string>{"555-0101", "555-0103"}));
}

// The highlight passes to the entry after the killed one. It goes back to the entry before when
// there is none after, or when the killed one was at the top of a later page.
TEST_F(Browser, KillMovesTheHighlightAsThePageRuleSays) {
  struct Case {
    const char* name;
    int entries;
    std::vector<uint16_t> moves;  // before K
    std::string current;          // highlighted afterwards
    int row;                      // its screen row
    std::string top;              // Number on the first list row
  };
  // In the fourth case entry 118 is killed at the top of page two. Entry 119 is still there, yet
  // the highlight goes back to 117 on row 18 of page one.
  const Case cases[] = {
      {"first of three", 3, {}, "555-0102", 2, "555-0102"},
      {"middle of three", 3, {kDown}, "555-0103", 3, "555-0101"},
      {"last of three", 3, {kDown, kDown}, "555-0102", 3, "555-0101"},
      {"top of the second page", 19, {kPgDn}, "555-0117", 18, "555-0101"},
      {"last, alone on its page", 18, {kPgDn}, "555-0117", 18, "555-0101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    WriteDirectory("CITY.LIS", kSortByNumber, Numbered(c.entries));
    for (uint16_t key : c.moves) pc_->Key(key);
    pc_->Keys({'K', 'Y'});
    Browse(CityMode());
    EXPECT_EQ(Highlighted(), c.current);
    EXPECT_EQ(HighlightedRow(), c.row);
    EXPECT_EQ(NumberAt(2), c.top);
  }
}

TEST_F(Browser, AfterTheOnlyEntryIsKilledOnlyAddEscAndTheDirectoryKeysAct) {
  WriteDirectory("CAPAL-1.206", kSortByNumber, Numbered(1));
  // After the kill, the seven keys from 'T' to Down each find nothing to act on and beep, which
  // gives the count of 7 below.
  pc_->Keys({'K', 'Y', 'T', ' ', 'e', 'd', 'S', kEnter, kDown});
  Then([&] {
    EXPECT_EQ(Beeps(), 7u);
    for (int row = 2; row <= 18; ++row) ExpectScreen(row, 2, {kBlankRow});
    // With no entries at all the blank row has the Interior colour, unlike the blanks below
    // existing entries, which have the Name colour.
    ExpectAttrs(2, 2, {std::string(78, 'i')}, kLegend);
  });
  pc_->Keys({'a', kEsc, kEsc});  // A still adds
  EXPECT_EQ(Browse(BbsMode()), "");
  EXPECT_EQ(FileNumbers("CAPAL-1.206"), (std::vector<std::string>{"NEW"}));
}

TEST_F(Browser, KeysThatDoNothingHereBeep) {
  struct Case {
    const char* name;
    int mode;
    int entries;
    uint16_t key;
  };
  const Case cases[] = {
      {"Left in the City Dialer", directory::kCityDialer, 2, kLeft},
      {"Right in the Direct Connect Dialer", directory::kDirectConnectDialer, 2, kRight},
      {"M in the City Dialer", directory::kCityDialer, 2, 'm'},
      {"Left at directory 1", directory::kBbsDialer, 2, kLeft},
      {"Up at the first entry", directory::kBbsDialer, 2, kUp},
      {"PgUp on the first page", directory::kBbsDialer, 2, kPgUp},
      {"PgDn on the last page", directory::kBbsDialer, 2, kPgDn},
      {"an unlisted letter", directory::kBbsDialer, 2, 'x'},
      {"an unlisted extended key", directory::kBbsDialer, 2, serial::kKeyF1},
      {"Enter on an empty list", directory::kBbsDialer, 0, kEnter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    const directory::BrowseMode mode = c.mode == directory::kBbsDialer ? BbsMode() : Mode(c.mode, "CITY.LIS", "X");
    // BrowseFileName puts ".\" before the name; substr(2) takes it off, because the test's files
    // go by their plain names.
    WriteDirectory(directory::BrowseFileName(mode, 1).substr(2), kSortByNumber, Numbered(c.entries));
    pc_->Key(c.key);
    Browse(mode);
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_EQ(dialer_.calls, 0);
    // The unchanged title shows that the refused key did not move to another directory or leave
    // the browser.
    ExpectScreen(1, 1, {TitleRow(mode.Mode == directory::kBbsDialer ? "BBS Dialer, City Code: CAPAL  #1" : "X")});
  }
}

// Right does not create a directory: without CAPAL-2.206 it beeps and stays at #1. M makes the
// file and goes there at once, after which Left and Right move between the two.
TEST_F(Browser, RightNeedsTheNextDirectoryAndMMakesIt) {
  WriteDirectory("CAPAL-1.206", kSortByNumber, Numbered(2));
  pc_->Key(kRight);
  Then([&] {
    EXPECT_EQ(Beeps(), 1u);
    ExpectScreen(1, 1, {TitleRow("BBS Dialer, City Code: CAPAL  #1")});
    EXPECT_EQ(Highlighted(), "555-0101");
  });
  pc_->Key('M');
  Then([&] {
    ExpectScreen(1, 1, {TitleRow("BBS Dialer, City Code: CAPAL  #2")});
    EXPECT_EQ(pc_->ReadFile("CAPAL-2.206"), "");
    for (int row = 2; row <= 18; ++row) ExpectScreen(row, 2, {kBlankRow});
  });
  pc_->Key(kLeft);
  Then([&] {
    ExpectScreen(1, 1, {TitleRow("BBS Dialer, City Code: CAPAL  #1")});
    EXPECT_EQ(Highlighted(), "555-0101");
  });
  // Right is now accepted, so the beep count stays at 1. The first Esc leaves the editor, the
  // second leaves the browser and saves the new entry in directory 2 only.
  pc_->Keys({kRight, 'a', kEsc, kEsc});
  EXPECT_EQ(Browse(BbsMode()), "");
  EXPECT_EQ(Beeps(), 1u);
  EXPECT_EQ(FileNumbers("CAPAL-2.206"), (std::vector<std::string>{"NEW"}));
  EXPECT_EQ(FileNumbers("CAPAL-1.206").size(), 2u);
}

TEST_F(Browser, MFillsTheLowestFreeNumberAndRefusesAtNinetyNine) {
  // Number 7 is the only gap, so the first M must fill it. That makes all 99, and the second M has
  // to be refused.
  for (int n = 1; n <= 99; ++n)
    if (n != 7) WriteDirectory("CAPAL-" + std::to_string(n) + ".206", kSortByNumber, {});
  pc_->Key('m');
  Then([&] { ExpectScreen(1, 1, {TitleRow("BBS Dialer, City Code: CAPAL  #7")}); });
  pc_->Key('M');
  Then([&] {
    EXPECT_EQ(Beeps(), 1u);
    ExpectScreen(10, 10, {"\xC9" + std::string(58, '\xCD') + "\xBB"});
    ExpectScreen(11, 11, {" You have the maximum amount of directories for this city.",
                          " You cannot [M]ake any more, the limit is 99 directories. ",
                          "                 Press any key to continue                "});
  });
  pc_->Keys({' ', kEsc});
  // Keys are only queued so far and the browser has not run, so this is the screen it must put
  // back when it ends.
  const std::string before = pc_->Screen();
  EXPECT_EQ(Browse(BbsMode()), "");
  EXPECT_EQ(pc_->Screen(), before);  // the windows are gone
}

// Titles are centred, so "#10" gives 35 framed characters in columns 23 to 57 and "#9" gives 34 in
// columns 24 to 57. Unless the frame is redrawn, the old arrow stays in column 23.
TEST_F(Browser, AShorterTitleLeavesNothingOfTheLongerOneBehind) {
  for (int n = 1; n <= 10; ++n) WriteDirectory("CAPAL-" + std::to_string(n) + ".206", kSortByNumber, {});
  Press(kRight, 9);
  Then([&] { ExpectScreen(1, 1, {TitleRow("BBS Dialer, City Code: CAPAL  #10")}); });
  pc_->Key(kLeft);
  Browse(BbsMode());
  ExpectScreen(1, 1, {TitleRow("BBS Dialer, City Code: CAPAL  #9")});
}

// A switch writes the entries in their old order under the new sort order, and loading the file
// again sorts them. The file is thus one switch behind the screen: after the first 's' it still
// has AAA, BBB, CCC while the screen shows BBB, CCC, AAA.
TEST_F(Browser, SwitchingTheSortOrderTwiceSavesAndReloadsEachTime) {
  WriteDirectory("CITY.LIS", kSortByNumber, {Entry("AAA", "Zulu"), Entry("BBB", "Alpha"), Entry("CCC", "Mike")});
  pc_->Key('s');
  Then([&] {
    EXPECT_EQ(FileSortOrder("CITY.LIS"), kSortByName);
    EXPECT_EQ(FileNumbers("CITY.LIS"), (std::vector<std::string>{"AAA", "BBB", "CCC"}));
    EXPECT_EQ(NumberAt(2) + NumberAt(3) + NumberAt(4), "BBBCCCAAA");
    EXPECT_EQ(Highlighted(), "BBB");
  });
  pc_->Key('S');
  Then([&] {
    EXPECT_EQ(FileSortOrder("CITY.LIS"), kSortByNumber);
    EXPECT_EQ(FileNumbers("CITY.LIS"), (std::vector<std::string>{"BBB", "CCC", "AAA"}));
    EXPECT_EQ(NumberAt(2) + NumberAt(3) + NumberAt(4), "AAABBBCCC");
  });
  // Esc writes the list as it now stands, so the order in the file catches up with the one on the
  // screen.
  pc_->Key(kEsc);
  EXPECT_EQ(Browse(CityMode()), "");
  EXPECT_EQ(FileNumbers("CITY.LIS"), (std::vector<std::string>{"AAA", "BBB", "CCC"}));
}

TEST_F(Browser, TagsToggleOneByOneAndAllAtOnce) {
  WriteDirectory("CITY.LIS", kSortByNumber, Numbered(3));
  // Space leaves the highlight where it is, so the single Spaces that follow all act on the second
  // entry.
  pc_->Keys({kDown, ' '});
  Then([&] {
    EXPECT_EQ(Row(3).substr(1, 1), "+");
    ExpectAttrs(2, 2, {"i", "g", "i"}, kLegend);
    EXPECT_EQ(Row(2).substr(1, 1) + Row(4).substr(1, 1), "  ");
  });
  pc_->Keys({' '});
  Then([&] {
    EXPECT_EQ(Row(3).substr(1, 1), " ");
    ExpectAttrs(3, 2, {"g"}, kLegend);  // the blank Space writes is in Col0Tag
  });
  pc_->Keys({' '});
  pc_->Keys({'T'});
  Then([&] { ExpectScreen(2, 2, {"+", "+", "+"}); });
  // Clearing all tags and then toggling one also shows that T and C kept the highlight on the
  // second entry, hence 0, 1, 0.
  pc_->Keys({'c', ' ', kEsc});
  EXPECT_EQ(Browse(CityMode()), "");
  std::vector<int> tags;
  for (const auto& e : ReadDirectory("CITY.LIS")) tags.push_back(e.Tagged);
  EXPECT_EQ(tags, (std::vector<int>{0, 1, 0}));
}

TEST_F(Browser, DeleteRemovesTheTypedNumberOrSaysItIsNotThere) {
  struct Case {
    const char* typed;
    std::vector<std::string> left;
    bool notFound;
  };
  const std::vector<std::string> all = {"555-0101", "555-0102", "555-0103", "CAPAL"};
  // The typed text must match a whole Number after it is put in upper case and filled to 14
  // characters. An empty answer and Esc both cancel without the "not found" message.
  const Case cases[] = {
      {"555-0102\r", {"555-0101", "555-0103", "CAPAL"}, false},
      {"capal\r", {"555-0101", "555-0102", "555-0103"}, false},  // upper case, 14 wide
      {"555-01\r", all, true},                                    // no prefix match
      {"\r", all, false},
      {"\x1B", all, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Start();
    auto entries = Numbered(3);
    entries.push_back(Entry("CAPAL", "A city code"));
    WriteDirectory("CAPAL-1.206", kSortByNumber, entries);
    // The highlight is moved to the third entry, so that deleting 555-0102 shows that the typed
    // Number decides and not the highlight.
    pc_->Keys({kDown, kDown, 'd'});
    Then([&] {
      // The literal is split after \x10 because a hex escape takes in all hex digits that follow,
      // and the "De" of "Delete" would be two of them.
      ExpectScreen(10, 23, {"\xC9\xCD\xCD\xCD\x10" "Delete an entry\x11\xCD\xCD\xCD\xCD\xBB"});
      ExpectScreen(11, 24, {" Phone :"});
      EXPECT_TRUE(pc_->CursorVisible());
    });
    pc_->Type(c.typed);
    if (c.notFound) {
      Then([&] { ExpectScreen(12, 24, {" Could not find entry..."}); });
      // The message waits for a key of its own; without it the Esc below would be spent here and
      // the browser would go on waiting.
      pc_->Key(' ');
    }
    pc_->Key(kEsc);
    EXPECT_EQ(Browse(BbsMode()), "");
    EXPECT_EQ(FileNumbers("CAPAL-1.206"), c.left);
    EXPECT_FALSE(pc_->CursorVisible());
  }
}

TEST_F(Browser, DeleteAsksForTheCodeInTheCityListsAndShowsThePageFromTheTop) {
  WriteDirectory("DC.LIS", kSortByNumber, {Entry("3125551212", "Chicago"), Entry("CAPAL", "X")});
  // Digits sort before letters, so Down puts the highlight on CAPAL in row 3. Once the entry above
  // is deleted, CAPAL must be redrawn in row 2 with a blank row below.
  pc_->Keys({kDown, 'D'});
  Then([&] { ExpectScreen(11, 24, {" Code  :"}); });
  pc_->Type("3125551212\r");
  Browse(DirectMode());
  EXPECT_EQ(Highlighted(), "CAPAL");
  EXPECT_EQ(HighlightedRow(), 2);
  ExpectScreen(3, 2, {kBlankRow});
}

TEST_F(Browser, AFullListRefusesAnotherEntry) {
  // A list is full at 150 entries. The refusal must come before an entry is made, and the
  // comparison of the whole file below shows that nothing was changed.
  WriteDirectory("CITY.LIS", kSortByNumber, Numbered(150, "5"));
  const std::string before = pc_->ReadFile("CITY.LIS");
  pc_->Key('A');
  Then([&] {
    ExpectScreen(10, 23, {"\xC9" + std::string(14, '\xCD') + "\x10" "Add an entry\x11" + std::string(14, '\xCD') + "\xBB"});
    ExpectAttrs(10, 38, {"tttttttttttttt"}, {{'t', 12}});
    ExpectScreen(11, 24, {"Sorry...the list is full to capacity.",
                          "You must select or make another directory.",
                          "Use the [M] or the left/right arrow keys.",
                          "         Press any key to continue "});
  });
  pc_->Keys({' ', kEsc});
  EXPECT_EQ(Browse(CityMode()), "");
  EXPECT_EQ(pc_->ReadFile("CITY.LIS"), before);
}

TEST_F(Browser, EscSavesAChangedDirectoryUnlessNoSaveButSwitchingAlwaysSaves) {
  for (bool noSave : {false, true}) {
    SCOPED_TRACE(noSave);
    Start();
    shell::NoSave = noSave;
    WriteDirectory("CAPAL-1.206", kSortByNumber, Numbered(2));
    WriteDirectory("CAPAL-2.206", kSortByNumber, {});
    const std::string before = pc_->ReadFile("CAPAL-2.206");
    // Goes to directory 2, adds an entry and leaves by Esc. This save is the one NoSave
    // suppresses, so the file has 0 entries with it and 1 without.
    pc_->Keys({kRight, 'a', kEsc, kEsc});
    EXPECT_EQ(Browse(BbsMode()), "");
    EXPECT_EQ(FileNumbers("CAPAL-2.206").size(), noSave ? 0u : 1u);
    // The second run starts at directory 1 again. Here Right leaves the changed list, and it is
    // saved under either setting: 2 entries and the new one make 3.
    pc_->Keys({'a', kEsc, kRight, kEsc});
    EXPECT_EQ(Browse(BbsMode()), "");
    EXPECT_EQ(FileNumbers("CAPAL-1.206").size(), 3u);
  }
}

// The mark is recognised in upper or lower case and given back in lower case. The missing file
// shows that the name was not taken for a city code, for which directory 1 would have been
// created.
TEST_F(Browser, ConnectionMarkAndEmptyNamesReturnAtOnceWithoutAWindow) {
  struct Case {
    std::string name, result;
  };
  for (const Case& c : {Case{"foobar", "foobar"}, Case{"FooBar", "foobar"}, Case{"", ""}}) {
    Start();
    EXPECT_EQ(Browse(BbsMode(c.name)), c.result) << c.name;
    EXPECT_FALSE(BrowserShown());
    EXPECT_FALSE(pc_->Exists("FOOBAR-1.206"));
  }
}

TEST_F(Browser, EnterWithoutCarrierOrQueueSaysSoAndDoesNotDial) {
  struct Case {
    bool ignoreCarrier;
    uint8_t tagged;
    const char* message;
  };
  // The second case ignores the carrier, because the carrier is checked first and would otherwise
  // hide the empty queue.
  for (const Case& c : {Case{false, 1, " No Carrier! "}, Case{true, 0, " Queue is Empty! "}}) {
    Start();
    shell::IgnoreCarrier = c.ignoreCarrier;
    WriteDirectory("CITY.LIS", kSortByNumber, {Entry("CAPAL", "Washington", c.tagged)});
    pc_->Key(kEnter);
    // The watch must be set before Browse runs: it notes the message while it is shown, and the
    // flag is read afterwards.
    const auto seen = Watch(c.message);
    Browse(CityMode());
    EXPECT_TRUE(*seen) << c.message;
    EXPECT_EQ(dialer_.calls, 0);
  }
}

TEST_F(Browser, ADialerResultEndsTheBrowserAndItsChangesAreSaved) {
  shell::IgnoreCarrier = true;
  WriteDirectory("CITY.LIS", kSortByNumber, {Entry("CAPAL", "W", 1), Entry("ILCHI", "C"), Entry("NYNYO", "N", 1)});
  dialer_.answer = "CAPAL";
  bool hidden = false;
  // This runs in the middle of the dial, the only time to see that the browser has cleared its
  // windows. The dialer works on the browser's own list, so the changes made here must be in the
  // file at the end.
  dialer_.during = [&](directory::DirList& list) {
    hidden = !BrowserShown() && Row(2).find("CAPAL") == std::string::npos;
    list.Head->Entry.LastDate = "06-15";
    list.Head->Entry.Tagged = 0;
  };
  pc_->Key(kEnter);
  EXPECT_EQ(Browse(CityMode()), "CAPAL");
  EXPECT_TRUE(hidden);
  EXPECT_EQ(dialer_.fileName, ".\\CITY.LIS");
  // ILCHI is not queued and so is missing here; the others come in list order.
  EXPECT_EQ(dialer_.tagged, (std::vector<std::string>{"CAPAL", "NYNYO"}));
  EXPECT_FALSE(BrowserShown());
  const auto saved = ReadDirectory("CITY.LIS");
  EXPECT_EQ(saved[0].LastDate, "06-15");
  EXPECT_EQ(saved[0].Tagged, 0);
}

TEST_F(Browser, AFailedDialClearsAutoDialAndShowsTheBrowserAgain) {
  shell::IgnoreCarrier = true;
  WriteDirectory("CAPAL-1.206", kSortByNumber, {Entry("555-0142", "Quiet Harbor BBS", 1)});
  dialer_.during = [](directory::DirList& list) { list.Head->Entry.Tagged = 0; };
  // With this set and an entry queued, the browser dials without Enter. After the failed dial it
  // must be off, or the browser would try to dial by itself again.
  autoDial_ = true;
  EXPECT_EQ(Browse(BbsMode()), std::nullopt);  // dialed once, then waits for keys
  EXPECT_EQ(dialer_.calls, 1);
  EXPECT_EQ(dialer_.fileName, ".\\CAPAL-1.206");
  EXPECT_FALSE(autoDial_);
  EXPECT_TRUE(BrowserShown());
  ExpectScreen(2, 2, {" 555-0142"});  // the tag the dialer cleared is gone
}

TEST_F(Browser, AutoDialWaitsForAListAndIsClearedByAnEmptyQueue) {
  shell::IgnoreCarrier = true;
  autoDial_ = true;
  // With no entries there is nothing to dial yet, so the flag stays set. The second run finds an
  // entry but none queued: it says so and clears the flag.
  EXPECT_EQ(Browse(CityMode()), std::nullopt);  // an empty list: keys as usual
  EXPECT_TRUE(autoDial_);
  WriteDirectory("CITY.LIS", kSortByNumber, {Entry("CAPAL", "W")});
  const auto seen = Watch(" Queue is Empty! ");
  EXPECT_EQ(Browse(CityMode()), std::nullopt);
  EXPECT_TRUE(*seen);
  EXPECT_FALSE(autoDial_);
  EXPECT_EQ(dialer_.calls, 0);
}

TEST_F(Browser, TheConnectionMarkEndsTheProgramWhenStartedToReturnToALine) {
  for (bool returning : {false, true}) {
    Start();
    shell::IgnoreCarrier = true;
    shell::Returning = returning;
    WriteDirectory("CAPAL-1.206", kSortByNumber, {Entry("555-0142", "Quiet Harbor BBS", 1)});
    dialer_.answer = "foobar";
    dialer_.during = [](directory::DirList& list) { list.Head->Entry.LastTime = "20:01"; };
    pc_->Key(kEnter);
    std::string result;
    // Run gives the exit code when the program ends inside the call, and nullopt when the call
    // returns. With Returning set, Browse ends the program with code 0, so result is never
    // assigned and stays empty.
    const auto ended = pc_->Run([&] { result = directory::Browse(BbsMode(), autoDial_); });
    EXPECT_EQ(ended, returning ? std::optional<int>(0) : std::nullopt);
    EXPECT_EQ(result, returning ? "" : "foobar");
    // The dialer's change must be in the file in both cases, so the save has to come before the
    // program ends.
    EXPECT_EQ(ReadDirectory("CAPAL-1.206")[0].LastTime, "20:01");  // saved first
  }
}

TEST_F(Browser, HTellsWhetherTheCityWasLeft) {
  for (bool left : {true, false}) {
    Start();
    WriteDirectory("CITY.LIS", kSortByNumber, Numbered(1));
    // The fake dialer's answer picks the message; the hang-up is asked for once either way, and
    // the browser stays open.
    dialer_.disconnects = left;
    pc_->Key('h');
    const auto seen = Watch(left ? "Successfully disconnected from current city..."
                                 : "Could not successfully disconnect from current city...");
    Browse(CityMode());
    EXPECT_TRUE(*seen);
    EXPECT_EQ(dialer_.disconnectCalls, 1);
    EXPECT_EQ(Row(10).find("\xDB\xDF"), std::string::npos);  // the window is closed again
  }
}

TEST_F(Browser, TheLineFormatKeysSwitchTheLine) {
  struct Case {
    uint16_t key;
    const char* format;
  };
  // The digits name the stop bits or data format and not a speed: '1' gives 7E1 and '2' gives 8N2,
  // while N works in both cases.
  for (const Case& c : {Case{'1', "7E1"}, Case{'n', "8N1"}, Case{'N', "8N1"}, Case{'2', "8N2"}}) {
    Start();
    WriteDirectory("CITY.LIS", kSortByNumber, Numbered(1));
    pc_->Key(c.key);
    const auto seen = Watch(std::string(" Current protocol is --> ") + c.format);
    Browse(CityMode());
    EXPECT_TRUE(*seen) << c.format;
  }
}

}  // namespace
}  // namespace dirscreen_test
