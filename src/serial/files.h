// An untyped file opened through DOS that reports the DOS result instead of
// failing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc.h"

namespace serial {

// An untyped file: a DOS handle read and written in records.
struct CheckedFile {
  std::string Name;
  pc::Handle Handle = -1;
  uint16_t RecordSize = 128;
  bool IsOpen = false;
};

inline constexpr uint8_t kOpenForReading = 0;   // an existing file
inline constexpr uint8_t kCreateForWriting = 2;  // created or truncated
// Opens file.Name; returns the DOS result (0 success, 2 file not found, 3
// path not found, ...). Any other mode opens nothing and returns 12 (invalid
// access code).
// privateFile: a created file is readable by the owner only.
uint16_t OpenFileChecked(CheckedFile& file, uint8_t mode, uint16_t recordSize,
                         bool privateFile = false);
// Closes the file if it is open; returns the DOS result (6 when it was not).
uint16_t CloseFileChecked(CheckedFile& file);

}  // namespace serial
