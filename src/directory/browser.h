// The directory browser: the screen of the City, Direct Connect and BBS
// Dialers, from which every dialing run starts.
#pragma once

#include <string>

#include "directory/browse_mode.h"

namespace directory {

// Shows the mode's directory a page of 17 entries at a time, lets the user
// keep it and dial its tagged entries, and returns what the dialer returned
// (empty, a city code or the connection mark). An empty list name returns
// empty and the connection mark returns itself, without a window. autoDial
// (the program's flag) starts dialing at once and is cleared when a dialing
// attempt fails. A connection made while the program returns to a line
// ("-D") ends the program with the line up.
std::string Browse(const BrowseMode& mode, bool& autoDial);

}  // namespace directory
