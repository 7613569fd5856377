// The sorted ring of directory entries.
#include "directory/dirlist.h"

#include <algorithm>
#include <new>
#include <utility>

#include "forms/exits.h"
#include "forms/fields.h"
#include "serial/tunes.h"

namespace directory {

namespace {

void* DefaultAllocate(size_t size) { return ::operator new(size, std::nothrow); }

NodeAllocator g_allocate = DefaultAllocate;
uint64_t g_comparisons = 0;

bool KeyLess(const DirNode* a, const DirNode* b) {
  ++g_comparisons;
  return a->SortKey < b->SortKey;
}

// Out of memory: the directory cannot be held, so the program ends.
[[noreturn]] void EndForLackOfMemory() {
  serial::PlayAlarm(1);
  forms::ShowTimedMessage("Could not allocate the necessary RAM for the dialer", 6);
  forms::ExitClosingConfig();
}

DirNode* NewNode(std::string_view key, const DirEntry& entry) {
  void* memory = g_allocate(sizeof(DirNode));
  if (!memory) EndForLackOfMemory();
  // The links start out null, so the node is not part of a ring until InsertSorted links it.
  return new (memory) DirNode{std::string(key), entry, nullptr, nullptr};
}

void DestroyNode(DirNode* node) {
  // The node was built by placement new in raw memory, so its destructor has to be called by hand
  // before the memory is released.
  node->~DirNode();
  ::operator delete(node);
}

// Links node in just before at.
void LinkBefore(DirNode* node, DirNode* at) {
  node->Next = at;
  node->Prev = at->Prev;
  // The old neighbour is reached through at->Prev, so this must come before the next line
  // overwrites that link.
  at->Prev->Next = node;
  at->Prev = node;
}

}  // namespace

// The nodes point only at each other, never at the DirList, so handing over Head moves the whole
// ring. The source is left empty and its destructor frees nothing.
DirList::DirList(DirList&& other) noexcept
    : Head(std::exchange(other.Head, nullptr)), Count(std::exchange(other.Count, 0)), SortOrder(other.SortOrder) {}

DirList& DirList::operator=(DirList&& other) noexcept {
  // Without this test a self-move would free the very nodes it is meant to keep.
  if (this != &other) {
    FreeDirectory(*this);
    Head = std::exchange(other.Head, nullptr);
    Count = std::exchange(other.Count, 0);
    SortOrder = other.SortOrder;
  }
  return *this;
}

DirList::~DirList() { FreeDirectory(*this); }

std::string SortKeyOf(const DirEntry& entry, uint16_t sortOrder) {
  if (sortOrder == kSortByNumber) return entry.Number;
  return entry.Name.substr(0, kNameKeyLength);
}

DirNode* InsertSorted(DirList& list, std::string_view key, const DirEntry& entry) {
  DirNode* node = NewNode(key, entry);
  if (!list.Head) {
    node->Next = node->Prev = node;
    list.Head = node;
    return node;
  }
  if (!KeyLess(list.Head, node)) {
    LinkBefore(node, list.Head);
    list.Head = node;
    return node;
  }
  DirNode* at = list.Head->Next;
  while (at != list.Head && KeyLess(at, node)) at = at->Next;
  LinkBefore(node, at);
  return node;
}

SortedBuilder::~SortedBuilder() {
  for (DirNode* node : nodes_) DestroyNode(node);
}

void SortedBuilder::Add(const DirEntry& entry) {
  // Room first, so that the node is never held by nobody.
  if (nodes_.size() == nodes_.capacity()) nodes_.reserve(std::max<size_t>(64, 2 * nodes_.capacity()));
  nodes_.push_back(NewNode(SortKeyOf(entry, list_.SortOrder), entry));
}

// InsertSorted puts a later entry before every earlier one of an equal key:
// the list is the entries in reverse, sorted stably by key. Entries that
// come sorted only have each run of equal keys turned round.
void SortedBuilder::Finish() {
  const bool sorted = std::is_sorted(nodes_.begin(), nodes_.end(), KeyLess);
  if (sorted) {
    for (auto run = nodes_.begin(); run != nodes_.end();) {
      auto end = run + 1;
      while (end != nodes_.end() && !KeyLess(*run, *end)) ++end;
      std::reverse(run, end);
      run = end;
    }
  } else {
    std::reverse(nodes_.begin(), nodes_.end());
    std::stable_sort(nodes_.begin(), nodes_.end(), KeyLess);
  }
  for (DirNode* node : nodes_) {
    if (!list_.Head) {
      node->Next = node->Prev = node;
      list_.Head = node;
    } else {
      LinkBefore(node, list_.Head);  // before Head: at the end of the ring
    }
  }
  list_.Count += int(nodes_.size());
  nodes_.clear();
}

uint64_t KeyComparisons() { return g_comparisons; }

bool DeleteByNumber(DirList& list, std::string_view number) {
  DirNode* node = list.Head;
  if (!node) return false;
  do {
    if (node->Entry.Number == number) {
      RemoveNode(list, node);
      return true;
    }
    node = node->Next;
  } while (node != list.Head);
  return false;
}

void RemoveNode(DirList& list, DirNode* node) {
  // A node that is its own successor is the only one left.
  if (node->Next == node) {
    list.Head = nullptr;
  } else {
    node->Prev->Next = node->Next;
    node->Next->Prev = node->Prev;
    if (list.Head == node) list.Head = node->Next;
  }
  // The node is gone after this, so a caller walking the ring must fetch Next beforehand, as Thin
  // does.
  DestroyNode(node);
}

void FreeDirectory(DirList& list) {
  if (DirNode* node = list.Head) {
    node->Prev->Next = nullptr;  // open the ring so the walk ends
    while (node) DestroyNode(std::exchange(node, node->Next));
  }
  // With Head null a second call does nothing, so the destructor can follow an explicit
  // FreeDirectory. SortOrder is left as it was.
  list.Head = nullptr;
  list.Count = 0;
}

bool QueueIsEmpty(const DirList& list) {
  const DirNode* node = list.Head;
  if (!node) return true;
  do {
    if (node->Entry.Tagged != 0) return false;
    node = node->Next;
  } while (node != list.Head);
  return true;
}

void SetNodeAllocator(NodeAllocator allocator) { g_allocate = allocator ? allocator : DefaultAllocate; }

}  // namespace directory
