// A user's telnet boards as one more city of the simulated world: the city
// whose outdial modem reaches each board at a number of its own, bridged to
// the board's host, and the BBS directories that list those numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "boards/board_list.h"
#include "directory/dirfile.h"
#include "netsim/scenario.h"

namespace boards {

inline constexpr size_t kBoardsPerDirectory = 150;  // what the browser lets a list grow to
inline constexpr int kMaxDirectories = 99;

struct CityPlan {
  netsim::City city;
  // CODE-1.206, CODE-2.206, ...: each board's number and name.
  std::vector<std::vector<directory::DirEntry>> directories;
};

// The boards sorted by name as the BBS Dialer sorts them, numbered in that
// order, 150 to a directory. Where a directory is full a message says where
// the next boards go; boards past 99 directories are left out with one.
CityPlan PlanCity(std::vector<Board> boards, const std::string& code, const std::string& name,
                  std::string_view listName, std::vector<std::string>& messages);

// A directory file of the entries, sorted by name.
std::string DirectoryFile(const std::vector<directory::DirEntry>& entries);

// The city list's bytes (empty: a new list) with the entry put in at its
// sorted place; the other entries and their order stay. An entry of the same
// code is kept as it is, or given the entry's name when rename is set.
std::string CityListWith(std::string_view list, const directory::DirEntry& city, bool rename);

}  // namespace boards
