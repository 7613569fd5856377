// The ANSI output channel: byte strings in, window text, attributes and
// cursor out.
#include "screen/ansi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/pc.h"
#include "platform/sim/sim.h"
#include "screen/textout.h"
#include "screen/video.h"

namespace {

// A cell may lie outside the window, which is how the table checks that scrolling and clearing
// leave the surroundings alone.
struct Cell {
  int x, y;  // window-relative; 0 is the column left of the window
  uint8_t ch;
  int attr;  // -1: any
};

struct Case {
  const char* what;
  screen::TextWindowRect window;
  int startX, startY;
  std::string input;
  int x, y;  // cursor after, window-relative
  std::vector<Cell> cells;
};

// The window starts on screen row 2, so window rows and screen rows differ and mixing them up
// shows in the results.
constexpr screen::TextWindowRect kFull{1, 2, 80, 25};   // 80 x 24
// There is screen on every side of this window: x 0 is screen column 10 and x 41 is column 51.
constexpr screen::TextWindowRect kSmall{11, 6, 50, 15};  // 40 x 10

// The screen starts as dots in attribute 7, so an expected '.' means the cell was not touched.
// Colours are given in PC order: 1;31;44 is ANSI red on blue with intensity, 0x1C. In 123C the 3
// starts a new number, so the cursor moves from column 1 to 4. When adding a row, split the
// literal if a hex digit directly follows \x1b, or the compiler takes it into the escape.
const Case kCases[] = {
    {"2J clears in the attribute and homes", kFull, 5, 5, "ab\x1b[44m\x1b[2J", 1, 1,
     {{1, 1, ' ', 0x17}, {80, 24, ' ', 0x17}, {6, 5, ' ', 0x17}}},
    {"J without 2 shows J", kFull, 1, 1, "\x1b[J\x1b[0J", 3, 1, {{1, 1, 'J', 7}, {2, 1, 'J', 7}}},
    {"H moves to row and column", kFull, 1, 1, "\x1b[10;20HZ", 21, 10, {{20, 10, 'Z', 7}}},
    {"H beyond the window shows H", kFull, 4, 4, "\x1b[30;1H", 5, 4, {{4, 4, 'H', 7}}},
    {"H alone homes", kFull, 9, 9, "\x1b[H", 1, 1, {}},
    {"intense red on blue", kFull, 1, 1, "\x1b[1;31;44mA", 2, 1, {{1, 1, 'A', 0x1C}}},
    {"0m resets to light grey", kFull, 1, 1, "\x1b[1;31;44m\x1b[0mB\x1b[mC", 3, 1,
     {{1, 1, 'B', 0x07}, {2, 1, 'C', 0x07}}},
    {"reverse keeps intensity and blink", kFull, 1, 1, "\x1b[1;5;7mA\x1b[8mB", 3, 1,
     {{1, 1, 'A', 0xF8}, {2, 1, 'B', 0x88}}},
    {"white on white", kFull, 1, 1, "\x1b[37;47mW\x1b[2;32mG", 3, 1, {{1, 1, 'W', 0x77}, {2, 1, 'G', 0x72}}},
    {"a third digit restarts the number", kFull, 1, 1, "\x1b[123C", 4, 1, {}},
    {"wrap off keeps the last column", kFull, 1, 1, "\x1b[7l" + std::string(79, '-') + "123456", 80, 1,
     {{79, 1, '-', 7}, {80, 1, '6', 7}, {1, 2, '.', 7}}},
    {"wrap on goes to the next row", kFull, 80, 3, "xy", 2, 4, {{80, 3, 'x', 7}, {1, 4, 'y', 7}}},
    {"ESC ESC [ A shows one ESC and moves up", kFull, 3, 5, "\x1b\x1b[A", 4, 4, {{3, 5, 0x1B, 7}, {4, 5, '.', 7}}},
    {"ESC x shows both", kFull, 1, 1, "\x1bx", 3, 1, {{1, 1, 0x1B, 7}, {2, 1, 'x', 7}}},
    {"a control character swallows the ESC", kFull, 5, 1, "\x1b\rZ", 2, 1, {{1, 1, 'Z', 7}, {5, 1, '.', 7}}},
    {"an unknown character ends the sequence unseen", kFull, 1, 1, "\x1b[5xY", 2, 1, {{1, 1, 'Y', 7}}},
    {"line feed on the last row scrolls only the window", kSmall, 1, 10, "Q\n", 2, 10,
     {{1, 9, 'Q', 7}, {1, 10, ' ', 7}, {0, 10, '.', 7}, {41, 10, '.', 7}}},
    {"the last cell scrolls the window", kSmall, 1, 1, "\x1b[10;40HZ", 1, 10, {{40, 9, 'Z', 7}, {40, 10, ' ', 7}}},
    {"backspace moves back without erasing", kSmall, 1, 1, "ab\b\b\b", 1, 1, {{2, 1, 'b', 7}}},
    {"save and restore", kFull, 1, 1, "\x1b[3;7H\x1b[s\x1b[H\x1b[u", 7, 3, {}},
    {"restore with nothing saved stays", kFull, 4, 4, "\x1b[u", 4, 4, {}},
    {"F needs two parameters", kFull, 2, 2, "\x1b[5F", 2, 2, {}},
    {"F with two parameters", kFull, 2, 2, "\x1b[5;6F", 6, 5, {}},
    {"F beyond the window shows F", kFull, 2, 2, "\x1b[99;1F", 3, 2, {{2, 2, 'F', 7}}},
    {"h and l other than 7 show the letter", kFull, 1, 1, "\x1b[3h\x1b[l", 3, 1, {{1, 1, 'h', 7}, {2, 1, 'l', 7}}},
    {"K clears to the end of the window line", kSmall, 1, 1, "\x1b[1;5H\x1b[K", 5, 1,
     {{4, 1, '.', 7}, {5, 1, ' ', 7}, {40, 1, ' ', 7}, {41, 1, '.', 7}}},
    {"up stops at row 1", kFull, 3, 3, "\x1b[2A", 3, 1, {}},
    {"up by one", kFull, 3, 3, "\x1b[A", 3, 2, {}},
    {"down stops at the last row", kFull, 3, 3, "\x1b[30B", 3, 24, {}},
    {"forward stops at the last column", kSmall, 3, 3, "\x1b[99C", 40, 3, {}},
    {"back stops at column 1", kFull, 3, 3, "\x1b[9D", 1, 3, {}},
};

class Ansi : public ::testing::Test {
 protected:
  // Runs before each test and again for each row of the table, so it must bring back everything a
  // row can change, not just set up a new machine.
  void SetUp() override {
    screen::InitVideo();
    // A cell is two bytes, the character at the even offset and its attribute at the odd one after
    // it.
    for (int i = 0; i < 80 * 25; ++i) {
      pc::PokeB(0xB800, uint16_t(2 * i), '.');
      pc::PokeB(0xB800, uint16_t(2 * i + 1), 0x07);
    }
    // Drops any half-read sequence along with the rest of the channel's state.
    screen::Ansi = screen::AnsiState{};
  }
  // The cursor is placed last because setting a window homes it, and because x and y count from
  // the window's corner.
  void Start(const screen::TextWindowRect& w, int x, int y) {
    screen::SetTextWindow(w.Col1, w.Row1, w.Col2, w.Row2);
    screen::SetTextAttr(0x07);
    screen::TextGotoXY(x, y);
  }
  // As a member it is built before SetUp pokes video memory. One machine serves the whole table.
  sim::Pc sim_;
};

TEST_F(Ansi, Sequences) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Rows rely on a fresh start: one turns wrapping off, and the next expects it on without
    // asking for it.
    SetUp();
    Start(c.window, c.startX, c.startY);
    screen::AnsiOut(c.input);
    EXPECT_EQ(screen::TextWhereX(), c.x);
    EXPECT_EQ(screen::TextWhereY(), c.y);
    for (const Cell& cell : c.cells) {
      // Window positions count from 1, hence the -1: in the small window x 40 is screen column 11
      // + 40 - 1 = 50.
      const int row = c.window.Row1 + cell.y - 1, col = c.window.Col1 + cell.x - 1;
      EXPECT_EQ(sim_.Char(row, col), cell.ch) << "at " << cell.x << "," << cell.y;
      if (cell.attr >= 0) EXPECT_EQ(sim_.Attr(row, col), cell.attr) << "at " << cell.x << "," << cell.y;
    }
  }
}

