/*
 * Takes one conversion from its dialog to the finished file. ConvertFiles picks a row of
 * kDirections, asks for both names, opens both files into a Conversion and hands it to that row's
 * converter, which moves the data record by record. A converter returns only at a clean end of the
 * source, and Finish then closes the source before it completes the destination. A failed open or
 * a broken record goes through EndWith instead, which halts the program and never comes back to
 * the menu.
 */
#include "dirtool/convert.h"

#include <string>
#include <string_view>

#include "directory/dirfile.h"
#include "dirtool/edit_field.h"
#include "dirtool/ice.h"
#include "dirtool/message.h"
#include "dirtool/toolscreen.h"
#include "platform/pc.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/keys.h"
#include "serial/replace_file.h"
#include "serial/tunes.h"

namespace dirtool {

namespace {

constexpr uint32_t kMessageMs = 7000;

// One open conversion: the source read in records, the destination written
// through a temporary file.
struct Conversion {
  pc::Handle source = -1;
  serial::Replacement destination;
};

// End means that no byte was left at a record boundary; Broken covers both a read error and a
// record cut short.
enum class ReadResult { Whole, End, Broken };

using Converter = void (*)(Conversion&);

struct DirectionInfo {
  std::string_view sourceExt, destinationExt;
  std::string_view openFailure;  // the timed message when a file cannot be opened
  Converter convert;
};

// The byte count decides the result. With 76-byte records, a source of 152 bytes gives Whole,
// Whole, End; one of 150 bytes gives Whole, then Broken, because only 74 bytes are left.
ReadResult ReadRecord(pc::Handle h, uint8_t* buffer, size_t size) {
  size_t got = 0;
  if (pc::FileRead(h, buffer, size, got) != 0) return ReadResult::Broken;
  if (got == 0) return ReadResult::End;
  return got == size ? ReadResult::Whole : ReadResult::Broken;
}

// Write and close errors end the program with a run-time error; the old
// destination stays as it was.
void Write(Conversion& c, std::string_view bytes) {
  if (const uint16_t rc = serial::WriteReplace(c.destination, bytes.data(), bytes.size())) pc::RunError(uint8_t(rc));
}

void Finish(Conversion& c) {
  // The source is closed first, so that an error there can still drop the destination before it
  // takes the target's name.
  if (const uint16_t rc = pc::FileClose(c.source)) {
    serial::AbandonReplace(c.destination);
    pc::RunError(uint8_t(rc));
  }
  if (const uint16_t rc = serial::FinishReplace(c.destination)) pc::RunError(uint8_t(rc));
}

[[noreturn]] void EndWith(std::string_view message, std::string_view consoleLines) {
  serial::Beep();
  ShowTimedMessageMs(message, kMessageMs);
  // The message box has closed itself by now, so this closes the file-name dialog under it.
  screen::CloseWindow();
  pc::ConsoleWrite(consoleLines);
  pc::Halt(0);
}

// A record that cannot be read whole: what was converted so far stays.
[[noreturn]] void FileTypeError(Conversion& c) {
  Finish(c);
  EndWith("  Source File read error! File is of wrong type!",
          "ZoltTool Terminated with file type error...\r\n"
          "Check to make sure the file to convert is of the correct type.\r\n");
}

// A zero-length directory file (an empty directory that never had a header)
// gives an empty text file.
void ExportRecords(Conversion& c) {
  directory::Record record;
  ReadResult r = ReadRecord(c.source, record.data(), record.size());  // the header
  while (r == ReadResult::Whole) {
    // The first pass overwrites the header unused. Each read is tested before anything is written,
    // so the record that ends the loop never reaches the destination.
    r = ReadRecord(c.source, record.data(), record.size());
    if (r == ReadResult::Whole) Write(c, IceLine(directory::DecodeEntry(record.data())));
  }
  if (r == ReadResult::Broken) FileTypeError(c);
}

// The header goes out before the first read, so an empty source still gives a directory file with
// a header and no entries.
void ImportRecords(Conversion& c) {
  const directory::Record header = directory::EncodeHeader(directory::MakeHeader(directory::kSortByName));
  Write(c, std::string_view(reinterpret_cast<const char*>(header.data()), header.size()));
  uint8_t line[kIceRecordSize];
  ReadResult r;
  while ((r = ReadRecord(c.source, line, sizeof line)) == ReadResult::Whole) {
    const directory::Record entry = directory::EncodeEntry(EntryFromIce(line));
    Write(c, std::string_view(reinterpret_cast<const char*>(entry.data()), entry.size()));
  }
  if (r == ReadResult::Broken) FileTypeError(c);
}

// ConvertFiles indexes this table by position: the export row must stay first and the import row
// second.
const DirectionInfo kDirections[] = {
    {".206", ".ICE", "  Source File cannot be found or Destination cannot be created!", ExportRecords},
    {".ICE", ".206", "Source File cannot be found or Destination cannot be created!", ImportRecords},
};

void OpenDialog(const DirectionInfo& d) {
  ToolOpenWindow(9, 22, 6, 36, 0x1E, 0x1F, 3, 6);
  ToolWriteFrameText(screen::kEdgeTop, screen::kAlignCentre, 0x14, " Enter file names: ");
  // Both labels are 19 characters long, so the extension after them starts at column 2 + 19 = 21,
  // exactly where AskNames puts its fields.
  ToolWriteAt(2, 2, screen::kKeepAttr, "Source File      : " + std::string(d.sourceExt));
  ToolWriteAt(3, 2, screen::kKeepAttr, "Destination File : " + std::string(d.destinationExt));
  screen::SetCursorHidden(0);
}

// Both names, or false after Esc in either.
bool AskNames(const DirectionInfo& d, std::string& source, std::string& destination) {
  source = std::string(d.sourceExt);
  destination = std::string(d.destinationExt);
  // Twelve cells hold a DOS name of 8 + 1 + 3 characters. Only Esc cancels; Tab also drops the
  // typing but goes on with the text the field had before.
  if (EditTextFieldEx(2, 21, 12, source, screen::kKeepAttr) == serial::kKeyEsc) return false;
  return EditTextFieldEx(3, 21, 12, destination, screen::kKeepAttr) != serial::kKeyEsc;
}

bool OpenFiles(const std::string& source, const std::string& destination, Conversion& c) {
  if (pc::FileOpen(source, pc::OpenMode::Read, c.source) != 0) return false;
  if (serial::BeginReplace(destination, c.destination, {.Policy = serial::FailurePolicy::ReturnResult}) == 0)
    return true;
  // The source is already open here, so it is closed again; after false the caller has no file to
  // clean up.
  pc::FileClose(c.source);
  return false;
}

}  // namespace

void ConvertFiles(Direction direction) {
  const DirectionInfo& d = kDirections[direction == Direction::Export ? 0 : 1];
  OpenDialog(d);
  std::string source, destination;
  if (!AskNames(d, source, destination)) {
    screen::CloseWindow();
    return;
  }
  Conversion c;
  if (!OpenFiles(source, destination, c))
    EndWith(d.openFailure, "ZoltTool Terminated with user input error...\r\n");
  d.convert(c);
  // Reached only after a clean end, since FileTypeError does its own Finish and then halts; the
  // files are thus never finished twice.
  Finish(c);
  screen::CloseWindow();
  screen::SetCursorHidden(0x2000);
}

}  // namespace dirtool
