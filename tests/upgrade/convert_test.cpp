/*
 * Checks how the upgrader repairs line formats such as "7N1" when it converts old directory
 * records. Version3LineFormat is called on plain text, while ConvertVersion45Entry gets whole
 * encoded records, so those tests also show which bytes of a record it leaves alone.
 */
#include <gtest/gtest.h>

#include "upgrade/upgrade.h"

namespace upgrade {
namespace {

// The first character picks the pair, 7E for '7' and 8N for anything else, and a third character
// '2' is kept. So "x?2" gives 8N2, while "7" and "7E", which have no stop digit, give 7E1.
TEST(UpgradeConvert, Version3LineFormats) {
  struct Case {
    const char* old;
    const char* result;
  } cases[] = {
      {"7N1", "7E1"}, {"8E2", "8N2"}, {"9N1", "8N1"}, {"7E2", "7E2"}, {"8N1", "8N1"},
      {"x?2", "8N2"}, {"7", "7E1"},   {"", "8N1"},    {"7E", "7E1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Version3LineFormat(c.old), c.result) << c.old;
}

TEST(UpgradeConvert, Version45LineFormats) {
  struct Case {
    const char* old;
    const char* result;
  } cases[] = {
      {"7N1", "7E1"}, {"7E2", "7E2"}, {"8E2", "8N2"}, {"9E1", "8N1"}, {"8N1", "8N1"}, {"7", "7E1"}, {"", "8N1"},
  };
  for (const Case& c : cases) {
    directory::DirEntry e = directory::NewDirEntry(c.old);
    const directory::Record old = directory::EncodeEntry(e);
    const directory::Record r = ConvertVersion45Entry(old.data());
    EXPECT_EQ(directory::DecodeEntry(r.data()).LineFormat, c.result) << c.old;
  }
}

// The bytes behind a text's length are not part of it: an empty format whose
// stale first byte is '7' is still no 7-bit format.
TEST(UpgradeConvert, Version45EmptyFormatIgnoresTheBytesBehindIt) {
  directory::Record old = directory::EncodeEntry(directory::NewDirEntry(""));
  // The length byte sits at kLineFormatAt itself, so the characters start one byte later.
  old[directory::kLineFormatAt + 1] = '7';
  old[directory::kLineFormatAt + 2] = 'E';
  old[directory::kLineFormatAt + 3] = '2';
  const directory::Record r = ConvertVersion45Entry(old.data());
  EXPECT_EQ(directory::DecodeEntry(r.data()).LineFormat, "8N1");
}

TEST(UpgradeConvert, Version45RecordsChangeOnlyTheFormatCharacters) {
  directory::Record old;
  // The pattern gives neighbouring bytes different values, so a byte that is shifted or cleared
  // shows up. The third format character keeps its pattern value too and must come through
  // unchanged.
  for (size_t i = 0; i < old.size(); ++i) old[i] = uint8_t(i * 7 + 3);
  old[directory::kLineFormatAt] = 3;
  old[directory::kLineFormatAt + 1] = '7';
  old[directory::kLineFormatAt + 2] = 'N';
  const directory::Record r = ConvertVersion45Entry(old.data());
  for (size_t i = 0; i < old.size(); ++i) {
    if (i == directory::kLineFormatAt + 2) {
      EXPECT_EQ(r[i], 'E');
    } else {
      EXPECT_EQ(r[i], old[i]) << i;
    }
  }
}

}  // namespace
}  // namespace upgrade
