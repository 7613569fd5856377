// The BBS Dialer: the city's outdial modem dials each queued BBS of one
// directory in turn until one answers, and the line is handed over.
#pragma once

#include <string>
#include <string_view>

#include "directory/dirlist.h"

namespace dialers {

// fileName names the city's directory (support folder, city code, "-", n,
// ".206"). Returns the connection mark when a BBS answered, else empty.
// Trials, Tagged, LastDate and LastTime of the entries change in place.
std::string BbsDialer(std::string_view fileName, directory::DirList& list);

// The last connection is now: LastDate "MM-DD", LastTime "HH:MM".
void StampLastConnect(directory::DirEntry& entry);

}  // namespace dialers
