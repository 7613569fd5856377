// Loading a directory file into its list, and replacing the file.
#include "directory/dirfile.h"

#include "directory/dirlist.h"
#include "forms/exits.h"
#include "platform/pc.h"
#include "screen/textout.h"

namespace directory {

namespace {

// Too many open files: nothing can go on without handles. The lines go to
// standard output, which outlasts the screen that the exit clears.
[[noreturn]] void EndForLackOfHandles() {
  screen::TextClrScr();
  pc::ConsoleWrite(
      "Cannot open dialer file, not enough file handles allocated!\r\n"
      "Check your config.sys, and make the  SET FILES=xx  larger.\r\n");
  forms::ExitClosingConfig();
}

// Reads one whole record; false at the end of the file or before a part.
bool ReadRecord(pc::Handle handle, Record& record) {
  size_t got = 0;
  CheckIo(pc::FileRead(handle, record.data(), record.size(), got));
  return got == record.size();
}

// A missing file is created empty so that later saves find it. A file that
// exists but cannot be opened is never truncated: that is an I/O error.
void CreateEmptyFile(std::string_view fileName, uint16_t openResult) {
  if (pc::FileExists(fileName)) pc::RunError(uint8_t(openResult));
  pc::Handle handle;
  CheckIo(pc::FileCreate(fileName, handle));
  CheckIo(pc::FileClose(handle));
}

void ReadEntries(pc::Handle handle, DirList& list) {
  SortedBuilder builder(list);
  Record record;
  while (ReadRecord(handle, record)) builder.Add(DecodeEntry(record.data()));
  builder.Finish();
}

}  // namespace

void LoadDirectory(std::string_view fileName, DirList& list) {
  FreeDirectory(list);
  list.SortOrder = kSortByName;  // a file without a header sorts as empty ones do
  pc::Handle handle;
  const uint16_t result = pc::FileOpen(fileName, pc::OpenMode::Read, handle);
  if (result == 4) EndForLackOfHandles();
  if (result != 0) {
    CreateEmptyFile(fileName, result);
    return;
  }
  Record record;
  if (ReadRecord(handle, record)) {
    list.SortOrder = DecodeHeader(record.data()).SortOrder == kSortByNumber ? kSortByNumber : kSortByName;
    ReadEntries(handle, list);
  }
  CheckIo(pc::FileClose(handle));
}

void SaveDirectory(std::string_view fileName, const DirList& list, uint16_t sortOrder) {
  serial::Replacement file;
  serial::BeginReplace(fileName, file);
  WriteRecord(file, EncodeHeader(MakeHeader(list.Head ? sortOrder : kSortEmpty)));
  if (const DirNode* node = list.Head) {
    do {
      WriteRecord(file, EncodeEntry(node->Entry));
      node = node->Next;
    } while (node != list.Head);
  }
  serial::FinishReplace(file);
}

void SaveDirectory(std::string_view fileName, const DirList& list) { SaveDirectory(fileName, list, list.SortOrder); }

}  // namespace directory
