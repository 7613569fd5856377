#include "dirtool/ice.h"

#include "forms/text.h"

namespace dirtool {

namespace {

// Where each field stands in a line (0-based column) and how wide it is
// written; it is read back at its capacity.
struct Column {
  std::string directory::DirEntry::*field;
  size_t at;
  size_t written;
  size_t capacity;
};

constexpr Column kColumns[] = {
    {&directory::DirEntry::Number, 0, 15, directory::kNumberCap},
    {&directory::DirEntry::Name, 15, 31, directory::kNameCap},
    {&directory::DirEntry::LineFormat, 46, 4, directory::kLineFormatCap},
    {&directory::DirEntry::LastDate, 50, 6, directory::kLastDateCap},
    {&directory::DirEntry::LastTime, 56, 6, directory::kLastTimeCap},
    {&directory::DirEntry::Script, 62, 12, directory::kScriptCap},
};

}  // namespace

std::string IceLine(const directory::DirEntry& entry) {
  std::string line;
  for (const Column& c : kColumns) line += forms::PadWith(entry.*c.field, ' ', c.written);
  return line + "\r\n";
}

directory::DirEntry EntryFromIce(const uint8_t* record) {
  directory::DirEntry entry;
  for (const Column& c : kColumns)
    entry.*c.field = std::string(reinterpret_cast<const char*>(record + c.at), c.capacity);
  entry.Tagged = 0;
  return entry;
}

}  // namespace dirtool
