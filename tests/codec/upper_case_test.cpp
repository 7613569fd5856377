// Upper case as DOS made it: only a..z change, whatever the locale.
#include "codec/upper_case.h"

#include <gtest/gtest.h>

#include <string>

TEST(UpperCase, InPlaceChangesOnlyLatinLetters) {
  std::string s = "az AZ 09 {`} \x84\x81";
  codec::UpperCaseInPlace(s);
  EXPECT_EQ(s, "AZ AZ 09 {`} \x84\x81");
  EXPECT_EQ(codec::UpperCased("atdt555-1212 \xE1"), "ATDT555-1212 \xE1");
}

// An extended key whose scan code reads as a letter (0x161, 0x17A) is no
// letter key and stays as it is.
TEST(UpperCase, KeysChangeOnlyOrdinaryLetters) {
  const std::pair<uint16_t, uint16_t> cases[] = {
      {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'{', '{'}, {0xE1, 0xE1}, {0x161, 0x161}, {0x17A, 0x17A}, {0x13B, 0x13B}};
  for (auto [key, upper] : cases) EXPECT_EQ(codec::UpperCaseKey(key), upper) << key;
}
