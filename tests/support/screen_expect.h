// Whole regions of a simulated PC's screen compared at once, with a diff of
// expected and actual rows when they differ.
//
//   ExpectScreen(pc, 8, 24, {"╔═══", "║ C"});      // text from row 8, column 24
//   ExpectAttrs(pc, 9, 26, {"aaaa.bb"}, {{'a', 0x1F}, {'b', 0x0C}});
//
// Rows and columns count from 1. Each expected row is compared over its own
// length. A text is UTF-8 with the glyphs of code page 437 ("╔", "►", "░"),
// or, when it is not UTF-8 of such glyphs, raw CP437 bytes ("\xC9\xCD");
// control bytes ("\x10") are cells either way. The diff shows glyphs. In an attribute map '.' is a cell that is
// not checked; every other character must be in the legend.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/sim.h"

namespace test_support {

using Texts = std::vector<std::string>;

// The caller's place in the source, for failures reported on its line (what
// std::source_location gives, which this compiler lacks).
struct Where {
  const char* file;
  int line;
  static Where Here(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return {file, line};
  }
};
using AttrLegend = std::map<char, uint8_t>;

// Expected text as the screen's bytes: UTF-8 glyphs of code page 437 become
// their codes; a text that is not such UTF-8 is taken byte for byte.
std::string Cp437(std::string_view text);
// Screen bytes shown as UTF-8 glyphs.
std::string Glyphs(std::string_view cells);

// width cells of each of height rows, from row, col.
Texts ScreenText(const sim::Pc& pc, int row, int col, int width, int height);

::testing::AssertionResult ScreenMatches(const sim::Pc& pc, int row, int col, const Texts& rows);
::testing::AssertionResult AttrsMatch(const sim::Pc& pc, int row, int col, const Texts& map,
                                      const AttrLegend& legend);

void ExpectScreen(const sim::Pc& pc, int row, int col, const Texts& rows,
                  Where at = Where::Here());
void ExpectAttrs(const sim::Pc& pc, int row, int col, const Texts& map, const AttrLegend& legend,
                 Where at = Where::Here());

}  // namespace test_support
