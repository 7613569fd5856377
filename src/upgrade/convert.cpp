// Record conversions of the upgraders.
#include <algorithm>

#include "upgrade/upgrade.h"

namespace upgrade {

namespace {

using directory::Record;

// Offsets inside a version-3 record.
constexpr size_t kOldNumberAt = 2;
constexpr size_t kOldNameAt = 17;
constexpr size_t kOldTaggedAt = 48;
constexpr size_t kOldDateAt = 49;
constexpr size_t kOldDateCap = 8;
constexpr size_t kOldTimeAt = 58;
constexpr size_t kOldLineFormatAt = 64;

constexpr char kDefaultStopBits = '1';

}  // namespace

// Brings any old text to full length with parity following the data bits: "" is filled with '1'
// and becomes "8N1", "7" becomes "7E1", and "7N2" keeps its stop bits as "7E2".
std::string Version3LineFormat(std::string_view old) {
  std::string format(old.substr(0, directory::kLineFormatCap));
  if (format.size() < directory::kLineFormatCap) format.resize(directory::kLineFormatCap, kDefaultStopBits);
  if (format[0] != '7' && format[0] != '8') format[0] = '8';
  format[1] = format[0] == '7' ? 'E' : 'N';
  return format;
}

// Builds a new entry field by field, because the old layout has its own offsets; trials and script
// get starting values.
Record ConvertVersion3Entry(const uint8_t* old) {
  using namespace directory;
  DirEntry e;
  e.Number = ReadText(old + kOldNumberAt, kNumberCap);
  e.Name = ReadText(old + kOldNameAt, kNameCap);
  e.Tagged = old[kOldTaggedAt];
  // Read at its old length first, then cut to what the new field holds.
  e.LastDate = ReadText(old + kOldDateAt, kOldDateCap).substr(0, kLastDateCap);
  e.LastTime = ReadText(old + kOldTimeAt, kLastTimeCap);
  e.LineFormat = Version3LineFormat(ReadText(old + kOldLineFormatAt, kLineFormatCap));
  e.Trials = 0;
  e.Script = "None";
  return EncodeEntry(e);
}

// Copies the record whole and mends only the line format, where format[0] is the length and the
// text starts at format[1].
Record ConvertVersion45Entry(const uint8_t* old) {
  using namespace directory;
  Record r;
  std::copy(old, old + kRecordSize, r.begin());
  uint8_t* format = &r[kLineFormatAt];
  // Must be read before the length changes below, or a stale '7' behind an empty text would count.
  const bool sevenBits = format[0] >= 1 && format[1] == '7';  // an empty text has no data bits
  if (format[0] != kLineFormatCap) {
    // Only a short text lacks its stop bits; a longer one keeps its third character and just has
    // its length cut.
    if (format[0] < kLineFormatCap) format[3] = kDefaultStopBits;
    format[0] = kLineFormatCap;
  }
  if (sevenBits) {
    format[2] = 'E';
  } else {
    format[1] = '8';
    format[2] = 'N';
  }
  return r;
}

}  // namespace upgrade
