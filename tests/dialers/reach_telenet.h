// The way from a fresh line to Telenet's "@" prompt, through the program's
// own driver and reply waits: the local modem dials the access number and
// Telenet is woken up and told the terminal type. For the scenario tests and
// the dialing benchmark.
#pragma once

namespace dialers::testing {

// The configured port must be open. False when a step's reply did not come;
// on success the line input is purged.
bool ReachTelenetPrompt();

}  // namespace dialers::testing
