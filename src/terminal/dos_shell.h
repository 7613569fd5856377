// Leaving the program for a while to the command interpreter, and coming
// back with `exit` to the line and the terminal screen as they were.
#pragma once

#include <cstdint>
#include <string>

namespace terminal {

// Runs the command interpreter (COMSPEC) and waits for it to end: with
// "/C command" when command is not empty, else interactively. Returns 0
// when it ran, else the system's error code of starting it (2 when there is
// no interpreter to be found).
int16_t ExecShell(const std::string& command);

// The terminal's F5: the interpreter runs interactively; then the screen and
// the cursor come back, and the configured line settings are set again, since
// programs run from the interpreter may have changed the port. A failed
// start is told and waits for a key.
void ShellFromTerminal();

}  // namespace terminal
