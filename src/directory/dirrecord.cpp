// Directory records: their byte images and writing them, the new-entry
// defaults, file names.
#include <algorithm>
#include <cstring>

#include "codec/upper_case.h"
#include "directory/dirfile.h"

namespace directory {

namespace {

// Words are stored low byte first, so the bytes CE 00 give 206. Building the value from single
// bytes works at odd offsets too, such as Trials at 63.
uint16_t GetWord(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

void PutWord(uint8_t* p, uint16_t value) {
  p[0] = uint8_t(value & 0xFF);
  p[1] = uint8_t(value >> 8);
}

bool IsBlank(char c) { return c == ' '; }

}  // namespace

void CheckIo(uint16_t result) {
  if (result != 0) pc::RunError(uint8_t(result));
}

void WriteRecord(serial::Replacement& file, const Record& record) {
  serial::WriteReplace(file, record.data(), record.size());
}

const std::string& BannerText() {
  static const std::string banner = std::string(7, ' ') + "Caught you peeking !!!!!" + std::string(37, ' ');
  return banner;
}

DirHeader MakeHeader(uint16_t sortOrder) { return DirHeader{kDirVersion, sortOrder, BannerText()}; }

// The length byte alone decides where the text ends, so zero bytes within that length are kept as
// characters. With capacity 14, a length byte of 200 yields 14 characters.
std::string ReadText(const uint8_t* field, size_t capacity) {
  const size_t length = std::min<size_t>(field[0], capacity);
  return std::string(reinterpret_cast<const char*>(field + 1), length);
}

// The unused tail is zeroed, so no bytes of an earlier, longer text stay in the field and equal
// texts give equal images.
void WriteText(uint8_t* field, size_t capacity, std::string_view text) {
  const size_t length = std::min(text.size(), capacity);
  field[0] = uint8_t(length);
  std::memcpy(field + 1, text.data(), length);
  std::memset(field + 1 + length, 0, capacity - length);
}

// The banner field fills the record exactly: 4 bytes of words, 1 length byte and 146 characters
// make 151.
Record EncodeHeader(const DirHeader& header) {
  Record r{};
  PutWord(&r[0], header.Version);
  PutWord(&r[2], header.SortOrder);
  WriteText(&r[4], kBannerCap, header.Banner);
  return r;
}

DirHeader DecodeHeader(const uint8_t* record) {
  return DirHeader{GetWord(record), GetWord(record + 2), ReadText(record + 4, kBannerCap)};
}

// The fields adjoin without gaps, each text taking its capacity plus one byte: Number ends at 15
// where Name begins, and Reserved runs from 78 to 151. Changing a capacity means moving every
// later offset, here and in DecodeEntry.
Record EncodeEntry(const DirEntry& e) {
  Record r{};
  WriteText(&r[kNumberAt], kNumberCap, e.Number);
  WriteText(&r[kNameAt], kNameCap, e.Name);
  r[kTaggedAt] = e.Tagged;
  WriteText(&r[kLineFormatAt], kLineFormatCap, e.LineFormat);
  WriteText(&r[kLastDateAt], kLastDateCap, e.LastDate);
  WriteText(&r[kLastTimeAt], kLastTimeCap, e.LastTime);
  // A negative count survives the round trip: -1 is stored as FF FF and the cast in DecodeEntry
  // restores it.
  PutWord(&r[kTrialsAt], uint16_t(e.Trials));
  WriteText(&r[kScriptAt], kScriptCap, e.Script);
  std::copy(e.Reserved.begin(), e.Reserved.end(), r.begin() + kReservedAt);
  return r;
}

DirEntry DecodeEntry(const uint8_t* record) {
  DirEntry e;
  e.Number = ReadText(record + kNumberAt, kNumberCap);
  e.Name = ReadText(record + kNameAt, kNameCap);
  e.Tagged = record[kTaggedAt];
  e.LineFormat = ReadText(record + kLineFormatAt, kLineFormatCap);
  e.LastDate = ReadText(record + kLastDateAt, kLastDateCap);
  e.LastTime = ReadText(record + kLastTimeAt, kLastTimeCap);
  e.Trials = int16_t(GetWord(record + kTrialsAt));
  e.Script = ReadText(record + kScriptAt, kScriptCap);
  std::copy(record + kReservedAt, record + kRecordSize, e.Reserved.begin());
  return e;
}

DirEntry NewDirEntry(std::string_view lineFormat) {
  DirEntry e;
  // The blanks pad Number to its full 14 characters, and they count when DeleteByNumber compares.
  e.Number = "New" + std::string(11, ' ');
  e.Name = "New";
  e.LineFormat = std::string(lineFormat);
  e.LastDate = "Never";
  e.LastTime = "None ";
  e.Script = "None";
  return e;
}

// Only blanks at the ends are dropped; inner ones stay. With n = 2, " ny:c " becomes "NYC-2.206"
// after supportDir.
std::string BbsDirectoryName(std::string_view supportDir, std::string_view cityCode, int n) {
  while (!cityCode.empty() && IsBlank(cityCode.front())) cityCode.remove_prefix(1);
  while (!cityCode.empty() && IsBlank(cityCode.back())) cityCode.remove_suffix(1);
  std::string code;
  for (char c : cityCode) {
    if (c == '\\' || c == '/' || c == ':') continue;
    code += codec::UpperCase(c);
  }
  return std::string(supportDir) + code + "-" + std::to_string(n) + ".206";
}

}  // namespace directory
