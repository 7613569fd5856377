// Replacing a file without ever losing it: the new contents go to a
// temporary file beside it, which takes the file's name only when complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc.h"

namespace dirtool {

// The temporary name of every file the programs replace.
inline constexpr std::string_view kTempName = "$345$543.1$1";

struct ReplacingFile {
  std::string Target;
  std::string Temp;  // kTempName in the target's folder
  pc::Handle Handle = -1;
};

// Fails (with the DOS result) where creating target itself would: a folder of
// that name, a file that may not be written, a folder that does not exist.
// Otherwise creates the temporary file and returns 0.
uint16_t BeginReplace(std::string_view target, ReplacingFile& file);
// Writes all of data; returns the DOS result.
uint16_t WriteReplace(ReplacingFile& file, const void* data, size_t count);
// Commits and closes the temporary file and renames it over the target.
uint16_t FinishReplace(ReplacingFile& file);
// Closes and erases the temporary file; the target stays as it was.
void AbandonReplace(ReplacingFile& file);

// Replaces target with data in one step. An I/O error ends the program with
// a run-time error; the old file then stays as it was.
void ReplaceWholeFile(std::string_view target, std::string_view data);

}  // namespace dirtool
