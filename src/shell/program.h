// ZOLT206's main program: start-up, then the main menu until Exit.
#pragma once

namespace shell {

// The main loop: the main menu and what its items run, until Exit ends the
// program through ExitProgram.
[[noreturn]] void MainLoop();

// The whole program.
[[noreturn]] void Zolt206Main();

}  // namespace shell
