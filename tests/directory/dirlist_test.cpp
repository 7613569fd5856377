#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "directory/dirlist.h"

namespace directory {
namespace {

DirEntry Entry(std::string number, std::string name = "", uint8_t tagged = 0) {
  DirEntry e = NewDirEntry("8N1");
  e.Number = std::move(number);
  e.Name = std::move(name);
  e.Tagged = tagged;
  return e;
}

// The key depends on the list's SortOrder at the moment of the call, so a test that wants name
// order must set it before its first Add.
DirNode* Add(DirList& list, std::string number, std::string name = "") {
  DirEntry e = Entry(std::move(number), std::move(name));
  return InsertSorted(list, SortKeyOf(e, list.SortOrder), e);
}

// What of each node along Next from Head, after checking that Prev walks
// the same ring.
template <typename What>
std::vector<std::string> Along(const DirList& list, What what) {
  std::vector<std::string> texts;
  const DirNode* node = list.Head;
  if (!node) return texts;
  do {
    EXPECT_EQ(node->Next->Prev, node);
    EXPECT_EQ(node->Prev->Next, node);
    texts.push_back(what(*node));
    node = node->Next;
  } while (node != list.Head && texts.size() < 1000);
  return texts;
}

std::vector<std::string> Keys(const DirList& list) {
  return Along(list, [](const DirNode& node) { return node.SortKey; });
}

std::vector<std::string> Names(const DirList& list) {
  return Along(list, [](const DirNode& node) { return node.Entry.Name; });
}

using Keys_ = std::vector<std::string>;

TEST(DirList, InsertKeepsTheRingSortedAndPutsEqualKeysFirst) {
  DirList list;
  DirNode* b = Add(list, "B");
  // A lone node is its own neighbour on both sides, so code that walks the ring needs no null
  // checks past Head.
  EXPECT_EQ(b->Next, b);
  EXPECT_EQ(b->Prev, b);
  Add(list, "A");
  Add(list, "C");
  EXPECT_EQ(Keys(list), (Keys_{"A", "B", "C"}));
  DirNode* firstA = list.Head;
  DirNode* secondA = Add(list, "A");
  EXPECT_EQ(list.Head, secondA);
  EXPECT_EQ(secondA->Next, firstA);
  // The place after the last node is also the place before Head. A new highest key goes in there
  // without moving Head, while a new lowest or equal key, like the second A, becomes Head.
  DirNode* d = Add(list, "D");
  EXPECT_EQ(list.Head, secondA);
  EXPECT_EQ(list.Head->Prev, d);
  EXPECT_EQ(Keys(list), (Keys_{"A", "A", "B", "C", "D"}));
  // An equal key in the middle goes before its equals too.
  DirNode* firstC = list.Head->Next->Next->Next;
  DirNode* secondC = Add(list, "C");
  EXPECT_EQ(secondC->Next, firstC);
}

TEST(DirList, KeysCompareByCharacterCode) {
  DirList list;
  // The \x80 key catches a comparison by signed char, where it would count as negative and come
  // before "A".
  for (const char* k : {"b", "B", "AB", "A", "\x80", "z", "A "}) Add(list, k);
  // Upper case before lower, a prefix before the longer key, bytes above 127 last.
  EXPECT_EQ(Keys(list), (Keys_{"A", "A ", "AB", "B", "b", "z", "\x80"}));
}

TEST(DirList, NameKeysAreTheFirstFourteenCharacters) {
  DirList list;
  list.SortOrder = kSortByName;
  // "Fourteen chars" is exactly 14 characters long, and the two names differ only after it, so the
  // keys are equal.
  DirNode* first = Add(list, "1", "Fourteen chars one");
  DirNode* second = Add(list, "2", "Fourteen chars two");
  EXPECT_EQ(first->SortKey, "Fourteen chars");
  EXPECT_EQ(first->SortKey, second->SortKey);
  EXPECT_EQ(list.Head, second);  // equal key: the later one goes first
  // kSortEmpty takes its key from the name, as kSortByName does.
  EXPECT_EQ(SortKeyOf(Entry("9", "Short"), kSortEmpty), "Short");
  EXPECT_EQ(SortKeyOf(Entry("9", "Short"), kSortByNumber), "9");
}

TEST(DirList, RemovingHeadMovesItToTheNext) {
  DirList list;
  Add(list, "A");
  DirNode* b = Add(list, "B");
  Add(list, "C");
  // Head is passed as the node to remove, so the list must move Head on to B before the node is
  // gone.
  RemoveNode(list, list.Head);
  EXPECT_EQ(list.Head, b);
  EXPECT_EQ(Keys(list), (Keys_{"B", "C"}));
  RemoveNode(list, b->Next);  // the last node
  EXPECT_EQ(Keys(list), (Keys_{"B"}));
  // B is now alone and its own neighbour, so moving Head to the next node is not enough; it has to
  // become null.
  RemoveNode(list, b);
  EXPECT_EQ(list.Head, nullptr);
  EXPECT_TRUE(Keys(list).empty());
}

TEST(DirList, DeleteByNumberMatchesExactly) {
  DirList list;
  Add(list, "555-1000      ");
  Add(list, "555-2000      ");
  Add(list, "555-2000");
  list.Count = 3;
  EXPECT_FALSE(DeleteByNumber(list, "555-1000"));  // trailing blanks count
  // The stored number has six trailing blanks and this one seven, so neither a shorter nor a
  // longer form matches.
  EXPECT_FALSE(DeleteByNumber(list, "555-1000       "));
  EXPECT_TRUE(DeleteByNumber(list, "555-2000      "));
  EXPECT_EQ(Keys(list), (Keys_{"555-1000      ", "555-2000"}));
  EXPECT_EQ(list.Count, 3);  // the caller counts
  EXPECT_TRUE(DeleteByNumber(list, "555-1000      "));
  EXPECT_TRUE(DeleteByNumber(list, "555-2000"));
  EXPECT_EQ(list.Head, nullptr);
  EXPECT_FALSE(DeleteByNumber(list, "555-2000"));
}

TEST(DirList, DeleteByNumberTakesTheFirstFromHead) {
  DirList list;
  list.SortOrder = kSortByName;
  // X is inserted first, but name order puts Aname at Head. The search starts there, so Aname goes
  // and Xname stays.
  DirEntry x = Entry("SAME", "Xname"), a = Entry("SAME", "Aname");
  InsertSorted(list, SortKeyOf(x, list.SortOrder), x);
  InsertSorted(list, SortKeyOf(a, list.SortOrder), a);
  ASSERT_TRUE(DeleteByNumber(list, "SAME"));
  EXPECT_EQ(Keys(list), (Keys_{"Xname"}));
}

TEST(DirList, QueueIsEmptyUnlessAnEntryIsTagged) {
  DirList list;
  EXPECT_TRUE(QueueIsEmpty(list));
  DirEntry a = Entry("A"), b = Entry("B");
  InsertSorted(list, "A", a);
  DirNode* nb = InsertSorted(list, "B", b);
  EXPECT_TRUE(QueueIsEmpty(list));
  nb->Entry.Tagged = 0xFF;  // any non-zero value queues
  EXPECT_FALSE(QueueIsEmpty(list));
}

TEST(DirList, FreeDirectoryReleasesEverything) {
  DirList list;
  for (const char* k : {"C", "A", "B"}) Add(list, k);
  list.Count = 3;
  // Unlike the single deletes, this resets Count as well, and the list can be filled again
  // afterwards.
  FreeDirectory(list);
  EXPECT_EQ(list.Head, nullptr);
  EXPECT_EQ(list.Count, 0);
  Add(list, "A");  // usable again
  EXPECT_EQ(Keys(list), (Keys_{"A"}));
  // The source must give up its Head, or two lists would lead to the same nodes.
  DirList moved = std::move(list);
  EXPECT_EQ(list.Head, nullptr);
  EXPECT_EQ(Keys(moved), (Keys_{"A"}));
}

// The builder makes the very ring that InsertSorted, one entry after
// another, makes: equal keys included, sorted or not.
TEST(DirList, TheBuilderMakesTheRingOfInsertingOneByOne) {
  std::mt19937 random(206);
  std::vector<std::string> shuffled;
  for (int i = 0; i < 300; ++i) shuffled.push_back(std::to_string(random() % 40));
  std::vector<std::string> sorted = shuffled;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> reversed(sorted.rbegin(), sorted.rend());
  const std::vector<std::vector<std::string>> orders = {
      {}, {"A"}, {"A", "A", "A"}, {"B", "A", "B", "A"}, shuffled, sorted, reversed};
  for (const auto& keys : orders) {
    DirList inserted, built;
    SortedBuilder builder(built);
    for (size_t i = 0; i < keys.size(); ++i) {
      const DirEntry e = Entry(keys[i], "entry " + std::to_string(i));
      InsertSorted(inserted, SortKeyOf(e, inserted.SortOrder), e);
      builder.Add(e);
    }
    builder.Finish();
    EXPECT_EQ(Names(built), Names(inserted)) << keys.size() << " keys";
    EXPECT_EQ(Keys(built), Keys(inserted));
    EXPECT_EQ(built.Count, int(keys.size()));
  }
}

TEST(DirList, NodesTheBuilderHasNotLinkedInGoWithIt) {
  DirList list;
  {
    SortedBuilder builder(list);
    builder.Add(Entry("A"));
    builder.Add(Entry("B"));
  }  // the sanitizer's leak check holds that they are released
  EXPECT_EQ(list.Head, nullptr);
}

}  // namespace
}  // namespace directory
