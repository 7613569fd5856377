// The city chooser of the BBS Dialer: a pick list of the cities of the city
// list, then the BBS Dialer browser of the city picked.
#pragma once

#include <string>
#include <string_view>

#include "directory/browse_mode.h"

namespace directory {

// With a preset city (the last city of a hand-off) its BBS Dialer opens at
// once; otherwise the user picks a city, or leaves with Esc (empty result).
// bbsMode makes the BBS Dialer's record for the city code. Returns what
// that browser returned.
std::string ChooseCity(std::string_view preset, const BbsModeMaker& bbsMode);

}  // namespace directory
