// The presenter on a pseudo-terminal: glyphs, colours, cursor, changed cells
// only, and a terminal too small for the screen.
#include <curses.h>
#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "linux_pty.h"
#include "platform/linux/presenter.h"

namespace {

using namespace pc::host;

class LinuxPresenter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    ASSERT_TRUE(pty.ok());
    std::string error;
    presenter = Presenter::Open(pty.out(), pty.in(), "xterm-256color", error);
    ASSERT_TRUE(presenter) << error;
    cells.assign(80 * 25 * 2, 0);
    for (size_t i = 0; i < cells.size(); i += 2) { cells[i] = ' '; cells[i + 1] = 0x07; }
    frame.cells = cells.data();
  }
  void Put(int row, int col, std::string_view text, uint8_t attr) {
    for (char c : text) {
      cells[(row * 80 + col) * 2] = uint8_t(c);
      cells[(row * 80 + col) * 2 + 1] = attr;
      ++col;
    }
  }
  // A window frame of double lines with a title between the pointers.
  void DrawBox() {
    Put(2, 10, "\xC9\xCD\xCD\x10Title\x11\xCD\xCD\xBB", 0x1E);
    Put(3, 10, "\xBA\xB0\xB1\xB2\xDB        \xBA", 0x1E);
    Put(4, 10, "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC", 0x1E);
  }
  // ncurses takes a new size when it sees SIGWINCH.
  void ResizeTo(int cols, int rows) {
    pty.Resize(cols, rows);
    std::raise(SIGWINCH);
    KeyEvent e = presenter->ReadEvent();
    EXPECT_EQ(e.kind, KeyEvent::Code);
    EXPECT_EQ(e.value, uint32_t(KEY_RESIZE));
    presenter->NoteResize();
  }

  Pty pty{100, 30};
  std::unique_ptr<Presenter> presenter;
  std::vector<uint8_t> cells;
  Frame frame;
};

TEST_F(LinuxPresenter, DrawsCp437GlyphsInPcColours) {
  DrawBox();
  EXPECT_EQ(presenter->Draw(frame), 80 * 25);
  const std::string out = pty.Output();
  EXPECT_NE(out.find("╔══►Title◄══╗"), std::string::npos);
  EXPECT_NE(out.find("║░▒▓█"), std::string::npos);
  EXPECT_NE(out.find("╚════════════╝"), std::string::npos);
  // Yellow (PC 14) on blue (PC 1): terminal colours 11 and 4.
  EXPECT_NE(out.find("\x1b[93m"), std::string::npos);
  EXPECT_NE(out.find("\x1b[44m"), std::string::npos);
}

TEST_F(LinuxPresenter, RepaintsOnlyChangedCells) {
  presenter->Draw(frame);
  pty.Output();
  EXPECT_EQ(presenter->Draw(frame), 0);
  EXPECT_EQ(pty.Output(), "");
  Put(10, 40, "\xDA\xC4\xBF", 0x70);
  EXPECT_EQ(presenter->Draw(frame), 3);
  const std::string out = pty.Output();
  EXPECT_NE(out.find("┌─┐"), std::string::npos);
  EXPECT_LT(out.size(), 80u);
}

// Rows moved up (text scrolling in terminal mode) are scrolled on the
// terminal: only the rows that came in are drawn.
TEST_F(LinuxPresenter, ScrolledRowsMoveOnTheTerminal) {
  for (int row = 0; row < 25; ++row) Put(row, 0, "Row " + std::to_string(row) + " \xDB\xB1", uint8_t(0x10 + row % 7));
  presenter->Draw(frame);
  pty.Output();
  std::memmove(cells.data(), cells.data() + 2 * 160, 23 * 160);  // up two rows
  for (int row = 23; row < 25; ++row) {
    Put(row, 0, std::string(80, ' '), 0x07);
    Put(row, 0, "New " + std::to_string(row), 0x1E);
  }
  EXPECT_EQ(presenter->Draw(frame), 2 * 80);
  const std::string out = pty.Output();
  EXPECT_NE(out.find("\x1b[1;25r"), std::string::npos);  // the screen's rows as the scroll region
  EXPECT_NE(out.find("New 23"), std::string::npos);
  EXPECT_NE(out.find("New 24"), std::string::npos);
  EXPECT_EQ(out.find("Row "), std::string::npos);  // nothing that moved is drawn again
}

