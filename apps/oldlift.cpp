// OLDLIFT: converts a version-3 directory file into the current format.
#include "apps/lift.h"
#include "upgrade/upgrade.h"

int main(int argc, char** argv) {
  return usage::RunLift(argc, argv, "oldlift",
                        "Upgrades a dialing directory of version 3 (138-byte records without a\n"
                        "header) to the current format.",
                        upgrade::OldLiftMain);
}
