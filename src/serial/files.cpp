/*
 * Opens and closes the DOS handle of a CheckedFile and hands back the DOS result, keeping IsOpen
 * and Handle in step: both functions leave -1 in Handle when the file ends up closed.
 */
#include "serial/files.h"

namespace serial {

uint16_t OpenFileChecked(CheckedFile& file, uint8_t mode, uint16_t recordSize,
                         bool privateFile) {
  // Tested before the close, so a bad mode leaves an open file open.
  if (mode != kOpenForReading && mode != kCreateForWriting) return 12;
  CloseFileChecked(file);  // reopening an open file closes it first
  file.RecordSize = recordSize;
  const uint16_t result = mode == kOpenForReading
                              ? pc::FileOpen(file.Name, pc::OpenMode::Read, file.Handle)
                              : pc::FileCreate(file.Name, file.Handle, privateFile);
  file.IsOpen = result == 0;
  if (!file.IsOpen) file.Handle = -1;
  return result;
}

uint16_t CloseFileChecked(CheckedFile& file) {
  if (!file.IsOpen) return 6;
  const uint16_t result = pc::FileClose(file.Handle);
  file.IsOpen = false;
  file.Handle = -1;
  return result;
}

}  // namespace serial
