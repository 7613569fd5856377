/*
 * Keeps the target untouched until the new contents are complete. A ReplacingFile goes through
 * BeginReplace, WriteReplace as often as needed, then FinishReplace, or AbandonReplace after an
 * error; ReplaceWholeFile runs that sequence for data already in memory.
 */
#include "dirtool/replace.h"

#include "directory/dirfile.h"

namespace dirtool {

namespace {

// Would opening target for writing work (when it exists)?
uint16_t CheckWritable(std::string_view target) {
  if (pc::DirectoryExists(target)) return 5;
  if (!pc::FileExists(target)) return 0;
  pc::Handle h;
  const uint16_t rc = pc::FileOpen(target, pc::OpenMode::Write, h);
  if (rc == 0) pc::FileClose(h);
  return rc;
}

}  // namespace

uint16_t BeginReplace(std::string_view target, ReplacingFile& file) {
  // Both names are set before the first check can fail, so AbandonReplace works even after a
  // failed begin.
  file = ReplacingFile{};
  file.Target = std::string(target);
  file.Temp = directory::NameBeside(target, kTempName);
  if (const uint16_t rc = CheckWritable(target)) return rc;
  return pc::FileCreate(file.Temp, file.Handle);
}

uint16_t WriteReplace(ReplacingFile& file, const void* data, size_t count) {
  size_t written = 0;
  const uint16_t rc = pc::FileWrite(file.Handle, data, count, written);
  // A short write without an error code, say 300 of 512 bytes, becomes 101, the Pascal run-time
  // error for a failed disk write.
  return rc != 0 ? rc : written == count ? 0 : 101;
}

uint16_t FinishReplace(ReplacingFile& file) {
  uint16_t rc = pc::FileCommit(file.Handle);
  const uint16_t closed = pc::FileClose(file.Handle);
  file.Handle = -1;
  // The earliest error is the one reported, and the rename is tried only when commit and close
  // both worked.
  if (rc == 0) rc = closed;
  if (rc == 0) rc = pc::FileRename(file.Temp, file.Target);
  if (rc != 0) pc::FileErase(file.Temp);
  return rc;
}

void AbandonReplace(ReplacingFile& file) {
  if (file.Handle >= 0) pc::FileClose(file.Handle);
  file.Handle = -1;
  pc::FileErase(file.Temp);
}

void ReplaceWholeFile(std::string_view target, std::string_view data) {
  ReplacingFile file;
  uint16_t rc = BeginReplace(target, file);
  if (rc == 0) rc = WriteReplace(file, data.data(), data.size());
  if (rc != 0) {
    AbandonReplace(file);
    pc::RunError(uint8_t(rc));
  }
  if ((rc = FinishReplace(file)) != 0) pc::RunError(uint8_t(rc));
}

}  // namespace dirtool
