// ZOLT206's main program: start-up, then the main menu until Exit.
#pragma once

#include <string>
#include <string_view>

#include "directory/browse_mode.h"

namespace shell {

// The BBS Dialer of a city code: its directories, and the BBS dialer on Enter.
directory::BrowseMode BbsDialerMode(std::string_view cityCode);

// Main-menu item C: the City Dialer on "CITY.LIS", then the BBS Dialer of the
// city it reached (none when it returned empty or the connection mark).
// Returns the last browser's result.
std::string CityFlow();

// The main loop: the main menu and what its items run, until Exit ends the
// program through ExitProgram.
[[noreturn]] void MainLoop();

// The whole program.
[[noreturn]] void Zolt206Main();

}  // namespace shell
