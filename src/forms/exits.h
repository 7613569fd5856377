// The orderly ends of ZOLT206 and ZOLTGEN.
#pragma once

namespace forms {

// Gives the serial port back (DTR dropped unless the program was started to
// return to a line, "-D") and discards what still arrives, shows the cursor,
// clears the screen in cyan on black and ends with exit code 0. A port never
// opened is left alone.
[[noreturn]] void ExitProgram();

// Closes the user configuration file (not being open is no error), then
// ExitProgram.
[[noreturn]] void ExitClosingConfig();

// How ExitClosingConfig closes the user configuration file. The
// configuration sits above the forms, so each program's start-up sets it;
// until then nothing is closed.
void SetConfigFileCloser(void (*close)());

}  // namespace forms