// A change of colour alone sends that colour, not the whole rendition.
TEST_F(LinuxPresenter, RenditionChangesOnlyWhatDiffers) {
  presenter->Draw(frame);
  pty.Output();
  Put(5, 0, "ab", 0x1E);  // yellow on blue
  Put(5, 2, "c", 0x1C);   // light red on blue
  presenter->Draw(frame);
  const std::string out = pty.Output();
  EXPECT_NE(out.find("ab\x1b[91mc"), std::string::npos) << out;
}

TEST_F(LinuxPresenter, CursorFollowsTheBiosShape) {
  presenter->Draw(frame);
  pty.Output();
  frame.cursorShape = 0x2000;
  presenter->Draw(frame);
  EXPECT_NE(pty.Output().find("\x1b[?25l"), std::string::npos);  // hidden
  frame.cursorShape = 0x0607;
  frame.cursorRow = 5;
  frame.cursorCol = 9;
  presenter->Draw(frame);
  const std::string out = pty.Output();
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);  // shown again
  EXPECT_NE(out.find("\x1b[6;10H"), std::string::npos);  // at row 6, column 10
}

// The request says the size the terminal has, the one needed and how to
// leave; a new size that is still too small is told again.
TEST_F(LinuxPresenter, TooSmallATerminalAsksToBeEnlargedUntilItIs) {
  presenter->Draw(frame);
  pty.Output();
  EXPECT_FALSE(presenter->TooSmall());
  ResizeTo(70, 20);
  DrawBox();
  EXPECT_EQ(presenter->Draw(frame), 0);
  std::string small = pty.Output();
  EXPECT_NE(small.find("Please enlarge the terminal to 80 x 25 or more."), std::string::npos) << small;
  EXPECT_NE(small.find("It is 70 x 20 now."), std::string::npos) << small;
  EXPECT_NE(small.find("Press q, Esc or Ctrl-C to leave the program."), std::string::npos) << small;
  EXPECT_EQ(small.find("╔"), std::string::npos);
  EXPECT_TRUE(presenter->TooSmall());
  EXPECT_EQ(presenter->TooSmallReason(), "terminal too small (70x20; 80x25 needed)");

  ResizeTo(80, 24);
  EXPECT_EQ(presenter->Draw(frame), 0);
  EXPECT_NE(pty.Output().find("It is 80 x 24 now."), std::string::npos);
  EXPECT_EQ(presenter->TooSmallReason(), "terminal too small (80x24; 80x25 needed)");

  ResizeTo(80, 25);
  EXPECT_FALSE(presenter->TooSmall());
  EXPECT_EQ(presenter->Draw(frame), 80 * 25);
  EXPECT_NE(pty.Output().find("╔══►Title◄══╗"), std::string::npos);
}

TEST_F(LinuxPresenter, MonochromeUsesVideoAttributesNotColours) {
  frame.mono = true;
  Put(0, 0, "Menu", 0x70);
  presenter->Draw(frame);
  const std::string out = pty.Output();
  EXPECT_NE(out.find("\x1b[0;7m"), std::string::npos);  // reverse video
  EXPECT_NE(out.find("Menu"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[44m"), std::string::npos);
}

TEST_F(LinuxPresenter, CloseGivesTheTerminalBack) {
  frame.cursorShape = 0x2000;
  presenter->Draw(frame);
  pty.Output();
  presenter->Close();
  const std::string out = pty.Output();
  EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);  // alternate screen left
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);    // cursor visible
  EXPECT_NE(presenter->RestoreSequence().find("\x1b[?1049l"), std::string::npos);
}

}  // namespace
