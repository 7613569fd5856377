// The entry editor on the simulated PC.
#include <gtest/gtest.h>

#include "directory/entry_editor.h"
#include "dirscreen_fixture.h"
#include "serial/keys.h"

namespace dirscreen_test {
namespace {

using directory::DirList;
using directory::DirNode;
using directory::kSortByName;
using directory::kSortByNumber;

// Sixteen bits wide, as the simulated keyboard takes its keys.
constexpr uint16_t kEsc = serial::kKeyEsc;

// The form's window: row 1, column 10, so interior row r is screen row
// r + 1 and interior column c screen column c + 10.
constexpr int kLabelCol = 12, kScriptRow = 16;

// Keys and looks are queued on the PC first and the form then runs to its end inside Edit, so a
// test must script everything, the closing Esc included, before it calls Edit. What follows Edit
// sees the entry and the screen as the form left them.
class EntryEditor : public DirScreen {
 protected:
  // The order is set on the list and used for the sort key alike, so the calls that fill one list
  // must pass the same order; Edit later hands that order to the editor. The returned node is the
  // one to edit.
  DirNode* Add(const directory::DirEntry& e, uint16_t order) {
    list_.SortOrder = order;
    return directory::InsertSorted(list_, directory::SortKeyOf(e, order), e);
  }
  // The node goes in by reference, so a pointer changed by the editor would reach the checks that
  // follow.
  void Edit(DirNode*& node, int mode) {
    try {
      directory::EditEntry(list_, node, list_.SortOrder, mode);
    } catch (const sim::Stalled&) {
      // A script without its closing Esc becomes a plain test failure here instead of an exception
      // that ends the test, and the remaining checks still run.
      ADD_FAILURE() << "the form still waits for a key";
    }
  }
  std::vector<std::string> Numbers() const {
    std::vector<std::string> out;
    // The list is a ring: the walk stops on coming round to Head, not at a null. It looks at Head
    // before testing anything, so at least one Add must have come before.
    const DirNode* n = list_.Head;
    do {
      out.push_back(forms::Trim(n->Entry.Number));
      n = n->Next;
    } while (n != list_.Head);
    return out;
  }
  // The items stand two rows apart from screen row 2 on, which puts item 8 on row 2 + 7 * 2 = 16.
  bool ScriptRowShown() const { return Row(kScriptRow).find("8.  Script") != std::string::npos; }