TEST_F(Ansi, BellSoundsTheTone) {
  Start(kFull, 1, 1);
  screen::AnsiOut('\a');
  ASSERT_EQ(sim_.Tones().size(), 1u);
  // This channel's bell is 440 Hz, while TextWriteChar sounds 220 Hz for the same character.
  EXPECT_EQ(sim_.Tones()[0].hz, 440);
  EXPECT_EQ(sim_.Tones()[0].durationMicros, 100'000u);
  EXPECT_EQ(screen::TextWhereX(), 1);
}

TEST_F(Ansi, AnOpenSequenceGoesOnAcrossWrites) {
  Start(kFull, 1, 1);
  // The writes break inside both numbers, so the digits read so far must survive as well as the
  // finished parameters: together they are 10;20H.
  screen::AnsiOut("\x1b[1");
  screen::AnsiOut("0;2");
  screen::AnsiOut("0H");
  EXPECT_EQ(screen::TextWhereX(), 20);
  EXPECT_EQ(screen::TextWhereY(), 10);
}

TEST_F(Ansi, ParametersStopAt255) {
  Start(kFull, 1, 1);
  std::string many = "\x1b[";
  // The 300 ones only set intensity, giving 0x0F. Were the 31 after them still obeyed, the X would
  // be red, 0x0C.
  for (int i = 0; i < 300; ++i) many += "1;";
  screen::AnsiOut(many + "31mX");
  EXPECT_EQ(sim_.Attr(2, 1), 0x0F);  // the 31 came after the 255th parameter
}

// What the bytes leave when written through AnsiWriteChar in the window,
// from its home on a screen of dots: every cell of page 0 and the cursor.
struct Drawn {
  // Characters and attributes alternate, 4000 bytes in all; zero bytes are ordinary content.
  std::string cells;
  int row, col;
  bool operator==(const Drawn&) const = default;
};

// Sets the dots, window, attribute, cursor and channel state itself, so a result depends only on
// the arguments and not on what was drawn before.
Drawn Draw(sim::Pc& pc, const screen::TextWindowRect& w, std::string_view bytes, bool throughBios) {
  // The word is stored low byte first: 0x2E is the dot and 0x07 its attribute. Going through
  // BaseSegment makes this work in both colour and monochrome modes.
  for (int i = 0; i < 80 * 25; ++i) pc::PokeW(screen::Video.BaseSegment, uint16_t(2 * i), 0x072E);
  screen::SetTextWindow(w.Col1, w.Row1, w.Col2, w.Row2);
  screen::SetTextAttr(0x07);
  screen::TextGotoXY(1, 1);
  screen::Ansi = screen::AnsiState{};
  // Must follow the reset above, which replaces the whole state, this flag included.
  screen::Ansi.CellsThroughBios = throughBios;
  for (char c : bytes) screen::AnsiWriteChar(uint8_t(c));
  const uint8_t* page = pc::Mem(screen::Video.BaseSegment, 0);
  return {std::string(page, page + 80 * 25 * 2), pc.CursorRow(), pc.CursorCol()};
}

// The inputs of the ANSI fuzz corpus, each with the window its first four
// bytes choose (as the fuzz target takes them); then the ANSI art of
// Debian's ansilove examples, where installed, on the whole screen.
std::vector<std::pair<screen::TextWindowRect, std::string>> Inputs() {
  std::vector<std::pair<screen::TextWindowRect, std::string>> inputs;
  const auto read = [](const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  std::vector<std::filesystem::path> corpus;
  // A missing corpus directory throws here and fails the test, unlike the optional examples below.
  for (const auto& f : std::filesystem::directory_iterator(ZOLT206_SOURCE_DIR "/tests/fuzz/corpus/ansi_fuzz"))
    corpus.push_back(f.path());
  // Directory order is unspecified; sorting keeps the input numbers in failure messages the same
  // from run to run.
  std::sort(corpus.begin(), corpus.end());
  for (const auto& path : corpus) {
    const std::string s = read(path);
    if (s.size() < 4) continue;
    const auto at = [&s](size_t i) { return uint8_t(s[i]); };
    // The remainders keep the window on the screen with its far corner never before the near one.
    // Bytes 10, 5, 39, 9 give column 11 and row 6, then 11 + 39 % 70 = 50 and 6 + 9 % 20 = 15.
    const int col1 = 1 + at(0) % 80, row1 = 1 + at(1) % 25;
    inputs.push_back({{col1, row1, col1 + at(2) % (81 - col1), row1 + at(3) % (26 - row1)}, s.substr(4)});
  }
  std::error_code ec;
  // With an error code the iterator does not throw: if the directory is absent it equals end and
  // the loop is skipped.
  for (std::filesystem::recursive_directory_iterator it("/usr/share/doc/ansilove/examples", ec), end; !ec && it != end;
       it.increment(ec))
    if (it->path().extension() == ".ans") inputs.push_back({{1, 1, 80, 25}, read(it->path())});
  return inputs;
}

// The direct cell writes draw what the video BIOS draws, in colour and in
// monochrome.
TEST(AnsiCells, TheDirectWritesDrawWhatTheBiosDraws) {
  const auto inputs = Inputs();
  // Guards against passing with hardly any input to compare.
  ASSERT_GT(inputs.size(), 20u);
  for (const uint8_t mode : {uint8_t(3), uint8_t(7)}) {
    sim::Options o;
    o.videoMode = mode;
    o.stallLimitMicros = UINT64_MAX;  // the bells of many inputs add up
    sim::Pc pc(o);
    // Has to run for each new machine, since Draw takes the page's segment from what it finds.
    screen::InitVideo();
    for (size_t i = 0; i < inputs.size(); ++i) {
      SCOPED_TRACE("input " + std::to_string(i) + " in mode " + std::to_string(mode));
      const auto& [window, bytes] = inputs[i];
      // The two calls may run in either order, as each redraws from the same start.
      EXPECT_EQ(Draw(pc, window, bytes, false), Draw(pc, window, bytes, true));
    }
  }
}

}  // namespace
