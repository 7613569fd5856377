/*
 * Pins the byte layout of directory records, which files already on disk depend on. EncodeEntry
 * and EncodeHeader fill a fixed-size Record, and the decoders read it back. Texts are stored as a
 * length byte followed by the characters in a field of fixed capacity, and numbers are
 * little-endian. The tests look at raw offsets as well as round trips, because an encoder and
 * decoder that shared a mistake would still agree with each other.
 */
#include <gtest/gtest.h>

#include "directory/dirfile.h"
#include "../support/printers.h"

namespace directory {
namespace {

std::string Bytes(const Record& r, size_t at, size_t n) { return std::string(r.begin() + at, r.begin() + at + n); }

DirEntry SampleEntry() {
  DirEntry e;
  e.Number = "555-1234";
  e.Name = "#Fast BBS";
  e.Tagged = 7;
  e.LineFormat = "7E1";
  e.LastDate = "08-29";
  e.LastTime = "23:05";
  e.Trials = -2;
  e.Script = "LOGIN.SCR";
  // The step of 3 gives neighbouring bytes different values; index 72 holds 72 * 3 + 1 = 217.
  for (size_t i = 0; i < kReservedSize; ++i) e.Reserved[i] = uint8_t(i * 3 + 1);
  return e;
}

TEST(DirRecord, EntryFieldsLieAtTheirOffsets) {
  const Record r = EncodeEntry(SampleEntry());
  // The length byte is a literal of its own because in "\x08555-1234" the digits would be read as
  // part of the hex escape.
  EXPECT_EQ(Bytes(r, 0, 9), std::string("\x08") + "555-1234");
  // Number takes a length byte and 14 characters, so Name starts at 15.
  EXPECT_EQ(Bytes(r, 15, 10), std::string("\x09") + "#Fast BBS");
  EXPECT_EQ(r[46], 7);
  EXPECT_EQ(Bytes(r, 47, 4), std::string("\x03") + "7E1");
  EXPECT_EQ(Bytes(r, 51, 6), std::string("\x05") + "08-29");
  EXPECT_EQ(Bytes(r, 57, 6), std::string("\x05") + "23:05");
  EXPECT_EQ(r[63], 0xFE);  // -2, little-endian
  EXPECT_EQ(r[64], 0xFF);
  EXPECT_EQ(Bytes(r, 65, 10), std::string("\x09") + "LOGIN.SCR");
  EXPECT_EQ(r[78], 1);
  // Reserved starts at 78, so its index 72 lies at 150.
  EXPECT_EQ(r[150], uint8_t(72 * 3 + 1));
}

TEST(DirRecord, EntryDecodesToWhatWasEncoded) {
  const DirEntry e = SampleEntry();
  EXPECT_EQ(DecodeEntry(EncodeEntry(e).data()), e);
}

TEST(DirRecord, HeaderHasVersionOrderAndBanner) {
  const Record r = EncodeHeader(MakeHeader(kSortByName));
  EXPECT_EQ(r[0], 206);
  EXPECT_EQ(r[1], 0);
  EXPECT_EQ(r[2], 1);
  EXPECT_EQ(r[3], 0);
  EXPECT_EQ(r[4], 68);
  EXPECT_EQ(Bytes(r, 5, 68), "       Caught you peeking !!!!!                                     ");
  const DirHeader h = DecodeHeader(r.data());
  EXPECT_EQ(h.Version, 206);
  EXPECT_EQ(h.SortOrder, kSortByName);
  EXPECT_EQ(h.Banner, BannerText());
}

TEST(DirRecord, TextsNeverReachPastTheirField) {
  DirEntry e;
  // Without a cut at 14, the fifteenth N would land on offset 15, which is Name's length byte.
  e.Number = std::string(20, 'N');  // longer than its 14 characters
  const Record r = EncodeEntry(e);
  EXPECT_EQ(r[0], 14);
  EXPECT_EQ(r[15], 0);  // Name's length byte untouched by the overlong number
  Record damaged{};
  // The decoder has to limit the length to the field's capacity, or it would read the bytes of the
  // fields behind it.
  damaged[kNumberAt] = 200;  // a length byte beyond the capacity
  damaged[kScriptAt] = 255;
  const DirEntry d = DecodeEntry(damaged.data());
  EXPECT_EQ(d.Number.size(), kNumberCap);
  EXPECT_EQ(d.Script.size(), kScriptCap);
}

TEST(DirRecord, NewEntryDefaults) {
  const DirEntry e = NewDirEntry("8N1");
  // The default number is padded with blanks and the name is not; exact matches on the number have
  // to include that padding.
  EXPECT_EQ(e.Number, "New           ");
  EXPECT_EQ(e.Name, "New");
  EXPECT_EQ(e.Tagged, 0);
  EXPECT_EQ(e.LineFormat, "8N1");
  EXPECT_EQ(e.LastDate, "Never");
  EXPECT_EQ(e.LastTime, "None ");
  EXPECT_EQ(e.Script, "None");
}

TEST(DirRecord, BbsDirectoryNames) {
  // Codes are trimmed, put in upper case and stripped of slashes, backslashes and colons; dots
  // stay, so "..\\..\\X" becomes "....X".
  struct Case {
    const char* support;
    const char* code;
    int n;
    const char* name;
  } cases[] = {
      {".\\", "ABCDE", 1, ".\\ABCDE-1.206"},
      {"D:\\PCP\\", "ABCDE", 99, "D:\\PCP\\ABCDE-99.206"},
      {"C:\\", "  capal  ", 7, "C:\\CAPAL-7.206"},
      {".\\", "..\\..\\X", 2, ".\\....X-2.206"},  // stays in the support directory
      {".\\", "C:/ETC", 3, ".\\CETC-3.206"},
  };
  for (const Case& c : cases) EXPECT_EQ(BbsDirectoryName(c.support, c.code, c.n), c.name) << c.code;
  // Five characters of code, a dash, two digits and ".206" make 12, the full length of an 8.3
  // name.
  EXPECT_EQ(BbsDirectoryName("", "ABCDE", 99).size(), 12u);  // 8.3
}

}  // namespace
}  // namespace directory
