/*
 * Checks how directory files are read into a sorted ring of entries and written back, each test
 * working in the folder of its own simulated PC. Expected images are put together from the
 * program's own header and entry encoders, so the tests settle which records a file holds and in
 * what order, while the layout inside a record is taken as given. Loading sorts by the order the
 * header names; saving writes the ring from its head, through a temporary file beside the target.
 * Failures end the program with code 5, which a test can see because the call runs inside the
 * simulated PC's Run.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "directory/dirlist.h"
#include "platform/sim/sim.h"
#include "../support/planted_link.h"

namespace directory {
namespace {

// Fields other than Number and Name come from NewDirEntry, so two calls with the same arguments
// must encode to the same record; the save tests compare against entries built afresh.
DirEntry Entry(std::string number, std::string name) {
  DirEntry e = NewDirEntry("8N1");
  e.Number = std::move(number);
  e.Name = std::move(name);
  return e;
}

// The order is passed on unchecked, so that a header can also carry a value such as 9, which is no
// known order.
std::string Header(uint16_t sortOrder) {
  const Record r = EncodeHeader(MakeHeader(sortOrder));
  return std::string(r.begin(), r.end());
}

std::string Rec(const DirEntry& e) {
  const Record r = EncodeEntry(e);
  return std::string(r.begin(), r.end());
}

// The last node links back to the head, so the walk tests for the end after each step; an empty
// list has no head and gives no numbers.
std::vector<std::string> Numbers(const DirList& list) {
  std::vector<std::string> out;
  if (const DirNode* n = list.Head) {
    do {
      out.push_back(n->Entry.Number);
      n = n->Next;
    } while (n != list.Head);
  }
  return out;
}

// The entry records of a directory file's image, in file order.
std::vector<std::string> EntryRecords(const std::string& file) {
  std::vector<std::string> out;
  // Starting one record in skips the header, and a tail shorter than a record is left out.
  for (size_t at = kRecordSize; at + kRecordSize <= file.size(); at += kRecordSize) out.push_back(file.substr(at, kRecordSize));
  return out;
}

using Strings = std::vector<std::string>;

TEST(DirFile, MissingFileIsCreatedEmptyAndSavesAsOneRecord) {
  sim::Pc sim;
  DirList list;
  LoadDirectory("CITY.LIS", list);
  EXPECT_EQ(list.Head, nullptr);
  EXPECT_EQ(list.Count, 0);
  EXPECT_EQ(list.SortOrder, kSortByName);
  ASSERT_TRUE(sim.Exists("CITY.LIS"));
  EXPECT_EQ(sim.ReadFile("CITY.LIS"), "");
  // The order asked for gives way to kSortEmpty, since the list has no entries.
  SaveDirectory("CITY.LIS", list, kSortByNumber);
  EXPECT_EQ(sim.ReadFile("CITY.LIS"), Header(kSortEmpty));
  EXPECT_FALSE(sim.Exists("$345$543.1$1"));
}

TEST(DirFile, HeaderOnlyFilesLoadEmpty) {
  // Only 0 means by number; 1, 2 and the unknown 9 all load as by name.
  for (uint16_t order : {0, 1, 2, 9}) {
    sim::Pc sim;
    sim.WriteFile("DC.LIS", Header(order));
    DirList list;
    LoadDirectory("DC.LIS", list);
    EXPECT_EQ(list.Head, nullptr) << order;
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.SortOrder, order == 0 ? kSortByNumber : kSortByName);
  }
}

// The header's mark for an empty directory does not keep the entries after it from being read.
// Alpha, Bravo and Charlie are numbers 2, 3 and 1, hence the expected order.
TEST(DirFile, OrderTwoWithEntriesLoadsThemAllByName) {
  sim::Pc sim;
  sim.WriteFile("X.206", Header(kSortEmpty) + Rec(Entry("1", "Charlie")) + Rec(Entry("2", "Alpha")) + Rec(Entry("3", "Bravo")));
  DirList list;
  LoadDirectory("X.206", list);
  EXPECT_EQ(list.Count, 3);
  EXPECT_EQ(list.SortOrder, kSortByName);
  EXPECT_EQ(Numbers(list), (Strings{"2", "3", "1"}));
}

TEST(DirFile, OnlyWholeRecordsAreRead) {
  sim::Pc sim;
  // B lies before A in the file, so the load has to sort; the 150 bytes at the end are less than a
  // record and add no entry.
  sim.WriteFile("X.206", Header(kSortByNumber) + Rec(Entry("B", "")) + Rec(Entry("A", "")) + std::string(150, 'x'));
  DirList list;
  LoadDirectory("X.206", list);
  EXPECT_EQ(Numbers(list), (Strings{"A", "B"}));
  EXPECT_EQ(list.Count, 2);
  sim.WriteFile("Y.206", std::string(100, '\0'));  // not even a whole header
  // The list still holds A and B here: a load must empty it first, even when the file gives
  // nothing.
  LoadDirectory("Y.206", list);
  EXPECT_EQ(list.Head, nullptr);
  EXPECT_EQ(list.SortOrder, kSortByName);
  EXPECT_EQ(sim.ReadFile("Y.206").size(), 100u);  // left as it was
}

TEST(DirFile, SaveWritesHeaderAndEntriesInRingOrder) {
  sim::Pc sim;
  DirList list;
  // Inserts E, D, C, B, A, so each entry has to go in front of the ones before it.
  for (int n = 0; n < 5; ++n) {
    DirEntry e = Entry(std::string(1, char('E' - n)), "");
    InsertSorted(list, e.Number, e);
  }
  SaveDirectory("C:\\CITY.LIS", list, kSortByNumber);
  const std::string file = sim.ReadFile("CITY.LIS");
  ASSERT_EQ(file.size(), 6 * kRecordSize);
  EXPECT_EQ(file.substr(0, kRecordSize), Header(kSortByNumber));
  const Strings records = EntryRecords(file);
  for (int n = 0; n < 5; ++n) EXPECT_EQ(records[n], Rec(Entry(std::string(1, char('A' + n)), ""))) << n;
}

// The two long names agree in their first 15 characters and count as equal keys. Of equal keys the
// one read later goes in front, so 1, 2 in the file loads as 2, 1; that order is saved, and the
// next load turns it round again.
TEST(DirFile, EqualKeysReverseOnEveryLoadAndSaveCycle) {
  sim::Pc sim;
  const DirEntry first = Entry("1", "Same name here one"), second = Entry("2", "Same name here two"), other = Entry("3", "Apple");
  sim.WriteFile("X.206", Header(kSortByName) + Rec(first) + Rec(second) + Rec(other));
  DirList list;
  LoadDirectory("X.206", list);
  EXPECT_EQ(Numbers(list), (Strings{"3", "2", "1"}));
  SaveDirectory("X.206", list);
  EXPECT_EQ(EntryRecords(sim.ReadFile("X.206")), (Strings{Rec(other), Rec(second), Rec(first)}));
  LoadDirectory("X.206", list);
  EXPECT_EQ(Numbers(list), (Strings{"3", "1", "2"}));
}

TEST(DirFile, RoundTripKeepsEveryDefinedByte) {
  sim::Pc sim;
  DirEntry e = Entry("555-1212      ", "#BBS with a long name here....");
  e.Tagged = 0x42;
  e.Trials = 31000;
  e.LastDate = "12-31";
  e.LastTime = "None ";
  e.Script = "ABCDEFGH.SCR";
  // Bytes counting down from 0xFF make a lost or shifted reserved byte show up in the comparison.
  for (size_t i = 0; i < kReservedSize; ++i) e.Reserved[i] = uint8_t(0xFF - i);
  e.Name[3] = char(0xB3);  // CP437 box drawing
  sim.WriteFile("R.206", Header(kSortByNumber) + Rec(e));
  DirList list;
  LoadDirectory("R.206", list);
  // Without an order argument the save keeps the one the list was loaded with, here by number.
  SaveDirectory("R.206", list);
  EXPECT_EQ(sim.ReadFile("R.206"), Header(kSortByNumber) + Rec(e));
}

TEST(DirFile, TheTemporaryFileLiesBesideTheDirectoryFile) {
  sim::Pc sim;
  ASSERT_EQ(mkdir(sim.Path("PCP").c_str(), 0755), 0);
  // A folder of the temporary name in the current directory would stop a save
  // that used the current directory.
  ASSERT_EQ(mkdir(sim.Path("$345$543.1$1").c_str(), 0755), 0);
  DirList list;
  DirEntry e = Entry("ABCDE", "City");
  InsertSorted(list, e.Number, e);
  // The drive and the leading backslash are dropped, so this path means PCP/CITY.LIS in the
  // simulated folder.
  SaveDirectory("D:\\PCP\\CITY.LIS", list, kSortByNumber);
  EXPECT_EQ(sim.ReadFile("PCP/CITY.LIS").size(), 2 * kRecordSize);
  EXPECT_FALSE(sim.Exists("PCP/$345$543.1$1"));
}

// The save goes through a temporary file made new: a link planted at its name
// is not written through, and the file keeps its permission bits.
TEST(DirFile, ASaveNeverWritesThroughALinkAtTheTemporaryName) {
  sim::Pc sim;
  ASSERT_EQ(mkdir(sim.Path("PCP").c_str(), 0755), 0);
  sim.WriteFile("PCP/CAPAL-1.206", Header(kSortByName));
  // The file must exist before the save, with known bits, because the new file that replaces it
  // has to take them over.
  ASSERT_EQ(chmod(sim.Path("PCP/CAPAL-1.206").c_str(), 0644), 0);
  ASSERT_TRUE(test_support::PlantLink(sim, "PCP/$345$543.1$1"));
  DirList list;
  DirEntry e = Entry("555-0142", "Quiet Harbor BBS");
  InsertSorted(list, e.Number, e);
  SaveDirectory(".\\PCP\\CAPAL-1.206", list, kSortByNumber);
  EXPECT_TRUE(test_support::LinkTargetUntouched(sim));
  // Had the link been renamed into place, the directory file itself would now be a link.
  EXPECT_TRUE(test_support::IsRegularFile(sim, "PCP/CAPAL-1.206"));
  EXPECT_EQ(sim.ReadFile("PCP/CAPAL-1.206"), Header(kSortByNumber) + Rec(e));
  EXPECT_EQ(test_support::ModeOf(sim, "PCP/CAPAL-1.206") & 0777, 0644u);
  EXPECT_FALSE(sim.Exists("PCP/$345$543.1$1"));
}

TEST(DirFile, AFailedSaveLeavesTheOldFileWhole) {
  sim::Pc sim;
  const std::string old = Header(kSortByNumber) + Rec(Entry("OLD", "Old"));
  sim.WriteFile("CITY.LIS", old);
  ASSERT_EQ(mkdir(sim.Path("$345$543.1$1").c_str(), 0755), 0);  // the temporary file cannot be made
  // The list is empty, so a save that did reach CITY.LIS would leave a lone header and the old
  // entry would be gone.
  DirList list;
  auto code = sim.Run([&] { SaveDirectory("CITY.LIS", list); });
  EXPECT_EQ(code, 5);
  EXPECT_NE(sim.Console().find("Runtime error 5 at "), std::string::npos);
  EXPECT_EQ(sim.ReadFile("CITY.LIS"), old);
}

// A large directory costs key comparisons in proportion to its entries when
// it comes sorted, as saved, and no more than a sort's otherwise.
TEST(DirFile, ALargeDirectoryLoadsInAFixedCountOfStepsPerEntry) {
  constexpr int kEntries = 69'000;  // a file of 10 MB
  std::vector<std::string> records;
  for (int i = 0; i < kEntries; ++i) {
    char number[16];
    // Padding with zeros makes text order the same as counting order, so the unshuffled records
    // are already sorted.
    std::snprintf(number, sizeof number, "555-%07d", i);
    records.push_back(Rec(Entry(number, "Board")));
  }
  std::vector<std::string> shuffled = records;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(206));
  // With 69,000 entries log2 is about 16.1, so the shuffled file may cost about 33 comparisons an
  // entry and the sorted one 3. Walking the ring to place each shuffled entry would take
  // thousands.
  const struct {
    const std::vector<std::string>* records;
    double stepsPerEntry;
  } cases[] = {{&records, 3}, {&shuffled, 2 * std::log2(kEntries) + 1}};
  for (const auto& c : cases) {
    sim::Pc sim;
    std::string file = Header(kSortByNumber);
    for (const std::string& r : *c.records) file += r;
    sim.WriteFile("BIG-1.206", file);
    DirList list;
    // The counter runs on from earlier loads, so only the difference belongs to this one.
    const uint64_t before = KeyComparisons();
    LoadDirectory("BIG-1.206", list);
    EXPECT_EQ(list.Count, kEntries);
    EXPECT_LE(double(KeyComparisons() - before), c.stepsPerEntry * kEntries);
    EXPECT_EQ(list.Head->Entry.Number, "555-0000000");
    // The head's Prev is the last entry of the ring, so both ends of the order are checked.
    EXPECT_EQ(list.Head->Prev->Entry.Number, "555-0068999");
  }
}

// A pipe or a device in the file's place is neither read for ever nor
// emptied: the program ends as for a file it may not open, and says why.
TEST(DirFile, APipeOrADeviceInPlaceOfTheFileIsRefused) {
  for (const char* name : {"ZERO", "PIPE"}) {
    sim::Pc sim;
    const std::string path = sim.Path("CAPAL-1.206");
    ASSERT_EQ(name == std::string("ZERO") ? ::symlink("/dev/zero", path.c_str()) : ::mkfifo(path.c_str(), 0600), 0);
    const int writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK);  // the pipe's open cannot wait for one
    DirList list;
    EXPECT_EQ(sim.Run([&] { LoadDirectory("CAPAL-1.206", list); }), 5) << name;
    ASSERT_FALSE(sim.RefusedFiles().empty());
    EXPECT_NE(sim.RefusedFiles()[0].find("CAPAL-1.206: a "), std::string::npos);
    ::close(writer);
  }
}

// Unlike a missing file, which is created and loads empty, a folder of that name ends the program.
TEST(DirFile, AFolderInPlaceOfTheFileIsAnErrorNotAnEmptyList) {
  sim::Pc sim;
  ASSERT_EQ(mkdir(sim.Path("CITY.LIS").c_str(), 0755), 0);
  DirList list;
  EXPECT_EQ(sim.Run([&] { LoadDirectory("CITY.LIS", list); }), 5);
}

}  // namespace
}  // namespace directory
