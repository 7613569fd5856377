// Outside text made safe for a real terminal.
#include "codec/visible.h"

#include <gtest/gtest.h>

namespace {

TEST(Visible, ControlCharactersAreWrittenOut) {
  struct Case {
    std::string_view text, shown;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/dev/x\x1b]0;PWNED\a", "/dev/x\\e]0;PWNED\\x07"},
      {"a\tb\r\nc", "a\\tb\\r\\nc"},
      {std::string_view("nul\0here", 8), "nul\\x00here"},
      {"del\x7f", "del\\x7f"},
      {"C:\\ZOLT\\CAPAL-1.206", "C:\\ZOLT\\CAPAL-1.206"},
      {"Gr\xc3\xbc\xc3\x9f \xe2\x95\x90 \xf0\x9f\x93\x9e", "Gr\xc3\xbc\xc3\x9f \xe2\x95\x90 \xf0\x9f\x93\x9e"},
      {"csi\x9b" "2J", "csi\\x9b2J"},                      // an 8-bit C1 control
      {"csi\xc2\x9b" "2J", "csi\\xc2\\x9b2J"},             // the same in UTF-8
      {"cut\xe2\x95", "cut\\xe2\\x95"},                    // a sequence cut short
      {"long\xc0\x9b", "long\\xc0\\x9b"},                  // an overlong ESC-like form
      {"half\xed\xa0\x80", "half\\xed\\xa0\\x80"},         // a UTF-16 surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(codec::Visible(c.text), c.shown) << c.shown;
}

}  // namespace
