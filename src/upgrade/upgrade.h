// OLDLIFT and MIDLIFT: bring directory files of earlier versions into the
// current 151-byte format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "directory/dirfile.h"

namespace upgrade {

// A version-3 entry record (there is no header in such a file).
constexpr size_t kVersion3RecordSize = 138;

// The temporary file the converted directory is written to; it lies in the
// folder of the file it will replace.
inline constexpr std::string_view kUpgradeTempName = "ZOLTTEMP.$$$";

// Version 3: data bits '7' or '8' (anything else becomes '8'), parity 'E' for
// 7 and 'N' for 8, stop bits as they were; a shorter text is completed with
// stop bits '1'.
std::string Version3LineFormat(std::string_view old);
// A 138-byte version-3 record as a new entry: Trials 0, Script "None".
directory::Record ConvertVersion3Entry(const uint8_t* old);

// Versions 4 and 5: the record copied unchanged except for LineFormat: a
// '7' keeps its data bits and gets parity 'E', anything else becomes "8N";
// the stop bits stay (completed with '1' when the text is shorter than 3).
directory::Record ConvertVersion45Entry(const uint8_t* old);

// One upgrader: its name, how its source is laid out, how a record converts.
struct Upgrader {
  std::string_view program;  // as in its usage line
  size_t sourceRecordSize;
  bool sourceHasHeader;
  directory::Record (*convert)(const uint8_t* old);
};

extern const Upgrader kOldLift;
extern const Upgrader kMidLift;

// Runs an upgrader on the program's arguments: sourcefile [destfile]. With
// one argument the converted file replaces the source, with two it replaces
// destfile; the temporary file is renamed over the old name, so the old file
// stays whole until the new one is complete. Without arguments (or with more
// than two) the usage line, and for a source that cannot be opened its
// message, go to the error output and the program ends with exit status 1;
// I/O errors on the way end it with a run-time error.
void RunUpgrader(const Upgrader& upgrader);

// The programs' mains.
void OldLiftMain();
void MidLiftMain();

}  // namespace upgrade
