/*
 * Writes new contents to a temporary file in the target's folder and renames it over the target
 * once it is committed and closed. The steps run BeginReplace, WriteReplace as often as needed,
 * then FinishReplace, all sharing one Replacement. Once the temporary file exists, a failing step
 * erases it before the failure policy is applied, so the caller has nothing left to abandon.
 */
#include "serial/replace_file.h"

namespace serial {

namespace {

// Would opening target for writing work (when it exists)?
uint16_t CheckWritable(std::string_view target) {
  if (pc::DirectoryExists(target)) return 5;
  if (!pc::FileExists(target)) return 0;
  pc::Handle handle;
  const uint16_t result = pc::FileOpen(target, pc::OpenMode::Write, handle);
  if (result == 0) pc::FileClose(handle);
  return result;
}

// The result under the policy: returned, or the end of the program.
uint16_t Outcome(FailurePolicy policy, uint16_t result) {
  if (result != 0 && policy == FailurePolicy::EndProgram) pc::RunError(uint8_t(result));
  return result;
}

void ReleaseEnd(Replacement& file) {
  if (file.HoldingEnd) pc::ReleaseEndRequests();
  file.HoldingEnd = false;
}

// The cleanup comes first because Outcome ends the program under EndProgram.
uint16_t Fail(Replacement& file, uint16_t result) {
  AbandonReplace(file);
  return Outcome(file.Policy, result);
}

}  // namespace

std::string NameBeside(std::string_view path, std::string_view name) {
  size_t folderLength = path.find_last_of("\\/");
  if (folderLength != std::string_view::npos) {
    ++folderLength;
  } else {
    folderLength = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  }
  return std::string(path.substr(0, folderLength)) + std::string(name);
}

uint16_t BeginReplace(std::string_view target, Replacement& file, const ReplaceOptions& options) {
  file = Replacement{std::string(target), NameBeside(target, options.TempName), -1, options.Policy};
  // Outcome and not Fail: nothing has been created yet, so there is nothing to erase.
  if (const uint16_t result = CheckWritable(target)) return Outcome(file.Policy, result);
  // Held before the creation, so an end request cannot fall between the two and leave the
  // temporary file behind.
  pc::HoldEndRequests();
  file.HoldingEnd = true;
  if (const uint16_t result = pc::FileCreateNew(file.Temp, file.Handle, options.PrivateFile)) {
    ReleaseEnd(file);
    return Outcome(file.Policy, result);
  }
  if (options.PrivateFile) return 0;
  if (const uint16_t result = pc::FileCopyAccess(target, file.Handle)) return Fail(file, result);
  return 0;
}

uint16_t WriteReplace(Replacement& file, const void* data, size_t count) {
  size_t written = 0;
  uint16_t result = pc::FileWrite(file.Handle, data, count, written);
  // A short write without a DOS error counts as 101, the Pascal run-time error for a failed disk
  // write.
  if (result == 0 && written != count) result = 101;
  return result != 0 ? Fail(file, result) : 0;
}

uint16_t FinishReplace(Replacement& file) {
  uint16_t result = pc::FileCommit(file.Handle);
  // The close runs even when the commit failed, but the commit's error is the one reported. Handle
  // then becomes -1 so that AbandonReplace does not close it twice.
  const uint16_t closed = pc::FileClose(file.Handle);
  file.Handle = -1;
  if (result == 0) result = closed;
  if (result == 0) result = pc::FileRename(file.Temp, file.Target);
  if (result != 0) return Fail(file, result);
  ReleaseEnd(file);
  return 0;
}

void AbandonReplace(Replacement& file) {
  if (file.Handle >= 0) pc::FileClose(file.Handle);
  file.Handle = -1;
  pc::FileErase(file.Temp);
  ReleaseEnd(file);
}

uint16_t ReplaceFile(std::string_view target, std::string_view data, const ReplaceOptions& options) {
  Replacement file;
  if (const uint16_t result = BeginReplace(target, file, options)) return result;
  if (const uint16_t result = WriteReplace(file, data.data(), data.size())) return result;
  return FinishReplace(file);
}

}  // namespace serial
