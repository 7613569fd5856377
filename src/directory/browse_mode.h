// What makes a directory browser the City, Direct Connect or BBS Dialer: the
// list it shows, its title and what Enter and H run. The shell fills the
// record in, so the browser never needs to know the dialers themselves.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "directory/dirlist.h"

namespace directory {

// The three dialers. Inside the browser and the entry editor the number
// decides the rest: the numbered directories of a city (M, Left, Right), the
// delete prompt and whether an entry has a Script.
inline constexpr int kCityDialer = 0;
inline constexpr int kDirectConnectDialer = 1;
inline constexpr int kBbsDialer = 2;

// Dials the tagged entries of list, read from fileName, changing them in
// place; returns empty when nothing was reached, else a city code or the
// connection mark.
using DialRoutine = std::function<std::string(std::string_view fileName, DirList& list)>;
// Leaves the connected city; true when that succeeded.
using DisconnectRoutine = std::function<bool()>;

struct BrowseMode {
  int Mode = kCityDialer;
  std::string ListName;  // "CITY.LIS", "DC.LIS" or a city code
  std::string Title;     // the BBS Dialer shows "  #" + n behind it
  DialRoutine Dial;
  DisconnectRoutine Disconnect;
};

// The BBS Dialer's record for a city code: how the city chooser, which lives
// here too, gets a browser that dials.
using BbsModeMaker = std::function<BrowseMode(std::string_view cityCode)>;

// The file of directory n (BBS Dialer) or of the list (the other two) in the
// support directory, its name in upper case.
std::string BrowseFileName(const BrowseMode& mode, int n);
// The list window's title for directory n, framed by the pointers 16 and 17.
std::string BrowseTitle(const BrowseMode& mode, int n);

}  // namespace directory
