// The scenario files that pcpsim and "sim:FILE" read the world from.
#pragma once

#include <string>

#include "netsim/scenario.h"

namespace netsim {

// Reads a scenario file: a regular file (opened without blocking, checked
// with fstat; a pipe, a device or a folder is refused) of at most 4 MiB. On
// failure returns false and sets error to "FILE: what is wrong" or
// "FILE:LINE: what is wrong".
bool LoadScenario(const std::string& path, Scenario& scenario, std::string& error);

}  // namespace netsim
