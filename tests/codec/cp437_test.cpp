// Code page 437 as Unicode, read both ways, and UTF-8 text in it.
#include "codec/cp437.h"
#include "codec/cp437_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>

namespace {

using codec::Cp437FromUnicode;
using codec::AnyTextToCp437;
using codec::Cp437ToUtf8;
using codec::kCp437;
using codec::Utf8ToCp437;

TEST(Cp437, EveryCodeHasItsOwnGlyphOfOneColumn) {
  // wcwidth goes by the current LC_CTYPE. In the "C" locale a program starts with, glyphs beyond
  // ASCII would not count as one column.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = kCp437[code];
    EXPECT_EQ(Cp437FromUnicode(glyph), code) << "code " << code;
    // The insert fails for a glyph seen before; two codes sharing one could not both survive the
    // way back from Unicode.
    EXPECT_TRUE(seen.insert(glyph).second) << "code " << code;
    // Control characters fail here too: wcwidth gives 0 for U+0000 and -1 for U+0001, so codes 0
    // to 31 need printable glyphs.
    EXPECT_EQ(wcwidth(wchar_t(glyph)), 1) << "code " << code;
  }
}

TEST(Cp437, FramesShadesAndPointers) {
  struct Case {
    uint8_t code;
    char32_t glyph;
  };
  const Case cases[] = {
      {0xC9, U'╔'}, {0xCD, U'═'}, {0xBB, U'╗'}, {0xBA, U'║'}, {0xC8, U'╚'}, {0xBC, U'╝'},
      {0xDA, U'┌'}, {0xC4, U'─'}, {0xBF, U'┐'}, {0xB3, U'│'}, {0xC0, U'└'}, {0xD9, U'┘'},
      {0xD5, U'╒'}, {0xB8, U'╕'}, {0xD6, U'╓'}, {0xB7, U'╖'}, {0xC3, U'├'}, {0xB4, U'┤'},
      {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'}, {0xDB, U'█'}, {0xDC, U'▄'}, {0xDF, U'▀'},
      {0x10, U'►'}, {0x11, U'◄'}, {0x18, U'↑'}, {0x19, U'↓'}, {0x1A, U'→'}, {0x1B, U'←'},
      {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'}, {0x82, U'é'}, {0xE1, U'ß'}, {0xFE, U'■'},
  };
  for (const Case& c : cases) EXPECT_EQ(kCp437[c.code], c.glyph) << int(c.code);
  // A character outside the page gives -1, not 0, since 0 is itself a valid code.
  EXPECT_EQ(Cp437FromUnicode(U'€'), -1);
}

// Stored text must convert whole; text from elsewhere gets "?" for what
// the PC cannot show, and is taken as CP437 when it is not UTF-8 at all.
TEST(Cp437, Utf8Text) {
  struct Case {
    std::string_view utf8;
    bool converts;
    std::string_view any;  // what AnyTextToCp437 makes of it
  };
  const Case cases[] = {
      {"Quiet Harbor", true, "Quiet Harbor"},
      {"caf\xC3\xA9 \xE2\x95\x94", true, "caf\x82 \xC9"},  // é, ╔
      {"a\tb\x1B", true, "a\tb\x1B"},                      // controls stay
      {"5 \xE2\x82\xAC", false, "5 ?"},                    // €: no CP437 form
      {"\x82t\x82", false, "\x82t\x82"},                   // CP437 already
  };
  for (const Case& c : cases) {
    std::string cp437, any;
    EXPECT_EQ(Utf8ToCp437(c.utf8, cp437), c.converts) << c.utf8;
    if (c.converts) EXPECT_EQ(cp437, c.any) << c.utf8;
    AnyTextToCp437(c.utf8, any);
    EXPECT_EQ(any, c.any) << c.utf8;
    if (c.converts) EXPECT_EQ(Cp437ToUtf8(cp437), c.utf8);
  }
}

}  // namespace
