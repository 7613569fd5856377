// Replacing a file without ever losing it: the new contents go to a new
// temporary file beside it, which takes the file's name only when complete,
// so a reader sees the old file or the new one, never a part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc.h"

namespace serial {

// The temporary name of the files the programs replace.
inline constexpr std::string_view kTempFileName = "$345$543.1$1";

// What a failed step does. Either way the temporary file is dropped and the
// old file stays as it was.
enum class FailurePolicy : uint8_t {
  EndProgram,    // the program ends with the DOS result as its run-time error
  ReturnResult,  // the step returns the DOS result
};

struct ReplaceOptions {
  FailurePolicy Policy = FailurePolicy::EndProgram;
  // Owner-only (a file that holds a password). Otherwise the file keeps the
  // permission bits of the file it replaces; a new file gets the usual ones.
  bool PrivateFile = false;
  std::string_view TempName = kTempFileName;
};

// A replacement under way.
struct Replacement {
  std::string Target;
  std::string Temp;  // TempName in the target's folder
  pc::Handle Handle = -1;
  FailurePolicy Policy = FailurePolicy::EndProgram;
  // From the temporary file's creation to the rename or the abandon, an
  // outside request to end the program waits (pc::HoldEndRequests).
  bool HoldingEnd = false;
};

// name in the folder of path: path's drive and folders, then name
// ("D:\PCP\CITY.LIS" gives "D:\PCP\" + name, "D:CITY.LIS" gives "D:" + name).
std::string NameBeside(std::string_view path, std::string_view name);

// Fails where creating target itself would: a folder of that name, a file
// that may not be written, a folder that does not exist. Otherwise creates
// the temporary file new (a stale file or a link at its name is removed, never
// followed) and returns 0.
uint16_t BeginReplace(std::string_view target, Replacement& file, const ReplaceOptions& options = {});
// Writes all of data to the temporary file; returns the DOS result.
uint16_t WriteReplace(Replacement& file, const void* data, size_t count);
// Forces the temporary file to the disk, closes it and renames it over the
// target in one step; returns the DOS result.
uint16_t FinishReplace(Replacement& file);
// Closes and erases the temporary file; the target stays as it was.
void AbandonReplace(Replacement& file);

// Replaces target with data in one go; returns the DOS result.
uint16_t ReplaceFile(std::string_view target, std::string_view data, const ReplaceOptions& options = {});

}  // namespace serial
