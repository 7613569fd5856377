/*
 * Writes a configuration file under a temporary name and renames it over the real one only after
 * the write, the commit to disk and the close have each succeeded, any failure ending the program.
 */
#include "config/config_file.h"

#include "config/user_config.h"
#include "platform/pc.h"
#include "serial/files.h"

namespace config {
namespace {

// The temporary file is dropped and the program ends with the DOS result as
// its run-time error.
[[noreturn]] void FailReplace(serial::CheckedFile& temp, uint16_t result) {
  serial::CloseFileChecked(temp);
  pc::FileErase(kTempFileName);
  pc::RunError(uint8_t(result));
}

}  // namespace

void ReplaceConfigFile(std::string_view name, const void* data, size_t size, bool privateFile) {
  serial::CheckedFile temp{kTempFileName};
  uint16_t result = serial::OpenFileChecked(temp, serial::kCreateForWriting, 1, privateFile);
  if (result != 0) pc::RunError(uint8_t(result));
  size_t written = 0;
  result = pc::FileWrite(temp.Handle, data, size, written);
  // A write can report success and still store too few bytes, as on a full disk; that becomes 101,
  // the Pascal run-time error for a disk write.
  if (result == 0 && written != size) result = 101;
  if (result == 0) result = pc::FileCommit(temp.Handle);
  if (result != 0) FailReplace(temp, result);
  result = serial::CloseFileChecked(temp);
  if (result != 0) FailReplace(temp, result);
  result = pc::FileRename(kTempFileName, name);
  if (result != 0) FailReplace(temp, result);
}

}  // namespace config
