// OLDLIFT and MIDLIFT start alike: --help and --version with the same usage,
// told of the versions each reads, else the upgrader on the console.
#pragma once

namespace usage {

// versions: the start of the usage's first sentence, "Upgrades a dialing
// directory of version 3 (...) to the current format."
int RunLift(int argc, char** argv, const char* name, const char* versions, void (*liftMain)());

}  // namespace usage
