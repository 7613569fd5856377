// Terminal mode: what arrives on the line is shown, what is typed is sent,
// and the function keys reach the program's own line services.
#pragma once

#include <string>

namespace terminal {

// Runs until F10 in a window over the whole screen; the line is left as it
// is. F1 help, F2 dial Telenet, F3 leave the connected city, F4 hang up,
// F5 the command interpreter, F6 BREAK, F7 8N2, F8 8N1, F9 7E1, F10 leave.
// A ZMODEM send from the far end becomes a download (terminal/zmodem.h).
// Always returns an empty text.
std::string Terminal();

}  // namespace terminal
