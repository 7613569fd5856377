// The main menu of ZOLT206, as data for the menu driver.
#pragma once

#include "screen/menu.h"

namespace shell {

// "ZOLT206 Main Menu": City, BBS and Direct Connect Dialers, Terminal, User
// and cOlor Configuration, Exit (hot keys C B D T U O E).
extern const screen::MenuRecord kMainMenu;

}  // namespace shell
