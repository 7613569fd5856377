/*
 * Turns a list of boards into a city with its directories, and puts a city's entry into a city
 * list. In PlanCity one index per board, counted after sorting, decides its phone number and its
 * directory, and the same number goes into the city's BBS and the directory entry, so what a
 * directory dials is what the city answers. DirectoryFile and CityListWith both end in FileOf,
 * which lays out a header record and then one record per entry. Files are handled only as bytes in
 * memory; reading and writing them is left to the caller.
 */
#include "boards/city.h"

#include <algorithm>
#include <cstdio>

#include "codec/cp437_text.h"
#include "codec/upper_case.h"
#include "codec/visible.h"
#include "directory/dirlist.h"
#include "netsim/text.h"

namespace boards {

namespace {

constexpr const char* kLineFormat = "8N1";
constexpr size_t kFirstNumber = 1000;

// Each board's number: 555-1000, 555-1001, ..., 556-0000 past 555-9999.
std::string BoardNumber(size_t index) {
  // The quotient carries into the first part of the number: index 8999 gives n = 9999 and
  // 555-9999, index 9000 gives 556-0000. PlanCity stops before index 14850, so the highest number
  // is 556-5849.
  const size_t n = kFirstNumber + index;
  char number[16];
  std::snprintf(number, sizeof number, "%03zu-%04zu", 555 + n / 10000, n % 10000);
  return number;
}

std::string Bridge(const Board& b) { return b.host + ":" + std::to_string(b.port); }

directory::DirEntry EntryOf(std::string number, std::string name) {
  directory::DirEntry e = directory::NewDirEntry(kLineFormat);
  e.Number = std::move(number);
  e.Name = std::move(name);
  return e;
}

std::string Bytes(const directory::Record& record) { return std::string(record.begin(), record.end()); }

std::string FileOf(uint16_t order, const std::vector<directory::DirEntry>& entries) {
  // A file without entries is marked kSortEmpty, whatever order was asked for.
  std::string bytes = Bytes(directory::EncodeHeader(directory::MakeHeader(entries.empty() ? directory::kSortEmpty : order)));
  for (const directory::DirEntry& e : entries) bytes += Bytes(directory::EncodeEntry(e));
  return bytes;
}

}  // namespace

CityPlan PlanCity(std::vector<Board> boards, const std::string& code, const std::string& name,
                  std::string_view listName, std::vector<std::string>& messages) {
  // The key is taken from a directory entry, so boards sort by the rule used for directory files.
  // Stable sorting keeps boards with equal keys in list order.
  const auto key = [](const Board& b) { return directory::SortKeyOf(EntryOf("", b.name), directory::kSortByName); };
  std::stable_sort(boards.begin(), boards.end(), [&](const Board& a, const Board& b) { return key(a) < key(b); });
  CityPlan plan;
  plan.city.code = code;
  plan.city.name = name;
  const auto note = [&](const Board& b, const std::string& what) {
    messages.push_back(std::string(listName) + ":" + std::to_string(b.line) + ": " + what);
  };
  for (size_t i = 0; i < boards.size(); ++i) {
    const Board& b = boards[i];
    const size_t directory = i / kBoardsPerDirectory;
    // Index 14850 is the first to give directory 99. One message covers it and the rest, as the
    // loop ends here.
    if (directory == size_t(kMaxDirectories)) {
      note(b, "more boards than 99 directories of 150 hold; \"" + codec::Visible(codec::Cp437ToUtf8(b.name)) +
                  "\" and those after it by name are left out");
      break;
    }
    // True at 150, 300 and so on. The directory index counts from 0 but file names from 1, so
    // index 150 opens directory 2.
    if (directory > 0 && i % kBoardsPerDirectory == 0)
      note(b, "a directory holds 150 boards; \"" + codec::Visible(codec::Cp437ToUtf8(b.name)) +
                  "\" and those after it by name go to " + directory::BbsDirectoryName("", code, int(directory + 1)));
    netsim::Bbs bbs;
    bbs.number = BoardNumber(i);
    bbs.host.name = b.name;
    bbs.bridge = Bridge(b);
    plan.city.bbs.push_back(bbs);
    // Directories fill in order, so a new one is due exactly when the index reaches the count, and
    // back() is then the board's own.
    if (directory == plan.directories.size()) plan.directories.emplace_back();
    plan.directories.back().push_back(EntryOf(bbs.number, b.name));
  }
  return plan;
}

std::string DirectoryFile(const std::vector<directory::DirEntry>& entries) {
  return FileOf(directory::kSortByName, entries);
}

std::string CityListWith(std::string_view list, const directory::DirEntry& city, bool rename) {
  using directory::kRecordSize;
  uint16_t order = directory::kSortByNumber;
  std::vector<directory::DirEntry> entries;
  // Anything shorter than a header record counts as a new list, sorted by number.
  if (list.size() >= kRecordSize) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(list.data());
    order = directory::DecodeHeader(bytes).SortOrder == directory::kSortByNumber ? directory::kSortByNumber
                                                                                 : directory::kSortByName;
    for (size_t at = kRecordSize; at + kRecordSize <= list.size(); at += kRecordSize)
      entries.push_back(directory::DecodeEntry(bytes + at));
  }
  const std::string code = codec::UpperCased(netsim::Trim(city.Number));
  const auto same = std::find_if(entries.begin(), entries.end(), [&](const directory::DirEntry& e) {
    return codec::UpperCased(netsim::Trim(e.Number)) == code;
  });
  if (same != entries.end()) {
    // The entry is changed where it stands, so its position and other fields stay.
    if (rename) same->Name = city.Name;
  } else {
    // Where the browser's sorted insertion puts it: before the first entry
    // whose key is not smaller.
    const std::string key = directory::SortKeyOf(city, order);
    auto at = entries.begin();
    // A linear scan needs no sorted list: with keys A, D, C, a new B goes before D. In an empty
    // list begin() is also the end.
    if (!entries.empty() && key > directory::SortKeyOf(entries.front(), order))
      at = std::find_if(entries.begin() + 1, entries.end(),
                        [&](const directory::DirEntry& e) { return !(directory::SortKeyOf(e, order) < key); });
    entries.insert(at, city);
  }
  return FileOf(order, entries);
}

}  // namespace boards
