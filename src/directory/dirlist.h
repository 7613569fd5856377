// A directory in memory: a sorted circular doubly linked ring of nodes.
//
// Head is the node with the smallest key; keys do not decrease along Next
// from Head round to Head->Prev, the last node. Keys compare byte by byte,
// a prefix before the longer key, without case folding. A new node goes
// before every node of an equal key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "directory/dirfile.h"

namespace directory {

struct DirNode {
  std::string SortKey;  // Entry.Number, or the first 14 characters of Entry.Name
  DirEntry Entry;
  DirNode* Next = nullptr;
  DirNode* Prev = nullptr;
};

// The list owns its nodes; they are released by FreeDirectory, RemoveNode,
// DeleteByNumber and the destructor. Count is set by LoadDirectory and
// cleared by FreeDirectory; InsertSorted and the removals leave it to the
// caller (the browser counts what it adds and removes).
struct DirList {
  DirNode* Head = nullptr;
  int Count = 0;                        // entries, kept by the browser
  uint16_t SortOrder = kSortByNumber;   // 0 by Number, 1 by Name

  DirList() = default;
  DirList(const DirList&) = delete;
  DirList& operator=(const DirList&) = delete;
  DirList(DirList&& other) noexcept;
  DirList& operator=(DirList&& other) noexcept;
  ~DirList();
};

// Length of a key built from a name.
constexpr size_t kNameKeyLength = 14;

// The key of entry in a list of the given order (2 counts as by name).
std::string SortKeyOf(const DirEntry& entry, uint16_t sortOrder);

// Links a new node holding copies of key and entry in at its sorted place,
// before any node with an equal key, and returns it. When no memory is left:
// alarm 1, "Could not allocate the necessary RAM for the dialer" for 6
// seconds and the program ends (ExitClosingConfig); it never returns null.
DirNode* InsertSorted(DirList& list, std::string_view key, const DirEntry& entry);

// Builds a list from entries given one after another (a file's, in file
// order) as InsertSorted of each in turn would, without walking the list for
// every entry: in one pass when they come sorted (as a saved directory
// does), else by one sort. Node memory runs out as in InsertSorted. The
// list must be empty when the builder is made; Finish links the nodes in and
// sets Count. Nodes not linked in yet are released with the builder.
class SortedBuilder {
 public:
  explicit SortedBuilder(DirList& list) : list_(list) {}
  SortedBuilder(const SortedBuilder&) = delete;
  SortedBuilder& operator=(const SortedBuilder&) = delete;
  ~SortedBuilder();
  void Add(const DirEntry& entry);
  void Finish();

 private:
  DirList& list_;
  std::vector<DirNode*> nodes_;
};

// Key comparisons made by InsertSorted and SortedBuilder so far: what
// building a list has cost, for tests and benchmarks.
uint64_t KeyComparisons();

// Removes the first node from Head whose Entry.Number equals number exactly
// (trailing blanks included). False, and nothing changed, when none has it.
bool DeleteByNumber(DirList& list, std::string_view number);

// Removes node (which must belong to list); Head moves on when it was Head.
void RemoveNode(DirList& list, DirNode* node);

// Releases every node; Head becomes null and Count 0.
void FreeDirectory(DirList& list);

// True when no node is tagged, and for an empty list.
bool QueueIsEmpty(const DirList& list);

// Node memory comes from this function (the default is a non-throwing
// operator new; null means no memory). Tests install one that fails.
using NodeAllocator = void* (*)(size_t size);
void SetNodeAllocator(NodeAllocator allocator);  // null restores the default

}  // namespace directory
