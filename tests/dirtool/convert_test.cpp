// ZoltTool as a whole on the simulated PC: the menu, the file-name dialog,
// export and import of ".ICE" text, and every way the program ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "directory/dirfile.h"
#include "dirtool/ice.h"
#include "dirtool/zolttool.h"
#include "forms/text.h"
#include "platform/sim/sim.h"
#include "serial/keys.h"
#include "../support/planted_link.h"

namespace dirtool {
namespace {

using directory::DirEntry;
using namespace serial;

// The strings are stored as given, without padding, so an entry may hold fields shorter than their
// columns. Trials and Reserved get values other than zero although the text format has no column
// for them.
DirEntry Entry(const char* number, const char* name, uint8_t tagged, const char* format,
               const char* date, const char* time, const char* script) {
  DirEntry e;
  e.Number = number;
  e.Name = name;
  e.Tagged = tagged;
  e.LineFormat = format;
  e.LastDate = date;
  e.LastTime = time;
  e.Trials = 3;
  e.Script = script;
  e.Reserved.fill(0xAA);
  return e;
}

// The first entry has number and name already padded, the second has short fields, and the third
// fills number, name and script to their 14, 30 and 12 characters. The first and third are tagged,
// so a tag that survived an import would show.
const std::vector<DirEntry> kEntries = {
    Entry("555-1234      ", "The Zoo BBS                   ", 1, "8N1", "06-14", "21:05", "ZOO.SCR"),
    Entry("MAAUS", "#Boston", 0, "7E1", "Never", "None ", "None"),
    Entry("1-617-555-0000", "A name of thirty characters!!!", 1, "8N2", "12-31", "23:59", "LONGNAME.SCR"),
};

// Built from the iterators, so zero bytes inside a record are kept and the length stays that of
// the record.
std::string Bytes(const directory::Record& r) { return std::string(r.begin(), r.end()); }

// The sort order goes only into the header; the entries follow in the order given. The result is
// one record longer than the number of entries.
std::string DirFile(const std::vector<DirEntry>& entries, uint16_t sortOrder) {
  std::string file = Bytes(directory::EncodeHeader(directory::MakeHeader(sortOrder)));
  for (const DirEntry& e : entries) file += Bytes(directory::EncodeEntry(e));
  return file;
}

// What the text file holds for kEntries, written out by hand.
const std::string kIceText =
    "555-1234       The Zoo BBS                    8N1 06-14 21:05 ZOO.SCR     \r\n"
    "MAAUS          #Boston                        7E1 Never None  None        \r\n"
    "1-617-555-0000 A name of thirty characters!!! 8N2 12-31 23:59 LONGNAME.SCR\r\n";

// A test queues its whole script first and then calls Run once. The script must bring the program
// to its end, by E in the menu or by an error; otherwise it waits for a key and the PC throws
// Stalled.
class Tool : public ::testing::Test {
 protected:
  // The member has the namespace's name, yet sim::Pc still works inside the class, because a name
  // before :: is looked up among namespaces and types only.
  sim::Pc sim;

