// F5: the command interpreter runs as a child program (played by the test);
// the screen, the cursor and the configured line come back, bytes that
// arrived meanwhile are shown after it, and a failed start is told.
#include <gmock/gmock.h>

#include "platform/pc.h"
#include "terminal_fixture.h"

namespace terminal::testing {
namespace {

using ::testing::ElementsAre;

// What the interpreter does to the PC: it writes over the screen and moves
// the cursor.
void ScribbleLikeAShell() {
  for (uint16_t cell = 0; cell < 80 * 25; ++cell) pc::PokeW(0xB800, uint16_t(cell * 2), 0x4E43);
  pc::Regs r;
  r.ax = 0x0200;    // set the cursor position
  r.dx = 0x1803;    // row 25, column 4
  pc::Intr(0x10, r);
}

struct Snapshot {
  std::string text;
  std::vector<uint8_t> attrs;
  int row, col;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const sim::Pc& pc) {
  Snapshot s{pc.Screen(), {}, pc.CursorRow(), pc.CursorCol()};
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) s.attrs.push_back(pc.Attr(r, c));
  return s;
}

TEST_F(TerminalTest, TheShellReturnsToTheScreenCursorAndConfiguredLineAndShowsWhatCameMeanwhile) {
  BootIntoTerminal();
  Arrive("\x1b[1;32mWelcome\r\nC:\\> ");
  pc().Keys({kF9});  // 7E1 until the shell
  pc().Pause(5000);
  Snapshot before;
  pc().Check([&] { before = Take(pc()); });
  pc().Keys({kF5});
  pc().OnExec([&](const sim::ExecCall&) {
    ScribbleLikeAShell();
    line_->incoming.insert(line_->incoming.end(), {'R', 'I', 'N', 'G'});
    pc().ChildRuns(3000);
    return 0;
  });
  pc().Check([&] {
    EXPECT_EQ(pc().ExecCalls(), (std::vector<sim::ExecCall>{{"C:\\COMMAND.COM", ""}}));
    Snapshot after = Take(pc());
    EXPECT_EQ(after.row, before.row);
    EXPECT_EQ(after.col, before.col + 4);
    ExpectScreen(2, 1, {"C:\\> RING "});
    EXPECT_TRUE(pc().CursorVisible());
    EXPECT_EQ(line_->settings, (pc::LineSettings{1200, 8, 'N', 2})) << "the configured format";
  });
  pc().Type("dir");
  RunUntilWaiting();
  EXPECT_TRUE(TakeSent().ends_with("dir")) << "no key was waited for";
  // The screen as it was, but for the bytes shown after the shell.
  Snapshot end = Take(pc());
  std::string expected = before.text;
  expected.replace(expected.find("C:\\>\n"), 5, "C:\\> RING\n");
  EXPECT_EQ(end.text, expected);
  EXPECT_EQ(end.attrs, before.attrs);  // RING in the window's colour, as the blanks were
}

// Without COMSPEC there is no interpreter to run: DOS's file-not-found.
TEST_F(TerminalTest, AShellThatCannotStartShowsItsCodeAndWaitsForAKey) {
  BootIntoTerminal({}, "");
  pc().OnExec([](const sim::ExecCall& call) { return call.program.empty() ? -1 : 0; });
  Arrive("login: ");
  pc().Keys({kF8});
  pc().Pause(5000);
  Snapshot before;
  pc().Check([&] {
    before = Take(pc());
    TakeEvents();
  });
  pc().Keys({kF5});
  pc().Check([&] {
    EXPECT_TRUE(ScreenShows("Error 2, cannot exec shell...")) << ScreenDump();
    EXPECT_THAT(TakeEvents(), ::testing::IsEmpty()) << "the line is set again after the key";
  });
  pc().Key('k');
  pc().Check([&] {
    EXPECT_EQ(Take(pc()), before);
    EXPECT_THAT(TakeEvents(), ElementsAre("8N2 1200"));
  });
  pc().Type("x");
  RunUntilWaiting();
  EXPECT_EQ(pc().ExecCalls(), (std::vector<sim::ExecCall>{{"", ""}}));
  EXPECT_EQ(TakeSent(), "x") << "the key that ends the message is not sent";
}

}  // namespace
}  // namespace terminal::testing
