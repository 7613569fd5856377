#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim.h"
#include "screen/textout.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "screen_fixture.h"

namespace {

using namespace screen;
using screen_test::WindowTest;

// A window at row 5, column 10, 6 x 20: interior rows 6..9, columns 11..28.
// Each test runs with direct stores and with output through the video BIOS.
class TextOut : public WindowTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    SetTextBiosOutput(GetParam());
    OpenWindow(5, 10, 6, 20, 0x1E, 0x1C, 2, 1);
  }
  // The output path is a global setting, so it is set back for tests that run later in the same
  // process.
  void TearDown() override { SetTextBiosOutput(false); }
  // The line counts from 1 within the interior; substr counts from 0, so 10 is screen column 11.
  std::string Interior(int line) { return sim().Row(5 + line).substr(10, 18); }
};

TEST_P(TextOut, FollowsTheCurrentWindowsInteriorAndAttribute) {
  EXPECT_EQ(TextAttr(), 0x1E);
  const TextWindowRect& w = TextWindow();
  EXPECT_EQ(w.Col1, 11);
  EXPECT_EQ(w.Row1, 6);
  EXPECT_EQ(w.Col2, 28);
  EXPECT_EQ(w.Row2, 9);
  TextWrite("abc");
  EXPECT_EQ(Interior(1).substr(0, 3), "abc");
  EXPECT_EQ(sim().Attr(6, 11), 0x1E);
  EXPECT_EQ(TextWhereX(), 4);
  EXPECT_EQ(TextWhereY(), 1);
  CloseWindow();
  EXPECT_EQ(TextAttr(), 0x07);
  EXPECT_EQ(TextWindow().Col2, 80);
  EXPECT_EQ(TextWindow().Row2, 25);
}

TEST_P(TextOut, WrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  TextWrite(std::string(18, 'x') + "yz");
  EXPECT_EQ(Interior(1), std::string(18, 'x'));
  EXPECT_EQ(Interior(2).substr(0, 3), "yz ");
  TextWriteLn();
  TextWriteLn("three");
  TextWrite("four");
  EXPECT_EQ(TextWhereY(), 4);
  TextWriteLn();  // at the bottom line: the interior scrolls up
  // The line of x has gone and the lines below it have moved up by one.
  EXPECT_EQ(Interior(1).substr(0, 3), "yz ");
  EXPECT_EQ(Interior(3).substr(0, 5), "four ");
  EXPECT_EQ(Interior(4), std::string(18, ' '));
  EXPECT_EQ(sim().Attr(9, 20), 0x1E);
  EXPECT_EQ(sim().Char(5, 10), 0xDA);  // the frame stays
  EXPECT_EQ(sim().Char(9, 29), 0xB3);
  EXPECT_EQ(TextWhereX(), 1);
  EXPECT_EQ(TextWhereY(), 4);
}

// Text that starts in the middle of the last row and runs past the right
// edge: the row is filled to the edge, the window scrolls, and the rest,
// down to its last character, is on the new last row.
TEST_P(TextOut, TextPastTheRightEdgeOfTheLastRowScrollsAndLosesNothing) {
  TextGotoXY(1, 4);
  TextWrite("NOT CONNECTED");
  TextWrite("Could not disconnect.");
  EXPECT_EQ(Interior(3), "NOT CONNECTEDCould");
  EXPECT_EQ(Interior(4), " not disconnect.  ");
  EXPECT_EQ(TextWhereX(), 17);
  EXPECT_EQ(TextWhereY(), 4);
  TextWriteLn("Press any key");
  EXPECT_EQ(Interior(1), "NOT CONNECTEDCould");
  EXPECT_EQ(Interior(2), " not disconnect.Pr");
  EXPECT_EQ(Interior(3), "ess any key       ");
  EXPECT_EQ(Interior(4), std::string(18, ' '));
  EXPECT_EQ(sim().Char(9, 29), 0xB3);  // the frame stays
  EXPECT_EQ(TextWhereX(), 1);
  EXPECT_EQ(TextWhereY(), 4);
}

TEST_P(TextOut, ControlCharactersActAsOnTheConsole) {
  // After abcd the cursor is in column 5, two backspaces take it to 3, and X replaces the c.
  TextWrite("abcd\b\bX");  // BS moves back without erasing
  EXPECT_EQ(Interior(1).substr(0, 4), "abXd");
  TextWrite("\rZ");
  EXPECT_EQ(Interior(1).substr(0, 4), "ZbXd");
  TextWrite("\nQ");  // LF keeps the column
  EXPECT_EQ(Interior(2).substr(0, 3), " Q ");
  TextGotoXY(1, 2);
  TextWrite("\b\b");  // not past the left edge
  EXPECT_EQ(TextWhereX(), 1);
  sim().ClearTones();
  TextWriteChar(0x07);
  ASSERT_EQ(sim().Tones().size(), 1u);
  EXPECT_EQ(sim().Tones()[0].hz, 220);
  EXPECT_EQ(TextWhereX(), 1);
}

TEST_P(TextOut, GotoAndClearStayInsideTheWindow) {
  TextGotoXY(5, 3);
  EXPECT_EQ(sim().CursorRow(), 8);
  EXPECT_EQ(sim().CursorCol(), 15);
  // The interior is 18 x 4, so column 19 here and row 5 in the next call are each one too far, and
  // the cursor keeps its place.
  TextGotoXY(19, 1);  // outside: ignored
  TextGotoXY(1, 5);
  EXPECT_EQ(TextWhereX(), 5);
  EXPECT_EQ(TextWhereY(), 3);
  TextGotoXY(1, 1);
  for (int i = 0; i < 4; ++i) TextWrite(std::string(18, 'm'));
  TextGotoXY(10, 2);
  TextClrEol();
  EXPECT_EQ(Interior(2), std::string(9, 'm') + std::string(9, ' '));
  EXPECT_EQ(sim().Char(7, 29), 0xB3);
  SetTextAttr(0x4F);
  TextClrScr();
  for (int line = 1; line <= 4; ++line) EXPECT_EQ(Interior(line), std::string(18, ' '));
  // Clearing uses the new attribute inside and stops short of the frame, which keeps its own.
  EXPECT_EQ(sim().Attr(9, 28), 0x4F);
  EXPECT_EQ(sim().Attr(9, 29), 0x1C);
  EXPECT_EQ(TextWhereX(), 1);
  EXPECT_EQ(TextWhereY(), 1);
}

TEST_P(TextOut, InvalidWindowsAreIgnored) {
  // Here the left column lies right of the right one, and the next call goes past column 80;
  // either leaves the old window in force.
  SetTextWindow(30, 5, 20, 10);
  SetTextWindow(1, 1, 81, 25);
  EXPECT_EQ(TextWindow().Col1, 11);
  SetTextWindow(1, 20, 80, 25);
  EXPECT_EQ(TextWindow().Row1, 20);
  EXPECT_EQ(sim().CursorRow(), 20);
  EXPECT_EQ(sim().CursorCol(), 1);
}

INSTANTIATE_TEST_SUITE_P(Output, TextOut, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Bios" : "Direct"; });

}  // namespace