  // Menu choice, then the two names: each typed in insert mode in front of
  // the suggested extension, or kept with Enter when empty.
  void Convert(char choice, const std::string& source, const std::string& destination) {
    sim.Key(uint16_t(choice));
    for (const std::string* name : {&source, &destination}) {
      if (!name->empty()) {
        // A field starts in overwrite mode, so Ins is needed for each name. With it CITY in front
        // of ".206" gives "CITY.206"; without it the four letters would cover the extension.
        sim.Key(kKeyIns);
        sim.Type(*name);
      }
      sim.Key(kKeyEnter);
    }
  }
  std::optional<int> Run() { return sim.Run([] { ZoltToolMain(); }); }
  // Sorted because a directory is listed in no particular order. Comparing the whole list also
  // shows that no temporary file was left behind.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(sim.Dir()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(IceLine, FieldsStandInTheirColumns) {
  for (size_t i = 0; i < kEntries.size(); ++i) {
    const std::string line = IceLine(kEntries[i]);
    // A line is 14 + 30 + 3 + 5 + 5 + 12 = 69 characters of fields, 5 blanks between them and the
    // line end of 2, which makes 76. The size is asserted first, since the text for the next entry
    // is cut out at a multiple of it.
    ASSERT_EQ(line.size(), kIceRecordSize);
    EXPECT_EQ(line, kIceText.substr(i * kIceRecordSize, kIceRecordSize));
  }
}

TEST(EntryFromIce, TakesEachFieldAtItsCapacity) {
  // Reads the second line in place, 76 bytes into the text. Nothing ends the line there but its
  // fixed length.
  const DirEntry e = EntryFromIce(reinterpret_cast<const uint8_t*>(kIceText.data() + kIceRecordSize));
  EXPECT_EQ(e.Number, "MAAUS         ");
  // Fields keep the blanks of their column: 7 letters and 23 blanks make the 30 of a name. The
  // format has no column for the tag, so an entry read from text comes out untagged.
  EXPECT_EQ(e.Name, "#Boston" + std::string(23, ' '));
  EXPECT_EQ(e.LineFormat, "7E1");
  EXPECT_EQ(e.LastDate, "Never");
  EXPECT_EQ(e.LastTime, "None ");
  EXPECT_EQ(e.Script, "None        ");
  EXPECT_EQ(e.Tagged, 0);
}

TEST_F(Tool, ExportWritesSeventySixBytesPerEntry) {
  sim.WriteFile("CITY.206", DirFile(kEntries, directory::kSortByNumber));
  Convert('1', "CITY", "CITY");
  sim.Key('E');
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(sim.ReadFile("CITY.ICE"), kIceText);
  // The source has to come through the export byte for byte.
  EXPECT_EQ(sim.ReadFile("CITY.206"), DirFile(kEntries, directory::kSortByNumber));
  EXPECT_EQ(Files(), (std::vector<std::string>{"CITY.206", "CITY.ICE"}));
  EXPECT_EQ(sim.Console(), "");
}

TEST_F(Tool, ImportBuildsADirectorySortedByNameWithNothingTagged) {
  sim.WriteFile("OLD.206", DirFile(kEntries, directory::kSortByNumber));
  // Both conversions happen in one run of the program, the second reading the text the first has
  // written.
  Convert('1', "OLD", "OLD");
  Convert('2', "OLD", "NEW");
  sim.Key('E');
  EXPECT_EQ(Run(), 0);
  const std::string file = sim.ReadFile("NEW.206");
  // One header record and three entries. Asserted, because the decoding below reads straight from
  // these bytes.
  ASSERT_EQ(file.size(), 4 * directory::kRecordSize);
  const directory::DirHeader h = directory::DecodeHeader(reinterpret_cast<const uint8_t*>(file.data()));
  EXPECT_EQ(h.Version, 206);
  // The source said by number; the text carries no order, and the new header says by name.
  EXPECT_EQ(h.SortOrder, directory::kSortByName);
  for (size_t i = 0; i < kEntries.size(); ++i) {
    // i + 1 steps over the header. The records are expected in the order of the text lines.
    const DirEntry e = directory::DecodeEntry(
        reinterpret_cast<const uint8_t*>(file.data() + (i + 1) * directory::kRecordSize));
    // Short fields come back padded to their columns, so "MAAUS" is compared with nine blanks
    // after it.
    EXPECT_EQ(e.Number, forms::PadTo(kEntries[i].Number, 14));
    EXPECT_EQ(e.Name, forms::PadTo(kEntries[i].Name, 30));
    EXPECT_EQ(e.LineFormat, kEntries[i].LineFormat);
    EXPECT_EQ(e.LastDate, kEntries[i].LastDate);
    EXPECT_EQ(e.LastTime, kEntries[i].LastTime);
    EXPECT_EQ(e.Script, forms::PadTo(kEntries[i].Script, 12));
    EXPECT_EQ(e.Tagged, 0);
  }
}

TEST_F(Tool, AnEmptyTextFileGivesAHeaderOnly) {
  sim.WriteFile("EMPTY.ICE", "");
  Convert('2', "EMPTY", "EMPTY");
  sim.Key('E');
  EXPECT_EQ(Run(), 0);
  // With no entries the file is the header record alone, already marked as sorted by name.
  EXPECT_EQ(sim.ReadFile("EMPTY.206"), DirFile({}, directory::kSortByName));
}

TEST_F(Tool, AZeroLengthDirectoryGivesAnEmptyTextFile) {
  // A file without even a header counts as an empty directory and the program returns to its menu,
  // unlike one that breaks off inside the header, which ends it with a file type error.
  sim.WriteFile("NONE.206", "");
  Convert('1', "NONE", "NONE");
  sim.Key('E');
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(sim.Exists("NONE.ICE"));
  EXPECT_EQ(sim.ReadFile("NONE.ICE"), "");
}

// A last line without its line end, or an editor's end-of-file character:
// the complete lines are imported, then the program ends with the message.
TEST_F(Tool, ABrokenLastTextLineEndsAfterTheCompleteOnes) {
  // 74 characters lack the whole line end, 75 have its first byte only, and the last tail is a
  // single byte. Each leaves fewer than the 76 bytes of a line.
  for (const std::string& tail : {kIceText.substr(0, 74), kIceText.substr(0, 75), std::string("\x1A")}) {
    // A PC for each tail, so that the files, the console text and the clock start afresh.
    sim::Pc pc;
    pc.WriteFile("T.ICE", kIceText.substr(0, 2 * kIceRecordSize) + tail);
    pc.Key('2');
    // No E follows: the program has to end by itself after the error.
    pc.Keys({kKeyIns, 'T', kKeyEnter, kKeyIns, 'T', kKeyEnter});
    EXPECT_EQ(pc.Run([] { ZoltToolMain(); }), 0);
    const std::string file = pc.ReadFile("T.206");
    // The header and the two complete lines. The records built before the error are kept under the
    // destination's name.
    EXPECT_EQ(file.size(), 3 * directory::kRecordSize) << tail.size();
    EXPECT_EQ(pc.Console(),
              "ZoltTool Terminated with file type error...\r\n"
              "Check to make sure the file to convert is of the correct type.\r\n");
    EXPECT_GT(pc.Micros(), 7'000'000u);  // the message stayed its seven seconds
  }
}

TEST_F(Tool, ABrokenLastDirectoryRecordKeepsTheLinesBeforeIt) {
  // The header, two whole entries and 50 bytes of the third, so only two lines can be written.
  sim.WriteFile("D.206", DirFile(kEntries, 0).substr(0, 3 * directory::kRecordSize + 50));
  Convert('1', "D", "D");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(sim.ReadFile("D.ICE"), kIceText.substr(0, 2 * kIceRecordSize));
  EXPECT_NE(sim.Console().find("file type error"), std::string::npos);
}

// The error comes before any entry is read, so the text file holds no line.
TEST_F(Tool, APartHeaderIsOfTheWrongType) {
  sim.WriteFile("H.206", std::string(100, 'x'));
  Convert('1', "H", "H");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(sim.ReadFile("H.ICE"), "");
  EXPECT_NE(sim.Console().find("file type error"), std::string::npos);
}

// The dialog of each direction: a 6 x 36 box at row 9, column 22 counted
// from the screen's corner (screen rows 10-15, columns 23-58), its title,
// the two labels and the suggested names, the cursor on the source name.
TEST(ToolDialog, ShowsTheNamesOfItsDirection) {
  struct Case {
    char choice;
    const char* source;
    const char* destination;
  } cases[] = {
      {'1', "Source File      : .206", "Destination File : .ICE"},
      {'2', "Source File      : .ICE", "Destination File : .206"},
  };
  for (const Case& c : cases) {
    sim::Pc pc;
    pc.Key(uint16_t(c.choice));
    // The menu choice is the only key, so the program stalls in the source name and leaves the
    // dialog on the screen for the checks.
    EXPECT_THROW(pc.Run([] { ZoltToolMain(); }), sim::Stalled) << c.choice;
    EXPECT_EQ(pc.Char(10, 23), 0xC9) << c.choice;
    EXPECT_EQ(pc.Char(15, 58), 0xBC) << c.choice;
    EXPECT_EQ(pc.Attr(10, 23), 0x1F);
    const size_t title = pc.Row(10).find(" Enter file names: ");
    ASSERT_NE(title, std::string::npos);
    // A position in the row text counts from 0 and a column from 1, so title + 1 is the blank
    // before the title and title + 2 its first letter.
    EXPECT_EQ(pc.Attr(10, int(title) + 2), 0x14);
    // Starts at column 25. The label takes 19 characters, so the name begins at column 44, where
    // the cursor must stand.
    EXPECT_EQ(pc.Row(12).substr(24, 23), c.source);
    EXPECT_EQ(pc.Row(13).substr(24, 23), c.destination);
    EXPECT_EQ(pc.Attr(12, 25), 0x1E);
    EXPECT_TRUE(pc.CursorVisible());
    EXPECT_EQ(pc.CursorRow(), 12);
    EXPECT_EQ(pc.CursorCol(), 44);
  }
}

TEST_F(Tool, EscInEitherNameReturnsToTheMenu) {
  sim.WriteFile("CITY.206", DirFile(kEntries, 0));
  sim.Keys({'1', kKeyEsc});                 // in the source name
  sim.Keys({'1', kKeyEnter, kKeyEsc});      // in the destination name
  sim.Keys({'2', kKeyTab, kKeyEsc});        // Tab keeps the source name and goes on
  sim.Key('E');
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Files(), std::vector<std::string>{"CITY.206"});
  // Each Esc must lead back to the menu for the next choice to be taken there; keys left over
  // would mean the program had ended early.
  EXPECT_EQ(sim.KeysLeft(), 0u);
}

// The destination exists beforehand, so its old contents show that a source which cannot be opened
// stops the conversion before the destination is replaced. The exit code is 0 here as well.
TEST_F(Tool, AMissingSourceEndsWithTheInputErrorAndTouchesNothing) {
  sim.WriteFile("KEEP.206", "precious");
  Convert('2', "GONE", "KEEP");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(sim.Console(), "ZoltTool Terminated with user input error...\r\n");
  EXPECT_EQ(sim.ReadFile("KEEP.206"), "precious");
  EXPECT_EQ(Files(), std::vector<std::string>{"KEEP.206"});
}

TEST_F(Tool, ADestinationThatCannotBeCreatedEndsWithTheInputError) {
  sim.WriteFile("CITY.206", DirFile(kEntries, 0));
  // No directory NODIR exists on the PC, so the source opens but the output cannot be made. The
  // message is the one for a missing source, and no part of an output remains.
  Convert('1', "CITY", "NODIR\\X");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(sim.Console(), "ZoltTool Terminated with user input error...\r\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"CITY.206"});
}

TEST_F(Tool, TheDestinationIsNeverWrittenThroughALinkAtTheTemporaryName) {
  sim.WriteFile("CITY.206", DirFile(kEntries, directory::kSortByNumber));
  // Something already stands at the name of the temporary file when the export begins. The export
  // must still succeed, with a regular file of its own as the result and the temporary name free
  // again.
  ASSERT_TRUE(test_support::PlantLink(sim, "$345$543.1$1"));
  Convert('1', "CITY", "CITY");
  sim.Key('E');
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(test_support::LinkTargetUntouched(sim));
  EXPECT_TRUE(test_support::IsRegularFile(sim, "CITY.ICE"));
  EXPECT_EQ(sim.ReadFile("CITY.ICE"), kIceText);
  EXPECT_FALSE(sim.Exists("$345$543.1$1"));
}

// The destination replaces its file only once it is complete, so naming the
// source as destination converts it instead of emptying it first.
TEST_F(Tool, TheSourceAsDestinationIsConvertedNotLost) {
  sim.WriteFile("SAME.206", DirFile(kEntries, 0));
  // Written out instead of calling Convert, because the second name must replace the suggestion:
  // without Ins the eight letters of SAME.206 overwrite all four of ".ICE".
  sim.Keys({'1', kKeyIns});
  sim.Type("SAME");
  sim.Key(kKeyEnter);
  sim.Type("SAME.206");  // over the suggested ".ICE"
  sim.Key(kKeyEnter);
  sim.Key('E');
  EXPECT_EQ(Run(), 0);
  // The name keeps its extension although the file now holds text.
  EXPECT_EQ(sim.ReadFile("SAME.206"), kIceText);
}

// The suggestions are usable names in themselves: ".206" is read and ".ICE" written.
TEST_F(Tool, EnterKeepsTheSuggestedNames) {
  sim.WriteFile(".206", DirFile(kEntries, 0));
  Convert('1', "", "");
  sim.Key('E');
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(sim.ReadFile(".ICE"), kIceText);
}

}  // namespace
}  // namespace dirtool
