// Dialing-directory files: 151-byte records, a header then the entries, and
// the names of the files in the support directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc.h"
#include "serial/replace_file.h"

namespace directory {

constexpr size_t kRecordSize = 151;
constexpr uint16_t kDirVersion = 206;

// SortOrder of a header. A reader takes every value other than 0 as by name.
constexpr uint16_t kSortByNumber = 0;
constexpr uint16_t kSortByName = 1;
constexpr uint16_t kSortEmpty = 2;  // written for a directory without entries

// Capacities of the text fields in characters (a field takes one byte more).
constexpr size_t kNumberCap = 14;
constexpr size_t kNameCap = 30;
constexpr size_t kLineFormatCap = 3;
constexpr size_t kLastDateCap = 5;
constexpr size_t kLastTimeCap = 5;
constexpr size_t kScriptCap = 12;
constexpr size_t kBannerCap = 146;
constexpr size_t kReservedSize = 73;

// Offsets inside an entry record.
constexpr size_t kNumberAt = 0;
constexpr size_t kNameAt = 15;
constexpr size_t kTaggedAt = 46;
constexpr size_t kLineFormatAt = 47;
constexpr size_t kLastDateAt = 51;
constexpr size_t kLastTimeAt = 57;
constexpr size_t kTrialsAt = 63;
constexpr size_t kScriptAt = 65;
constexpr size_t kReservedAt = 78;

using Record = std::array<uint8_t, kRecordSize>;

struct DirHeader {
  uint16_t Version = kDirVersion;
  uint16_t SortOrder = kSortByNumber;
  std::string Banner;
};

// Texts hold CP437 bytes; a text longer than its field is cut when written.
struct DirEntry {
  std::string Number;      // city code, network address or phone number
  std::string Name;        // '#' first: 2400 bit/s city; '*' first: an address
  uint8_t Tagged = 0;      // non-zero: in the dial queue
  std::string LineFormat;  // data bits, parity, stop bits: "8N1"
  std::string LastDate;    // "MM-DD" or "Never"
  std::string LastTime;    // "HH:MM" or "None "
  int16_t Trials = 0;
  std::string Script;      // script file to run after connecting, or "None"
  std::array<uint8_t, kReservedSize> Reserved{};  // kept as read
  bool operator==(const DirEntry&) const = default;
};

// The banner every writer puts in the header: 7 blanks, the text, 37 blanks.
const std::string& BannerText();

// Header of a file written now: Version 206, the given order, the banner.
DirHeader MakeHeader(uint16_t sortOrder);

// Record images. Decoding never reads past the record: a length byte larger
// than its field's capacity is taken as the capacity.
Record EncodeHeader(const DirHeader& header);
DirHeader DecodeHeader(const uint8_t* record);
Record EncodeEntry(const DirEntry& entry);
DirEntry DecodeEntry(const uint8_t* record);

// An I/O result other than 0 ends the program with that run-time error.
void CheckIo(uint16_t result);
// Writes one record to a replacement under way, under its failure policy.
void WriteRecord(serial::Replacement& file, const Record& record);

// A length-prefixed text of the given capacity at field (capacity + 1 bytes).
std::string ReadText(const uint8_t* field, size_t capacity);
void WriteText(uint8_t* field, size_t capacity, std::string_view text);

// The entry the browser's add command makes: "New" + 11 blanks, "New",
// untagged, the given line format, "Never", "None ", script "None".
DirEntry NewDirEntry(std::string_view lineFormat);

// Files of the support directory (supportDir ends with a backslash).
inline constexpr std::string_view kCityListName = "CITY.LIS";
inline constexpr std::string_view kDirectConnectName = "DC.LIS";
// supportDir + city code + "-" + n + ".206": the code without surrounding
// blanks, in upper case, with path separators and drive colons left out so
// that the name stays inside the support directory.
std::string BbsDirectoryName(std::string_view supportDir, std::string_view cityCode, int n);

struct DirList;

// Opens fileName and builds its sorted list (list is emptied first). A
// missing file is created empty and gives an empty list sorted by name. Too
// many open files: the message on the screen and the program ends. Only whole
// records are read; a trailing part is ignored.
void LoadDirectory(std::string_view fileName, DirList& list);

// Replaces fileName (serial::ReplaceFile's way) with the header and the
// list's entries in ring order from Head. The header's
// SortOrder is sortOrder, or 2 when the list is empty. An I/O error ends the
// program with a run-time error; the old file is then untouched.
void SaveDirectory(std::string_view fileName, const DirList& list, uint16_t sortOrder);
// The same with the list's own SortOrder.
void SaveDirectory(std::string_view fileName, const DirList& list);

}  // namespace directory
