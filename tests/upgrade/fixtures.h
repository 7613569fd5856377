// Old and current directory records for the upgrader tests.
#pragma once

#include <string>

#include "directory/dirfile.h"
#include "upgrade/upgrade.h"

namespace upgrade_test {

// A version-3 record; the unused bytes hold 0xEE so that a misread shows.
inline std::string V3(const std::string& number, const std::string& name, uint8_t tagged, const std::string& date,
                      const std::string& time, const std::string& format) {
  std::string r(upgrade::kVersion3RecordSize, '\xEE');
  auto put = [&](size_t at, const std::string& text) {
    r[at] = char(text.size());
    r.replace(at + 1, text.size(), text);
  };
  put(2, number);
  put(17, name);
  r[48] = char(tagged);
  put(49, date);
  put(58, time);
  put(64, format);
  return r;
}

inline std::string Header(uint16_t sortOrder) {
  const directory::Record r = directory::EncodeHeader(directory::MakeHeader(sortOrder));
  return std::string(r.begin(), r.end());
}

inline std::string Rec(const directory::DirEntry& e) {
  const directory::Record r = directory::EncodeEntry(e);
  return std::string(r.begin(), r.end());
}

inline directory::DirEntry EntryAt(const std::string& file, size_t index) {
  return directory::DecodeEntry(reinterpret_cast<const uint8_t*>(file.data()) + (index + 1) * directory::kRecordSize);
}

inline uint16_t SortOrderOf(const std::string& file) {
  return directory::DecodeHeader(reinterpret_cast<const uint8_t*>(file.data())).SortOrder;
}

// Three version-3 entries: a 7N1 with an eight-character date, an 8E2, a 9N1.
inline const std::string kThreeOld = V3("555-1212", "First BBS", 1, "08-29-88", "21:15", "7N1") +
                                     V3("CAPAL", "#Palo Alto", 0, "Never", "None ", "8E2") +
                                     V3("555-9999", "Odd one", 0, "01-02-90", "00:01", "9N1");

}  // namespace upgrade_test
