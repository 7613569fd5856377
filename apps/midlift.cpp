// MIDLIFT: converts a version-4 or version-5 directory file into the current format.
#include "apps/lift.h"
#include "upgrade/upgrade.h"

int main(int argc, char** argv) {
  return usage::RunLift(argc, argv, "midlift",
                        "Upgrades a dialing directory of version 4 or 5 (a header record and\n"
                        "151-byte entries) to the current format.",
                        upgrade::MidLiftMain);
}
