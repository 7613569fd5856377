// ZoltTool's own menu driver and text field on the simulated PC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dirtool/edit_field.h"
#include "dirtool/tool_menu.h"
#include "dirtool/toolscreen.h"
#include "platform/sim/sim.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/keys.h"

namespace dirtool {
namespace {

using namespace serial;

// The limit is one second of virtual time, after which waiting for a key throws Stalled. Several
// tests run into it on purpose, to look at the screen while a menu or a field is still open.
sim::Options Mode(uint8_t videoMode) {
  sim::Options o;
  o.videoMode = videoMode;
  o.stallLimitMicros = 1'000'000;
  return o;
}

// The parameter is the video mode. The PC is a member and so exists, in that mode, before SetUp
// sets the screen up on it.
class ToolScreen : public ::testing::TestWithParam<uint8_t> {
 protected:
  sim::Pc sim{Mode(GetParam())};
  void SetUp() override {
    screen::InitVideo();
    screen::InitWindows(3, false);
    screen::SetWindowDefaults(screen::kWinCursorOff);
    // Done before a field runs: the tests compare the cursor with the shapes saved here.
    SaveFieldCursors();
  }
  // Mode 7 is the monochrome text mode of the PC.
  bool Mono() const { return GetParam() == 7; }
  // Counts the tones of 220 Hz and passes over others.
  size_t Beeps() const {
    size_t n = 0;
    for (const sim::Tone& t : sim.Tones()) n += t.hz == 220;
    return n;
  }
};

// The tests of this suite run in colour only.
INSTANTIATE_TEST_SUITE_P(Colour, ToolScreen, ::testing::Values(uint8_t(3)));
using ToolScreenBoth = ToolScreen;
// The alias names the same class, but the test macros use the name as written, so the tests under
// it form a suite of their own and run once in each mode.
INSTANTIATE_TEST_SUITE_P(ColourAndMono, ToolScreenBoth, ::testing::Values(uint8_t(3), uint8_t(7)));

// The menu opens centred, relative to the screen's corner: rows 11-15,
// columns 19-62.
TEST_P(ToolScreenBoth, MenuIsDrawnWithItsFixedColours) {
  EXPECT_THROW(RunToolMenu(kToolMenu), sim::Stalled);
  EXPECT_EQ(sim.Char(11, 19), 0xDA);
  EXPECT_EQ(sim.Char(15, 62), 0xD9);
  EXPECT_EQ(sim.Row(11).substr(35, 9), "ZOLT Tool");
  // The frame spans 44 columns and an item has 40 characters, which leaves one blank column on
  // each side, at 20 and 61.
  EXPECT_EQ(sim.Row(12).substr(20, 40), kToolMenu.Items[0]);
  EXPECT_EQ(sim.Row(14).substr(20, 40), kToolMenu.Items[2]);
  const int window = Mono() ? 3 : 0x70, hot = Mono() ? 3 : 0x74, bar = Mono() ? 0x30 : 0x0F;
  EXPECT_EQ(sim.Attr(11, 19), window);
  EXPECT_EQ(sim.Attr(11, 36), Mono() ? 3 : 0x7F);
  // The bar covers the hot key at column 24 as well, so the selected item shows one colour
  // throughout.
  for (int col = 21; col <= 60; ++col) ASSERT_EQ(sim.Attr(12, col), bar) << col;
  EXPECT_EQ(sim.Attr(13, 23), window);
  EXPECT_EQ(sim.Char(13, 24), '2');
  // The hot key is the fourth character of its item, 21 + 3 = column 24, and has its own colour
  // only on items without the bar.
  EXPECT_EQ(sim.Attr(13, 24), hot);
  EXPECT_EQ(sim.Attr(14, 24), hot);
  EXPECT_FALSE(sim.CursorVisible());
}

// Moving down must restore two colours on the first item, not one: 0x70 for the text and 0x74 for
// the hot key at column 24. The cursor goes along to the first column of the new item.
TEST_P(ToolScreen, BarLeavingAnItemGivesItsHotKeyColourBack) {
  sim.Key(kKeyDown);
  EXPECT_THROW(RunToolMenu(kToolMenu), sim::Stalled);
  EXPECT_EQ(sim.Attr(12, 21), 0x70);
  EXPECT_EQ(sim.Attr(12, 24), 0x74);
  EXPECT_EQ(sim.Attr(13, 24), 0x0F);
  EXPECT_EQ(sim.CursorRow(), 13);
  EXPECT_EQ(sim.CursorCol(), 21);
}

struct MenuCase {
  std::vector<uint16_t> keys;
  char result;
  size_t beeps;
};

TEST_P(ToolScreen, MenuKeys) {
  // From the first item, Up lands on E, and three times Down passes 2 and E back to 1. In the last
  // case the four unknown keys, Esc among them, beep and leave the bar alone, so Down and Enter
  // give 2.
  const MenuCase cases[] = {
      {{kKeyEnter}, '1', 0},
      {{kKeyUp, kKeyEnter}, 'E', 0},                     // the bar wraps upwards
      {{kKeyDown, kKeyDown, kKeyDown, kKeyEnter}, '1', 0},  // and downwards
      {{'2'}, '2', 0},
      {{'e'}, 'E', 0},
      {{kKeyEsc, kKeyF1, kKeyHome, 'x', kKeyDown, kKeyEnter}, '2', 4},
  };
  for (const MenuCase& c : cases) {
    sim.ClearTones();
    for (uint16_t k : c.keys) sim.Key(k);
    EXPECT_EQ(RunToolMenu(kToolMenu), c.result);
    EXPECT_EQ(Beeps(), c.beeps);
    // The cases share one PC, so a menu has to close its window and clear its place before the
    // next one opens.
    EXPECT_EQ(screen::Windows.Count, 0);  // closed
    EXPECT_EQ(sim.Char(11, 19), ' ');
  }
}

// The text before and after, the key the field returns and the number of beeps.
struct FieldCase {
  const char* before;
  std::vector<uint16_t> keys;
  const char* after;
  uint16_t ended;
  size_t beeps;
};

TEST_P(ToolScreen, TextFieldKeys) {
  // Each field starts in overwrite mode, whatever the one before ended in. Tab and Esc give the
  // old text back, while Down and Enter keep the change. Backspace and Left beep at the start;
  // typing, Right and Del beep at the end of a full field. Trailing blanks are cut off, except
  // from a text of blanks only.
  const FieldCase cases[] = {
      {".206", {kKeyIns, 'C', 'I', 'T', 'Y'}, "CITY.206", kKeyEnter, 0},
      {".206", {'X', 'Y'}, "XY06", kKeyEnter, 0},  // overwrite
      {".206", {'X', kKeyTab}, ".206", kKeyTab, 0},
      {".206", {'X', kKeyEsc}, ".206", kKeyEsc, 0},
      {".206", {'X', kKeyDown}, "X206", kKeyDown, 0},
      {".206", {kKeyEnd, 'X'}, ".206X", kKeyEnter, 0},
      {"ABCD", {kKeyRight, kKeyBackspace}, "BCD", kKeyEnter, 0},
      {"ABCD", {kKeyDel}, "BCD", kKeyEnter, 0},
      {"ABCD", {kKeyEnd, kKeyLeft, kKeyLeft, kKeyDel}, "ABD", kKeyEnter, 0},
      {"ABCD", {kKeyBackspace, kKeyLeft}, "ABCD", kKeyEnter, 2},
      {"ABCDEFGHIJKL", {kKeyIns, 'X'}, "XABCDEFGHIJK", kKeyEnter, 0},  // the last one is pushed out
      {"ABCDEFGHIJKL", {kKeyEnd, 'X', kKeyRight, kKeyDel, kKeyHome, 'Z'}, "ZBCDEFGHIJKL", kKeyEnter, 3},
      {"", {}, "            ", kKeyEnter, 0},  // blanks only stay as they are
      {"AB  ", {}, "AB", kKeyEnter, 0},
  };
  for (const FieldCase& c : cases) {
    sim.ClearTones();
    for (uint16_t k : c.keys) sim.Key(k);
    if (c.ended == kKeyEnter) sim.Key(kKeyEnter);  // the cases ending with Enter leave it out
    std::string text = c.before;
    EXPECT_EQ(EditTextFieldEx(2, 21, 12, text, 0x1E), c.ended) << c.before;
    EXPECT_EQ(text, c.after) << c.before;
    EXPECT_EQ(Beeps(), c.beeps) << c.before;
  }
}

// On the base window, row 2 column 21 is the screen's row 3, column 22.
TEST_P(ToolScreenBoth, TextFieldWritesTheWholeBufferInItsAttribute) {
  // Fills columns 20 to 39, wider than the field's 22 to 33, so that writing beyond the field
  // would show at column 34.
  screen::FillBlock(3, 20, 1, 20, 0x07, '.');
  sim.Key('A');
  std::string text = "xyz";
  // The field is still open here, so its attribute and the blanks after the text can be seen; one
  // typed letter has moved the cursor from column 22 to 23.
  EXPECT_THROW(EditTextFieldEx(2, 21, 12, text, 0x1E), sim::Stalled);
  EXPECT_EQ(sim.Row(3).substr(21, 12), "Ayz         ");
  for (int col = 22; col <= 33; ++col) ASSERT_EQ(sim.Attr(3, col), Mono() ? 3 : 0x1E) << col;
  EXPECT_EQ(sim.Attr(3, 34), 0x07);
  EXPECT_EQ(sim.CursorRow(), 3);
  EXPECT_EQ(sim.CursorCol(), 23);
}

TEST_P(ToolScreenBoth, TextFieldGivesTheAttributesBack) {
  screen::FillBlock(3, 20, 1, 20, 0x07, '.');
  sim.Keys({'B', kKeyEnter});
  std::string text = "xyz";
  EditTextFieldEx(2, 21, 12, text, 0x1E);
  EXPECT_EQ(text, "Byz");
  // Once Enter has closed the field, the columns it coloured must have the attribute of the fill
  // again.
  for (int col = 22; col <= 33; ++col) ASSERT_EQ(sim.Attr(3, col), 0x07) << col;
}

TEST_P(ToolScreen, InsertKeyShowsTheSavedInsertShape) {
  sim.Key(kKeyIns);
  std::string text = "a";
  EXPECT_THROW(EditTextFieldEx(2, 21, 12, text, -1), sim::Stalled);
  EXPECT_EQ(screen::GetCursorShape(), SavedCursors.Insert);
  // Were the two shapes equal, the check above would pass even if Ins changed nothing.
  EXPECT_NE(SavedCursors.Insert, SavedCursors.Normal);
}

TEST_P(ToolScreen, TextFieldEndsWithTheNormalShape) {
  // Enter comes while insert mode is still on, so the field itself has to put the normal shape
  // back.
  sim.Keys({kKeyIns, kKeyEnter});
  std::string text = "a";
  EditTextFieldEx(2, 21, 12, text, -1);
  EXPECT_EQ(screen::GetCursorShape(), SavedCursors.Normal);
}

}  // namespace
}  // namespace dirtool
