/*
 * Compares a rectangle of the simulated PC's screen, its characters or its attributes, with what a
 * test expects. Both comparisons first check that the rectangle lies on the screen, then collect
 * one RowDiff per row and let Report turn the list into a gtest result. Characters are compared as
 * CP437 cells, one byte each, and turned back into UTF-8 for the report. The Expect functions
 * record a failed result at the place the caller passes in.
 */
#include "support/screen_expect.h"

#include <cstdio>
#include <sstream>

#include "codec/cp437.h"
#include "codec/cp437_text.h"

namespace test_support {

namespace {

// One row of a comparison as shown in the report; no carets: it matches.
struct RowDiff {
  std::string want, got, carets, note;
};

::testing::AssertionResult Report(const char* what, int row, int col, const std::vector<RowDiff>& rows) {
  std::ostringstream out;
  bool differs = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    const RowDiff& d = rows[i];
    char label[16];
    std::snprintf(label, sizeof label, "row %2d", row + int(i));
    // Matching rows are printed too, as context, but the text is used only once some row differs.
    out << "\n  " << label << (d.carets.empty() ? "   \"" : " ≠ \"") << d.want << '"';
    if (d.carets.empty()) continue;
    differs = true;
    out << "\n  actual    \"" << d.got << '"' << d.note << "\n             " << d.carets;
  }
  if (!differs) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " from row " << row << ", column " << col
                                       << " differ:" << out.str();
}

// A caret under every cell where the row does not match, or "".
template <typename Matches>
std::string Carets(size_t width, Matches matches) {
  std::string marks;
  for (size_t i = 0; i < width; ++i) marks += matches(i) ? ' ' : '^';
  // With no mismatch, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string is
  // erased. " ^   " is cut to " ^".
  marks.erase(marks.find_last_not_of(' ') + 1);
  return marks;
}

::testing::AssertionResult OnScreen(const sim::Pc& pc, int row, int col, const Texts& rows,
                                    const std::vector<size_t>& widths) {
  for (size_t i = 0; i < rows.size(); ++i) {
    // Rows and columns count from 1: column 12 with 56 cells ends at 11 + 56 = 67.
    const int last = col - 1 + int(widths[i]);
    if (row < 1 || col < 1 || row + int(i) > pc.Rows() || last > pc.Cols())
      return ::testing::AssertionFailure()
             << "row " << row + int(i) << ", columns " << col << " to " << last
             << " are not on the screen of " << pc.Rows() << " by " << pc.Cols();
  }
  return ::testing::AssertionSuccess();
}

// Counts bytes, so it needs CP437 cells or an attribute map; in UTF-8 a "░" would count as three.
std::vector<size_t> Widths(const Texts& rows) {
  std::vector<size_t> widths;
  for (const std::string& r : rows) widths.push_back(r.size());
  return widths;
}

}  // namespace

std::string Cp437(std::string_view text) {
  std::string cells;
  // Text that the codec refuses is taken byte for byte as cells.
  return codec::Utf8ToCp437(text, cells) ? cells : std::string(text);
}

std::string Glyphs(std::string_view cells) {
  std::string out;
  // The unsigned type keeps cells from 0x80 up from becoming negative indexes.
  for (unsigned char c : cells) codec::AppendUtf8(out, codec::kCp437[c]);
  return out;
}

Texts ScreenText(const sim::Pc& pc, int row, int col, int width, int height) {
  Texts rows;
  // The rectangle is not checked here: a col below 1 makes substr throw.
  for (int r = row; r < row + height; ++r) rows.push_back(pc.Row(r).substr(col - 1, width));
  return rows;
}

::testing::AssertionResult ScreenMatches(const sim::Pc& pc, int row, int col, const Texts& rows) {
  Texts cells;
  for (const std::string& text : rows) cells.push_back(Cp437(text));
  if (auto inside = OnScreen(pc, row, col, rows, Widths(cells)); !inside) return inside;
  std::vector<RowDiff> diffs;
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string& want = cells[i];
    const std::string got = pc.Row(row + int(i)).substr(col - 1, want.size());
    diffs.push_back({Glyphs(want), Glyphs(got),
                     Carets(want.size(), [&](size_t k) { return want[k] == got[k]; }), ""});
  }
  return Report("Screen rows", row, col, diffs);
}

::testing::AssertionResult AttrsMatch(const sim::Pc& pc, int row, int col, const Texts& map,
                                      const AttrLegend& legend) {
  // Checked before comparing, because legend.at below throws for a letter without an entry.
  for (const std::string& line : map)
    for (char c : line)
      if (c != '.' && !legend.count(c))
        return ::testing::AssertionFailure() << "The legend has no attribute for '" << c << "'";
  if (auto inside = OnScreen(pc, row, col, map, Widths(map)); !inside) return inside;
  std::vector<RowDiff> diffs;
  for (size_t i = 0; i < map.size(); ++i) {
    const std::string& want = map[i];
    std::string letters, hex = "  (";
    for (size_t k = 0; k < want.size(); ++k) {
      const uint8_t attr = pc.Attr(row + int(i), col + int(k));
      // An attribute outside the legend stays '?'. If several letters share a value, the last one
      // visited is shown; the match itself compares values, so it is unaffected.
      char letter = '?';
      for (const auto& [name, value] : legend)
        if (value == attr) letter = name;
      letters += want[k] == '.' ? '.' : letter;
      char byte[4];
      std::snprintf(byte, sizeof byte, k ? " %02X" : "%02X", attr);
      hex += byte;
    }
    diffs.push_back({want, letters,
                     Carets(want.size(), [&](size_t k) {
                       // A '.' accepts any attribute and never reaches the legend lookup.
                       return want[k] == '.' || legend.at(want[k]) == pc.Attr(row + int(i), col + int(k));
                     }),
                     hex + ")"});
  }
  return Report("Attributes", row, col, diffs);
}

// The failure is not fatal, so the test runs on.
void ExpectScreen(const sim::Pc& pc, int row, int col, const Texts& rows, Where at) {
  if (auto result = ScreenMatches(pc, row, col, rows); !result)
    ADD_FAILURE_AT(at.file, at.line) << result.message();
}

void ExpectAttrs(const sim::Pc& pc, int row, int col, const Texts& map, const AttrLegend& legend,
                 Where at) {
  if (auto result = AttrsMatch(pc, row, col, map, legend); !result)
    ADD_FAILURE_AT(at.file, at.line) << result.message();
}

}  // namespace test_support