  // Start() makes a new PC but leaves this list alone, so a test that loops over cases has to
  // empty it itself, or the entries of the case before would still be there.
  DirList list_;
};

TEST_F(EntryEditor, TheFormShowsEveryItemWithItsValue) {
  directory::DirEntry e = Entry("555-0142", "Quiet Harbor BBS");
  e.LastDate = "06-15";
  e.Script = "QH.SCR";
  DirNode* node = Add(e, kSortByNumber);
  // Queued ahead of the Esc, so it looks while the form is open and waiting at its prompt.
  Then([&] {
    // The frame is 62 columns wide. "Edit 555-0142 record" has 20 letters, 22 with its two arrows,
    // which leaves 60 - 22 = 38 columns of line, 19 on each side; the title thus starts at column
    // 10 + 1 + 19 = 30, where the next check reads its colour.
    ExpectScreen(1, 10, {"\xDA" + std::string(19, '\xC4') + "\x10" "Edit 555-0142 record\x11" + std::string(19, '\xC4') + "\xBF"});
    ExpectAttrs(1, 30, {std::string(22, 't')}, {{'t', 14}});
    ExpectScreen(2, kLabelCol, {"1.  City code/Phone number. 555-0142      ",
                                "                                          ",
                                "2.  Name................... Quiet Harbor BBS              ",
                                "",
                                "3.  Data Bits.............. 8",
                                "",
                                "4.  Parity................. N",
                                "",
                                "5.  Stop Bits.............. 1",
                                "",
                                "6.  Last Connect Date...... 06-15",
                                "",
                                "7.  Last Connect Time...... None ",
                                "",
                                "8.  Script................. QH.SCR      "});
    // The label takes 28 columns and the value its full capacity in its own colour, blanks
    // included: 14 for the number here, 12 for the script below.
    ExpectAttrs(2, kLabelCol, {std::string(28, 'i') + std::string(14, 'v')}, {{'i', 0x0B}, {'v', 0x70}});
    ExpectAttrs(16, kLabelCol, {std::string(28, 'i') + std::string(12, 'v')}, {{'i', 0x0B}, {'v', 0x70}});
    ExpectScreen(23, 11, {std::string(60, '\xC4')});
    ExpectAttrs(23, 11, {std::string(60, 'b')}, {{'b', 0x0D}});
    ExpectScreen(24, 12, {"Enter number to change (ESC to quit): "});
    EXPECT_TRUE(pc_->CursorVisible());
    EXPECT_EQ(pc_->CursorRow(), 24);
    // The prompt starts at column 12 and is 38 characters long, its last blank included, so the
    // cursor waits at 12 + 38 = 50.
    EXPECT_EQ(pc_->CursorCol(), 50);
  });
  pc_->Key(kEsc);
  Edit(node, directory::kBbsDialer);
  EXPECT_FALSE(pc_->CursorVisible());
  EXPECT_EQ(Row(2).find("City code"), std::string::npos);  // closed
}

TEST_F(EntryEditor, TheScriptItemBelongsToTheDialersOfBoardsAndToAddresses) {
  struct Case {
    int mode;
    const char* name;
    bool script;
  };
  // Under the city dialer the name decides: a leading * brings the script item. Under the other
  // two modes the item is there for an ordinary name as well.
  const Case cases[] = {
      {directory::kCityDialer, "Washington DC", false},
      {directory::kCityDialer, "*Telenet address", true},
      {directory::kDirectConnectDialer, "Chicago", true},
      {directory::kBbsDialer, "Quiet Harbor BBS", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    list_ = DirList();
    DirNode* node = Add(Entry("CAPAL", c.name), kSortByNumber);
    Then([&] { EXPECT_EQ(ScriptRowShown(), c.script); });
    pc_->Type("8");  // refused (a beep) where the form has 7 items
    // One Esc is enough: an item is opened by its digit and Enter, and here no Enter follows the
    // 8.
    pc_->Keys({kEsc});
    Edit(node, c.mode);
    EXPECT_EQ(Beeps(), c.script ? 0u : 1u);
  }
}

TEST_F(EntryEditor, RenamingACityToAnAddressBringsTheScriptItemAndBackRemovesIt) {
  DirNode* node = Add(Entry("CAPAL", "Washington DC"), kSortByNumber);
  // Typing overwrites from the first letter, so the name becomes "*ashington DC"; the W typed
  // later makes it "Washington DC" again.
  pc_->Type("2\r*\r");
  Then([&] { EXPECT_TRUE(ScriptRowShown()); });
  pc_->Type("8\rCAPAL.SCR\r");
  pc_->Type("2\rW\r");
  Then([&] {
    EXPECT_FALSE(ScriptRowShown());
    // Row 15 is the gap above item 8 and row 16 the item itself; both must be blank from column 11
    // on, and row 16 must also lose the value's colour.
    ExpectScreen(15, 11, {std::string(55, ' '), std::string(55, ' ')});
    ExpectAttrs(16, 11, {std::string(55, 'i')}, {{'i', 0x0B}});
    ExpectScreen(14, kLabelCol, {"7.  Last Connect Time...... None "});  // drawn again
  });
  pc_->Key(kEsc);
  Edit(node, directory::kCityDialer);
  // Taking the item off the form does not clear its value: the nine characters typed while it was
  // shown stay, padded to 12.
  EXPECT_EQ(node->Entry.Script, "CAPAL.SCR   ");
  EXPECT_EQ(node->Entry.Name, forms::PadTo("Washington DC", 30));
}

TEST_F(EntryEditor, TheLineFormatTakesOnlyItsTwoValuesPerCharacter) {
  struct Case {
    const char* typed;
    const char* format;
  };
  // Characters outside the two values still end as one of them. In the last case nothing is typed
  // and "9e" becomes "8E2": the 9 turns into 8, the e into E, and the missing stop bit into 2. A
  // typed 3 likewise gives 2 stop bits.
  const Case cases[] = {
      {"3\r9", "8N1"}, {"3\r7", "7N1"}, {"4\re", "8E1"}, {"4\rx", "8N1"},
      {"4\rE", "8E1"}, {"5\r3", "8N2"}, {"5\r1", "8N1"}, {"", "8E2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Start();
    list_ = DirList();
    directory::DirEntry e = Entry("CAPAL", "Washington DC");
    e.LineFormat = *c.typed ? "8N1" : "9e";  // a short, damaged one normalised at once
    DirNode* node = Add(e, kSortByNumber);
    pc_->Type(c.typed);
    pc_->Key(kEsc);
    Edit(node, directory::kBbsDialer);
    EXPECT_EQ(node->Entry.LineFormat, c.format);
  }
}

TEST_F(EntryEditor, ANumberTypedInLowerCaseIsStoredInUpperCaseFourteenWide) {
  DirNode* node = Add(directory::NewDirEntry("8N1"), kSortByNumber);
  // A shorter title moves right: "Edit New record" is 17 wide with its arrows, (60 - 17) / 2
  // leaves 21 columns of line before it, and 10 + 1 + 21 = 32.
  Then([&] { ExpectScreen(1, 32, {"\x10" "Edit New record\x11"}); });
  pc_->Type("1\rcapal\r");
  pc_->Key(kEsc);
  Edit(node, directory::kCityDialer);
  EXPECT_EQ(node->Entry.Number, "CAPAL" + std::string(9, ' '));
  // The list is ordered by number, so the key has to follow the stored form of the number and not
  // the letters as typed.
  EXPECT_EQ(node->SortKey, node->Entry.Number);
}

TEST_F(EntryEditor, OnlyAChangeOfTheSortFieldMovesTheEntry) {
  struct Case {
    const char* name;
    uint16_t order;
    const char* typed;
    std::vector<std::string> numbers;
  };
  // The first entry, AAA Alpha, is edited each time. In the first and third case the changed field
  // is the one sorted by and the entry goes to the end; in the others it keeps its place. "Zzzz"
  // over "Alpha" leaves "Zzzza", which still sorts after Charlie.
  const Case cases[] = {
      {"number, by number", kSortByNumber, "1\rZZZ\r", {"BBB", "CCC", "ZZZ"}},
      {"name, by number", kSortByNumber, "2\rZzzz\r", {"AAA", "BBB", "CCC"}},
      {"name, by name", kSortByName, "2\rZzzz\r", {"BBB", "CCC", "AAA"}},
      {"number, by name", kSortByName, "1\rZZZ\r", {"ZZZ", "BBB", "CCC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    list_ = DirList();
    DirNode* first = Add(Entry("AAA", "Alpha"), c.order);
    Add(Entry("BBB", "Bravo"), c.order);
    Add(Entry("CCC", "Charlie"), c.order);
    pc_->Type(c.typed);
    pc_->Key(kEsc);
    Edit(first, directory::kBbsDialer);
    EXPECT_EQ(Numbers(), c.numbers);
    // Moved or not, the key must match the entry's present fields, or a later sorted insertion
    // would compare against an old value.
    EXPECT_EQ(first->SortKey, directory::SortKeyOf(first->Entry, c.order));
  }
}

TEST_F(EntryEditor, EscAtOnceStillNormalisesANewEntryAndResortsIt) {
  Add(Entry("CAPAL", "Washington DC"), kSortByNumber);
  Add(Entry("NEX", "Next"), kSortByNumber);
  DirNode* node = Add(directory::NewDirEntry("8n1"), kSortByNumber);
  // Capitals sort before small letters, so "NEX" stands before "New": the second letters decide, E
  // before e. Once the number is "NEW" the third letters decide, W before X, and the entry moves
  // ahead of NEX.
  ASSERT_EQ(Numbers(), (std::vector<std::string>{"CAPAL", "NEX", "New"}));
  pc_->Key(kEsc);
  Edit(node, directory::kDirectConnectDialer);
  EXPECT_EQ(node->Entry.Number, "NEW" + std::string(11, ' '));
  EXPECT_EQ(node->Entry.LineFormat, "8N1");
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"CAPAL", "NEW", "NEX"}));
  // Numbers() follows only the Next links; this checks that the way back was relinked too.
  EXPECT_EQ(node->Prev->Entry.Number, Entry("CAPAL", "").Number);
}

}  // namespace
}  // namespace dirscreen_test
