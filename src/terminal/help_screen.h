// The terminal's help screen (F1): what each function key does.
#pragma once

namespace terminal {

// Shows the help screen over the whole screen until a key is pressed; the
// terminal screen then reappears as it was.
void ShowHelpScreen();

}  // namespace terminal
