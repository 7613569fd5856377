// ZOLT206's start-up: the subsystems, flags, screen, configuration and line
// brought up in their fixed order, ready for the main loop.
#pragma once

namespace shell {

void StartUp();

}  // namespace shell
