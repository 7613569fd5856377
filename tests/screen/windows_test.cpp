/*
 * Tests the window stack, mainly by comparing whole screens. OpenWindow saves what it covers and
 * CloseWindow puts it back; activating, hiding and showing have to rework those saved images so
 * that the screen looks as if the windows had just been opened in their new order. Composed builds
 * that reference screen on a machine of its own. Open windows count up from slot 1 and hidden ones
 * down from slot 7, so the two share one limit. Errors show a box, wait for a key and end the
 * program, and Run hands back the exit code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/sim/sim.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "screen_fixture.h"

namespace {

using namespace screen;
using screen_test::Cells;
using screen_test::WindowTest;

struct Win {
  int row, col, rows, cols, attr, border, style, id;
};

// Three overlapping windows: C covers parts of both A and B.
const Win kA{4, 5, 10, 30, 0x1E, 0x1C, 2, 1};
const Win kB{8, 20, 10, 30, 0x2F, 0x2A, 3, 2};
const Win kC{2, 30, 8, 40, 0x4F, 0x4E, 4, 3};

// Opens w and fills its interior with a pattern of its own.
void OpenFilled(const Win& w) {
  OpenWindow(w.row, w.col, w.rows, w.cols, w.attr, w.border, w.style, w.id);
  const WindowRecord& r = CurrentWindow();
  for (int i = 0; i < r.InRows; ++i) {
    std::string line;
    // The id shifts the letters, and so do row and column, so a saved image that comes back in the
    // wrong place or from the wrong window shows up.
    for (int c = 0; c < r.InCols; ++c) line += char('A' + (w.id * 7 + i * 3 + c) % 26);
    // The -1 keeps the attribute the window was cleared in.
    WriteAt(r.InRow + i, r.InCol, -1, line);
  }
}

class WindowStack : public WindowTest {
 protected:
  // The screen with these windows opened in this order on a fresh machine;
  // the test's own machine is started again afterwards.
  std::vector<uint8_t> Composed(std::vector<Win> order) {
    // Start throws the present machine away, so Composed has to be called before the test opens
    // its own windows. The start screen is the same each time, so a copy of it taken earlier stays
    // good.
    Start();
    for (const Win& w : order) OpenFilled(w);
    std::vector<uint8_t> cells = Cells(sim());
    Start();
    return cells;
  }
};

TEST_F(WindowStack, OpenDrawsAFramedClearedBoxAndCloseRestoresTheScreen) {
  const auto before = Cells(sim());
  OpenWindow(5, 10, 6, 20, 0x1E, 0x1C, 2, 1);
  const WindowRecord& w = CurrentWindow();
  EXPECT_EQ(w.InRow, 6);
  EXPECT_EQ(w.InCol, 11);
  EXPECT_EQ(w.InRows, 4);
  EXPECT_EQ(w.InCols, 18);
  EXPECT_EQ(w.LastRow, 10);
  EXPECT_EQ(w.InLastCol, 28);
  EXPECT_EQ(sim().Char(5, 10), 0xDA);
  EXPECT_EQ(sim().Char(5, 11), 0xC4);
  EXPECT_EQ(sim().Char(5, 28), 0xC4);
  EXPECT_EQ(sim().Char(5, 29), 0xBF);
  EXPECT_EQ(sim().Char(6, 10), 0xB3);
  EXPECT_EQ(sim().Char(9, 29), 0xB3);
  EXPECT_EQ(sim().Char(10, 10), 0xC0);
  EXPECT_EQ(sim().Char(10, 20), 0xC4);
  EXPECT_EQ(sim().Char(10, 29), 0xD9);
  EXPECT_EQ(sim().Attr(10, 29), 0x1C);
  EXPECT_EQ(sim().Char(7, 15), ' ');
  EXPECT_EQ(sim().Attr(7, 15), 0x1E);
  // Cells holds two bytes per cell, character first, row by row, hence the index. This cell and
  // the next one checked lie just outside the window.
  EXPECT_EQ(sim().Char(5, 9), before[((5 - 1) * 80 + 8) * 2]);
  EXPECT_EQ(sim().Char(11, 10), before[((11 - 1) * 80 + 9) * 2]);
  CloseWindow();
  EXPECT_EQ(Cells(sim()), before);
}

TEST_F(WindowStack, DoubleLineAndUnframedWindows) {
  OpenWindow(3, 3, 4, 6, 0x70, 0x71, 3, 1);
  EXPECT_EQ(sim().Char(3, 3), 0xC9);
  EXPECT_EQ(sim().Char(3, 8), 0xBB);
  EXPECT_EQ(sim().Char(4, 3), 0xBA);
  EXPECT_EQ(sim().Char(6, 3), 0xC8);
  EXPECT_EQ(sim().Char(6, 5), 0xCD);
  EXPECT_EQ(sim().Char(6, 8), 0xBC);
  // Style 0 draws no frame, so the interior is the whole window, columns 10 to 14.
  OpenWindow(10, 10, 3, 5, 0x30, 0x31, 0, 2);
  const WindowRecord& w = CurrentWindow();
  EXPECT_EQ(w.InRow, 10);
  EXPECT_EQ(w.InCol, 10);
  EXPECT_EQ(w.InRows, 3);
  EXPECT_EQ(w.InLastCol, 14);
  for (int r = 10; r <= 12; ++r) EXPECT_EQ(sim().Row(r).substr(9, 5), "     ");
  EXPECT_EQ(sim().Attr(10, 10), 0x30);
  EXPECT_EQ(sim().Attr(12, 14), 0x30);
}

TEST_F(WindowStack, CursorIsHiddenInAWindowAndComesBackOnClose) {
  EXPECT_TRUE(sim().CursorVisible());
  OpenWindow(5, 10, 6, 20, 0x1E, 0x1C, 2, 1);
  EXPECT_FALSE(sim().CursorVisible());
  EXPECT_EQ(sim().CursorRow(), 6);
  EXPECT_EQ(sim().CursorCol(), 11);
  GotoRC(8, 15);
  OpenWindow(12, 40, 5, 10, 0x1E, 0x1C, 2, 2);
  EXPECT_EQ(sim().CursorRow(), 13);
  EXPECT_EQ(sim().CursorCol(), 41);
  // Shows the cursor on purpose: closing has to bring back the hidden state of the window below
  // along with its position.
  SetCursorHidden(0);
  CloseWindow();
  EXPECT_FALSE(sim().CursorVisible());
  EXPECT_EQ(sim().CursorRow(), 8);
  EXPECT_EQ(sim().CursorCol(), 15);
  CloseWindow();
  EXPECT_TRUE(sim().CursorVisible());
  EXPECT_EQ(GetCursorShape(), 0x0607);
  EXPECT_EQ(sim().CursorRow(), 3);
  EXPECT_EQ(sim().CursorCol(), 4);
}

TEST_F(WindowStack, WithoutDefaultFlagsWindowsKeepTheCursorShown) {
  SetWindowDefaults(0);
  OpenWindow(5, 10, 6, 20, 0x1E, 0x1C, 2, 1);
  EXPECT_TRUE(sim().CursorVisible());
  EXPECT_EQ(GetCursorShape(), 0x0607);
}

TEST_F(WindowStack, ClearAndScrollWorkOnTheInteriorInItsAttribute) {
  OpenFilled(kA);
  const WindowRecord& w = CurrentWindow();
  const std::string row2 = sim().Row(w.InRow + 1).substr(w.InCol - 1, w.InCols);
  ScrollWindowUp();
  EXPECT_EQ(sim().Row(w.InRow).substr(w.InCol - 1, w.InCols), row2);
  EXPECT_EQ(sim().Row(w.InLastRow).substr(w.InCol - 1, w.InCols), std::string(w.InCols, ' '));
  EXPECT_EQ(sim().Attr(w.InLastRow, w.InCol), kA.attr);
  EXPECT_EQ(sim().Char(w.InLastRow, w.Col), 0xB3);
  // The first line was lost by scrolling up, so scrolling down puts the second back in its row and
  // leaves a blank line above it.
  ScrollWindowDown();
  EXPECT_EQ(sim().Row(w.InRow + 1).substr(w.InCol - 1, w.InCols), row2);
  EXPECT_EQ(sim().Row(w.InRow).substr(w.InCol - 1, w.InCols), std::string(w.InCols, ' '));
  GotoRC(10, 20);
  ClearWindow();
  for (int r = w.InRow; r <= w.InLastRow; ++r)
    EXPECT_EQ(sim().Row(r).substr(w.InCol - 1, w.InCols), std::string(w.InCols, ' '));
  EXPECT_EQ(sim().Char(w.Row, w.Col), 0xDA);
  EXPECT_EQ(sim().CursorRow(), w.InRow);
  EXPECT_EQ(sim().CursorCol(), w.InCol);
}

struct FrameTextCase {
  // Edge 4 is the top row and 5 the bottom one; align 8 is left, 9 right and 11 centred.
  int edge, align;
  std::string text;
  int row, col;          // where the text starts
  std::string shown;     // what of it appears
};

// The text leaves one cell free at each end of the interior width, so it lies in columns 12 to 27
// and 16 letters fit. Centred, TITLE starts at (11 + 28 + 1 - 5) / 2 = 17; RIGHT ends in column 27
// and so starts in 23.
TEST_F(WindowStack, FrameTextIsAlignedAndCutToTheFrame) {
  // Window at row 5, column 10, 6 x 20: interior columns 11..28.
  const std::vector<FrameTextCase> cases = {
      {4, 11, "TITLE", 5, 17, "TITLE"},
      {5, 11, "TITLE", 10, 17, "TITLE"},
      {4, 8, "LEFT", 5, 12, "LEFT"},
      {4, 9, "RIGHT", 5, 23, "RIGHT"},
      {4, 11, "ABCDEFGHIJKLMNOPQRST", 5, 12, "ABCDEFGHIJKLMNOP"},
      {5, 9, "ABCDEFGHIJKLMNOPQRST", 10, 12, "ABCDEFGHIJKLMNOP"},
  };
  for (const FrameTextCase& c : cases) {
    Start();
    OpenWindow(5, 10, 6, 20, 0x1E, 0x1C, 2, 1);
    // A position set beforehand shows that frame text leaves WritePos alone.
    SetWritePos(7, 12);
    const uint16_t pos = Video.WritePos;
    WriteFrameText(c.edge, c.align, 0x4F, c.text);
    SCOPED_TRACE(c.text + " edge " + std::to_string(c.edge) + " align " + std::to_string(c.align));
    EXPECT_EQ(sim().Row(c.row).substr(c.col - 1, c.shown.size()), c.shown);
    EXPECT_EQ(sim().Attr(c.row, c.col), 0x4F);
    EXPECT_NE(sim().Attr(c.row, c.col - 1), 0x4F);
    EXPECT_NE(sim().Attr(c.row, c.col + int(c.shown.size())), 0x4F);
    EXPECT_EQ(Video.WritePos, pos);
  }
}

TEST_F(WindowStack, FrameTextOfAnUnframedWindowGoesOnItsFirstAndLastRows) {
  OpenWindow(5, 10, 6, 20, 0x1E, 0x1C, 0, 1);
  WriteFrameText(4, 8, 0x4F, "top");
  WriteFrameText(5, 8, 0x4F, "end");
  EXPECT_EQ(sim().Row(5).substr(10, 3), "top");
  EXPECT_EQ(sim().Row(10).substr(10, 3), "end");
}

TEST_F(WindowStack, WriteCentredInWindowUsesTheInteriorAndItsAttribute) {
  OpenWindow(5, 10, 6, 20, 0x1E, 0x1C, 2, 1);
  WriteCentredInWindow(2, "mid");
  EXPECT_EQ(sim().Row(7).substr(17, 3), "mid");  // (11 + 28 + 1 - 3) / 2 = 18
  EXPECT_EQ(sim().Attr(7, 18), 0x1E);
}

TEST_F(WindowStack, ActivatingTheLowerOfTwoThenClosingRestoresEverything) {
  const auto base = Cells(sim());
  const auto aOnTop = Composed({kB, kA});
  const auto bOnly = Composed({kB});
  OpenFilled(kA);
  OpenFilled(kB);
  // A was partly under B. Once it is on top, the image saved for B must be what lies beneath B
  // alone, and the one for A must include B, or the closes below would put back wrong cells.
  ActivateWindow(kA.id);
  EXPECT_EQ(Cells(sim()), aOnTop);
  EXPECT_EQ(CurrentWindow().Id, kA.id);
  EXPECT_EQ(FindWindow(kA.id), 2);
  EXPECT_EQ(FindWindow(kB.id), 1);
  CloseWindow();
  EXPECT_EQ(Cells(sim()), bOnly);
  CloseWindow();
  EXPECT_EQ(Cells(sim()), base);
}

TEST_F(WindowStack, ActivatingUnderTwoOverlappingWindowsKeepsEveryImage) {
  struct Case {
    Win pick;
    std::vector<Win> after;  // the stack order once it is on top
  };
  const std::vector<Case> cases = {{kA, {kB, kC, kA}}, {kB, {kA, kC, kB}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("activate " + std::to_string(c.pick.id));
    std::vector<std::vector<uint8_t>> expected;  // after each close
    // Takes the first n windows of the final order, longest first, which is the sequence of
    // screens that closing from the top must show.
    for (size_t n = c.after.size(); n > 0; --n)
      expected.push_back(Composed(std::vector<Win>(c.after.begin(), c.after.begin() + n)));
    const auto base = Cells(sim());
    OpenFilled(kA);
    OpenFilled(kB);
    OpenFilled(kC);
    ActivateWindow(c.pick.id);
    for (const auto& screen : expected) {
      EXPECT_EQ(Cells(sim()), screen);
      CloseWindow();
    }
    EXPECT_EQ(Cells(sim()), base);
    Start();
  }
}

TEST_F(WindowStack, ActivateLeavesTheTopAndUnknownIdsAlone) {
  OpenFilled(kA);
  OpenFilled(kB);
  const auto before = Cells(sim());
  ActivateWindow(kB.id);
  ActivateWindow(42);
  EXPECT_EQ(Cells(sim()), before);
  EXPECT_EQ(CurrentWindow().Id, kB.id);
  EXPECT_EQ(Windows.Count, 2);
}

TEST_F(WindowStack, HiddenWindowsComeBackInTheOrderShown) {
  const auto base = Cells(sim());
  const auto aOnly = Composed({kA});
  const auto bOnly = Composed({kB});
  const auto aOverB = Composed({kB, kA});
  OpenFilled(kA);
  OpenFilled(kB);
  HideWindow();
  EXPECT_EQ(Cells(sim()), aOnly);
  HideWindow();
  EXPECT_EQ(Cells(sim()), base);
  EXPECT_EQ(Windows.Count, 0);
  // 8 means that nothing is hidden, and hidden windows fill the slots from 7 down: B is in 7, A in
  // 6.
  EXPECT_EQ(Windows.FirstHidden, 6);
  ShowWindow(kB.id);
  EXPECT_EQ(Cells(sim()), bOnly);
  ShowWindow(kA.id);
  EXPECT_EQ(Cells(sim()), aOverB);
  // Shown windows go on top in the order of the calls, so A now lies over B although it was opened
  // first.
  EXPECT_EQ(FindWindow(kA.id), 2);
  EXPECT_EQ(FindWindow(kB.id), 1);
  EXPECT_EQ(Windows.FirstHidden, 8);
  CloseWindow();
  EXPECT_EQ(Cells(sim()), bOnly);
  CloseWindow();
  EXPECT_EQ(Cells(sim()), base);
}

TEST_F(WindowStack, ActivatingAHiddenWindowShowsIt) {
  const auto aOverB = Composed({kB, kA});
  OpenFilled(kB);
  OpenFilled(kA);
  HideWindow();
  ActivateWindow(kA.id);
  EXPECT_EQ(Cells(sim()), aOverB);
  EXPECT_EQ(CurrentWindow().Id, kA.id);
}

TEST_F(WindowStack, HideAndShowOnlyActOnWhatTheyCan) {
  const auto base = Cells(sim());
  HideWindow();  // the base window cannot be hidden
  EXPECT_EQ(Cells(sim()), base);
  EXPECT_EQ(Windows.FirstHidden, 8);
  OpenFilled(kA);
  const auto shown = Cells(sim());
  ShowWindow(kA.id);  // on the stack, not hidden
  ShowWindow(42);
  EXPECT_EQ(Cells(sim()), shown);
  EXPECT_EQ(Windows.Count, 1);
}

TEST_F(WindowStack, AWindowOnTheStackWinsOverAHiddenOneWithTheSameId) {
  OpenFilled(kA);
  HideWindow();
  EXPECT_EQ(FindWindow(kA.id), 7);
  OpenFilled(Win{kB.row, kB.col, kB.rows, kB.cols, kB.attr, kB.border, kB.style, kA.id});
  EXPECT_EQ(FindWindow(kA.id), 1);
  // The stack is preferred to the hidden slots, and 8, one past the last slot, means not found.
  EXPECT_EQ(FindWindow(99), 8);
}

// ---- Errors: the box, then the end of the program ----------------------------

void ExpectErrorBox(const sim::Pc& sim, const std::string& message) {
  // The box has a double frame in rows 11 to 15 and columns 20 to 61. F0 on the frame is 70 with
  // the blink bit.
  EXPECT_EQ(sim.Char(11, 20), 0xC9);
  EXPECT_EQ(sim.Char(11, 61), 0xBB);
  EXPECT_EQ(sim.Char(15, 20), 0xC8);
  EXPECT_EQ(sim.Attr(11, 20), 0xF0);
  EXPECT_EQ(sim.Attr(13, 21), 0x70);
  // Centred between columns 21 and 60: the 17 characters of "Too many Windows!" start at (82 - 17)
  // / 2 = 32.
  const int start = (21 + 60 + 1 - int(message.size())) / 2;
  EXPECT_EQ(sim.Row(12).substr(start - 1, message.size()), message);
  EXPECT_EQ(sim.Row(14).substr(33, 14), "Hit Any Key...");
}

TEST_F(WindowStack, SevenWindowsFitAboveTheBaseAndAnEighthEndsTheProgram) {
  // Queued ahead, because the error box waits for a key. KeysLeft at the end shows that the box
  // has taken it.
  sim().Key('x');
  for (int i = 1; i <= 7; ++i) OpenWindow(i, i, 5, 10, 0x1E, 0x1C, 2, i);
  EXPECT_EQ(Windows.Count, 7);
  const auto code = sim().Run([] { OpenWindow(1, 1, 5, 10, 0x1E, 0x1C, 2, 8); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
  ExpectErrorBox(sim(), "Too many Windows!");
  EXPECT_EQ(sim().KeysLeft(), 0u);
}

TEST_F(WindowStack, WithOneWindowHiddenTheLimitIsSix) {
  sim().Key('x');
  for (int i = 1; i <= 6; ++i) OpenWindow(i, i, 5, 10, 0x1E, 0x1C, 2, i);
  HideWindow();
  // Five open and one hidden leave one of the seven slots free; this window takes it and the next
  // finds none.
  OpenWindow(1, 1, 5, 10, 0x1E, 0x1C, 2, 7);
  EXPECT_EQ(Windows.Count, 6);
  const auto code = sim().Run([] { OpenWindow(1, 1, 5, 10, 0x1E, 0x1C, 2, 8); });
  ASSERT_TRUE(code.has_value());
  ExpectErrorBox(sim(), "Too many Windows!");
}

TEST_F(WindowStack, ClosingTheBaseWindowEndsTheProgram) {
  sim().Key('x');
  // With no window opened only the base window is there, and it cannot be closed.
  const auto code = sim().Run([] { CloseWindow(); });
  ASSERT_TRUE(code.has_value());
  ExpectErrorBox(sim(), "No window to remove!");
}

TEST_F(WindowStack, NoMemoryForASaveBufferEndsTheProgram) {
  sim().Key('x');
  // Uses up DOS memory down to the last paragraph: a size is asked for until that fails, then
  // halved, from 64 KB to 16 bytes.
  for (uint16_t size = 0x1000; size > 0; size /= 2)
    while (pc::AllocParagraphs(size)) {}
  const auto code = sim().Run([] { OpenWindow(5, 5, 10, 10, 0x1E, 0x1C, 2, 1); });
  ASSERT_TRUE(code.has_value());
  ExpectErrorBox(sim(), "Not enough Heap space!");
}

int g_exitsSeen = 0;

TEST_F(WindowStack, TheErrorBoxEndsThroughTheProgramsHook) {
  g_exitsSeen = 0;
  // Replaces the null hook set by the fixture, under which a window error ends with code 1.
  SetFatalExit([] {
    ++g_exitsSeen;
    pc::Halt(0);
  });
  sim().Key('x');
  const auto code = sim().Run([] { CloseWindow(); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(g_exitsSeen, 1);
  EXPECT_EQ(GetCursorShape(), Video.InitialCursorShape);
}

TEST_F(WindowStack, SevenHiddenWindowsStillLeaveRoomForTheErrorBox) {
  sim().Key('x');
  for (int i = 1; i <= 7; ++i) OpenWindow(i, i, 5, 10, 0x1E, 0x1C, 2, i);
  for (int i = 1; i <= 7; ++i) HideWindow();
  // The hidden windows now hold all seven slots and none is left for the stack, yet the box still
  // has to appear.
  EXPECT_EQ(Windows.FirstHidden, 1);
  const auto code = sim().Run([] { OpenWindow(1, 1, 5, 10, 0x1E, 0x1C, 2, 8); });
  ASSERT_TRUE(code.has_value());
  ExpectErrorBox(sim(), "Too many Windows!");
}

}  // namespace
