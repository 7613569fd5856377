// The ".ICE" text directory: one line of fixed columns per entry, 74
// characters and CR LF, read back as 76-byte records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "directory/dirfile.h"

namespace dirtool {

constexpr size_t kIceRecordSize = 76;

// Number, Name, LineFormat, LastDate, LastTime and Script filled with blanks
// to 15, 31, 4, 6, 6 and 12 characters, then CR LF.
std::string IceLine(const directory::DirEntry& entry);

// The six fields from their columns, each at its field's full capacity;
// untagged, no trials.
directory::DirEntry EntryFromIce(const uint8_t* record);

}  // namespace dirtool
