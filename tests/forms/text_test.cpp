// The text and number helpers: one table of cases.
#include <gtest/gtest.h>

#include "forms/text.h"

namespace {

using namespace forms;

// Each row pairs the result a helper returned with the text it should have returned. The helpers
// run while the table is being built, so the loop only compares finished strings, and a helper
// that throws ends the test before any row is checked.
struct Case {
  const char* what;
  std::string got;
  // Compared by content and length, so trailing blanks count: "7 " and "7" differ.
  std::string want;
};

// The rows pin down where similar helpers part: Trim turns a text of blanks into an empty one,
// while TrimEnd and TrimEndTo return it unchanged, so four blanks with n = 1 stay four.
TEST(Text, Helpers) {
  const Case cases[] = {
      {"Trim blanks only", Trim("   "), ""},
      {"Trim empty", Trim(""), ""},
      {"Trim keeps the inner blank", Trim(" a b "), "a b"},
      {"Trim leading only", Trim("  ab"), "ab"},
      {"Trim only blanks count", Trim("\tab\t"), "\tab\t"},
      {"TrimEndTo stops at n", TrimEndTo("ab    ", 3), "ab "},
      {"TrimEndTo below n", TrimEndTo("ab    ", 0), "ab"},
      {"TrimEndTo keeps leading blanks", TrimEndTo("  ab  ", 2), "  ab"},
      {"TrimEndTo blanks only", TrimEndTo("    ", 1), "    "},
      {"TrimEndTo empty", TrimEndTo("", 3), ""},
      {"TrimEnd", TrimEnd(" ab  "), " ab"},
      {"TrimEnd blanks only", TrimEnd("   "), "   "},
      {"PadTo longer text stays", PadTo("abcdef", 4), "abcdef"},
      {"PadTo pads", PadTo("ab", 5), "ab   "},
      {"PadTo empty", PadTo("", 2), "  "},
      {"PadTo at most 255", PadTo("x", 300), "x" + std::string(254, ' ')},
      {"PadWith", PadWith("12", '0', 4), "1200"},
      {"IntToStrPadded cut", IntToStrPadded(-12345, 5), "-1234"},
      {"IntToStrPadded padded", IntToStrPadded(7, 2), "7 "},
      {"IntToStrPadded negative", IntToStrPadded(-32768, 7), "-32768 "},
      {"IntToStrPadded zero width", IntToStrPadded(42, 0), ""},
      {"BoolText true", BoolText(true), "TRUE "},
      {"BoolText false", BoolText(false), "FALSE"},
      {"TwoDigits 5", TwoDigits(5), "05"},
      {"TwoDigits 0", TwoDigits(0), "00"},
      {"TwoDigits 99", TwoDigits(99), "99"},
      {"DateText", DateText(6, 15, 1990), "06-15-90"},
      {"DateText 1999", DateText(12, 31, 1999), "12-31-99"},
      {"DateText from 2000", DateText(1, 2, 2024), "01-02-24"},
      {"DateText 2000", DateText(3, 4, 2000), "03-04-00"},
      {"TimeText", TimeText(9, 5), "09:05"},
      {"TimeText late", TimeText(23, 59), "23:59"},
      {"UpperString only a-z", UpperString("az AZ 09 `{ \x84"), "AZ AZ 09 `{ \x84"},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports every wrong row; the label tells
  // them apart.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// A character that breaks a partial match is used up. With "abc" in "ababc", the second a breaks
// "ab", the search restarts at the following b, and the match is missed.
TEST(Text, ContainsRestartsWithoutRecomparing) {
  const struct {
    const char* pattern;
    const char* text;
    bool want;
  } cases[] = {
      {"1800", "11800", false},  // the 1 that broke "11" is not tried again
      {"1800", "1800555", true},
      {"1-800", "1-800-555-1212", true},
      {"800", "555-800", true},
      {"800", "80", false},
      {"1800", "", false},
      {"", "", false},  // the empty text contains nothing
      {"abc", "ababc", false},
      {"abc", "xabc", true},
      {"c", "abc", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Contains(c.pattern, c.text), c.want) << c.pattern << " in " << c.text;
}

}  // namespace
