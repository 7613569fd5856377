// The City Dialer: PC Pursuit is asked for the outdial modem of each queued
// city (or Telenet for each queued address) in turn until one connects; and
// the disconnect from a city at Telenet's command level.
#pragma once

#include <string>

#include "directory/dirlist.h"

namespace dialers {

// mode 0: the city list; 1: the direct-connect list (every entry an address).
// Returns the connected city's Number as stored, the connection mark after a
// direct connection, or empty. Trials, Tagged, LastDate and LastTime of the
// entries change in place.
std::string CityDialer(directory::DirList& list, int mode);

// Ends the connection to a city (or address) from Telenet's command level;
// true when Telenet confirmed it.
bool DisconnectCity();

}  // namespace dialers
