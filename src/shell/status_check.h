// The start-up line check: when the line has carrier (or "-C" says to go on
// without), what answers a carriage return decides between the City flow
// (Telenet's "@"), the BBS Dialer of the last city, and asking the user.
#pragma once

namespace shell {

// The 9-by-56 notice window of start-up (row 8, column 12, identifier 6) in
// the configured interior and border colours.
void OpenStartupWindow();

// Leaves what the browsers it ran returned as the result text (empty when
// none ran).
void StatusCheck();

}  // namespace shell
