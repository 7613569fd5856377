// The files of the demo folder, made from a simulated world so that they
// always match it: ZOLT206.CFG and ZOLT206.CLR at their defaults, the city
// list with the world's cities, a BBS directory for each city that has
// boards, and the direct-connect list with the world's hosts.
//
// CAPAL comes tagged in the city list, and CAPAL's Always Busy BBS and Quiet
// Harbor BBS in its directory, so that one Enter in its BBS Dialer dials the
// busy board and then Quiet Harbor, whose script is "QUIET.ASP".
#pragma once

#include <map>
#include <string>

#include "netsim/scenario.h"

namespace demo {

// File name to contents.
std::map<std::string, std::string> DemoFiles(const netsim::Scenario& world);

}  // namespace demo
