// Terminal mode on the simulated PC: what arrives is shown, what is typed is
// sent, the function keys reach the line services, and F10 leaves with the
// line as it was.
#include <gmock/gmock.h>

#include "terminal_fixture.h"

namespace terminal::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint8_t kInterior = 0x0B;  // the default Interior colour

bool MenuShown(const test_support::Zolt206Harness& h) { return h.ScreenShows("\x10ZOLT206 Main Menu\x11"); }

TEST_F(TerminalTest, OpensOverTheWholeScreenWithTheCursorShownAndLeavesOnF10Only) {
  BootIntoTerminal();
  pc().Check([&] {
    EXPECT_FALSE(MenuShown(*this));
    ExpectAttrs(1, 1, {std::string(80, 'i')}, {{'i', kInterior}});
    ExpectAttrs(25, 1, {std::string(80, 'i')}, {{'i', kInterior}});
    EXPECT_TRUE(pc().CursorVisible());
    EXPECT_EQ(pc().CursorRow(), 1);
    EXPECT_EQ(pc().CursorCol(), 1);
  });
  pc().Type("atdt 555\r");
  pc().Keys({serial::kKeyEsc, serial::kKeyBackspace});
  pc().Check([&] { EXPECT_FALSE(MenuShown(*this)) << "Esc does not leave"; });
  pc().Keys({kF10});
  RunUntilWaiting();
  EXPECT_TRUE(MenuShown(*this)) << ScreenDump();
  EXPECT_EQ(TakeSent(), "atdt 555\r\x1b\x08");
  EXPECT_FALSE(pc().CursorVisible());
  EXPECT_TRUE(line_->dtr) << "the line stays up";
  EXPECT_FALSE(line_->released);
}

TEST_F(TerminalTest, ShowsEveryByteButNulWithAllEightBits) {
  BootIntoTerminal();
  Arrive(std::string("Hel\0lo", 6) + "\r\n\xDB\xB1\xC9\xCD\xBB \x80\xFE");
  RunUntilWaiting();
  ExpectScreen(1, 1, {"Hello ", "█▒╔═╗ Ç■ "});
  EXPECT_EQ(pc().CursorRow(), 2);
  EXPECT_EQ(pc().CursorCol(), 9);
}

// Colours, erases and cursor moves from the far end change the cells of the
// terminal window only: the menu comes back in its own colours over the
// screen it had before.
TEST_F(TerminalTest, RemoteAnsiChangesOnlyTheTerminalWindow) {
  BootWithLine();
  std::string menuScreen;
  pc().Check([&] { menuScreen = pc().Screen(); });
  pc().Key('T');
  Arrive("\x1b[2J\x1b[1;31;44mRED\x1b[0m\x1b[10;20HX\x1b[25;80H");
  pc().Check([&] {
    ExpectScreen(1, 1, {"RED "});
    ExpectAttrs(1, 1, {"rrr"}, {{'r', 0x1C}});
    ExpectScreen(10, 19, {" X "});
    EXPECT_EQ(pc().CursorRow(), 25);
    EXPECT_EQ(pc().CursorCol(), 80);
  });
  pc().Keys({kF10});
  RunUntilWaiting();
  EXPECT_EQ(pc().Screen(), menuScreen);
  ExpectAttrs(9, 26, {"bbbbbbbbbbbbbbb"}, {{'b', 0x1F}});
  ExpectAttrs(2, 1, {"kkkkkkkkkk"}, {{'k', 0x00}});
}

TEST_F(TerminalTest, HelpScreenShowsEveryKeyAndAnyKeyReturnsToTheScreenAsItWas) {
  BootIntoTerminal();
  Arrive("\x1b[1;33mconnected\r\nline two");
  std::string before;
  std::vector<uint8_t> attrsBefore;
  pc().Check([&] {
    before = pc().Screen();
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) attrsBefore.push_back(pc().Attr(r, c));
  });
  pc().Keys({kF1});
  pc().Check([&] {
    ExpectScreen(1, 30, {"►Terminal Help Screen◄"});
    ExpectScreen(2, 4, {
        "[F1 ] -> Displays this screen",
        "",
        "[F2 ] -> Dial your local Telenet number (1200 or 2400 baud)",
        "",
        "[F3 ] -> Disconnect from the currently connected city",
        "",
        "[F4 ] -> Drop the DTR, resulting in hanging up the phone",
        "",
        "[F5 ] -> Shell to DOS (if enough memory)",
        "",
        "[F6 ] -> Send a BREAK signal over the modem",
        "",
        "[F7 ] -> Set modem settings to 8 data,   No parity, 2 stop (8N2)",
        "",
        "[F8 ] -> Set modem settings to 8 data,   No parity, 1 stop (8N1)",
        "",
        "[F9 ] -> Set modem settings to 7 data, Even parity, 1 stop (7E1)",
        "",
        "[F10] -> Exit the Terminal, returning back to main menu",
        "",
        "",
    });
    ExpectScreen(23, 17, {"---> Hit any key to return to terminal <---"});
    const test_support::AttrLegend colours{{'b', 0x03}, {'k', 0x0E}, {'a', 0x0C}, {'t', 0x0E}};
    ExpectAttrs(2, 4, {"bkkbb.aa.ttttt"}, colours);
    ExpectAttrs(20, 4, {"bkkkb.aa.ttttt"}, colours);
    ExpectAttrs(23, 17, {"bbbb.hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh.bbbb"}, {{'b', 0x03}, {'h', 0x84}});
    ExpectAttrs(1, 30, {"nnnnnnnnnnnnnnnnnnnnnn"}, {{'n', 0x0B}});
  });
  pc().Key('q');
  RunUntilWaiting();
  EXPECT_EQ(pc().Screen(), before);
  std::vector<uint8_t> attrsAfter;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) attrsAfter.push_back(pc().Attr(r, c));
  EXPECT_EQ(attrsAfter, attrsBefore);
  EXPECT_EQ(pc().CursorRow(), 2);
  EXPECT_EQ(pc().CursorCol(), 9);
  EXPECT_TRUE(pc().CursorVisible());
  EXPECT_EQ(TakeSent(), "") << "the key that closes the help screen is not sent";
}

// The function keys that act on the line at once: what goes out, and the
// modem-line changes, in order; terminal mode goes on after each.
TEST_F(TerminalTest, FunctionKeysActOnTheLineAndTerminalModeGoesOn) {
  struct Case {
    const char* what;
    uint16_t key;
    std::string reply;  // what the far end answers
    std::string sent;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"F3 leaves the city at Telenet's command level", kF3, "\r\nnot connected\r\n@", "I\r@\r@\rD\r", {}},
      {"F4 drops DTR and opens the port again", kF4, "", "", {"DTR 0", "DTR 1"}},
      {"F6 sends a BREAK", kF6, "", "", {"BREAK 1", "BREAK 0"}},
      {"another extended key does nothing", serial::kKeyPgUp, "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BootIntoTerminal();
    pc().Check([&] { TakeSent(), TakeEvents(); });
    pc().Key(c.key);
    if (!c.reply.empty()) Arrive(c.reply);
    pc().Pause(3000);  // the BREAK's 2 seconds, Telenet's answer
    pc().Check([&] {
      EXPECT_EQ(TakeSent(), c.sent);
      EXPECT_EQ(TakeEvents(), c.events);
      EXPECT_FALSE(MenuShown(*this));
      EXPECT_TRUE(pc().CursorVisible());
    });
    pc().Type("ok");
    RunUntilWaiting();
    EXPECT_EQ(TakeSent(), "ok");
  }
}

// F2 runs the local Telenet dial: its speed question, the modem's dial
// command; Esc while the modem is silent aborts and hangs up, and terminal
// mode goes on.
TEST_F(TerminalTest, F2DialsTheLocalTelenetNumber) {
  BootIntoTerminal();
  pc().Check([&] { TakeSent(), TakeEvents(); });
  pc().Keys({kF2, '1'});
  pc().Check([&] {
    EXPECT_TRUE(ScreenShows("Do you want to dial the (1)200 baud or (2)400 baud # ->")) << ScreenDump();
    EXPECT_TRUE(ScreenShows("Dialing your local Telenet number...555-1212")) << ScreenDump();
    EXPECT_EQ(TakeSent(), "ATDT555-1212\r");
  });
  pc().Key(serial::kKeyEsc);
  pc().Pause(4000);  // "Aborting......", three seconds, then the hang-up
  pc().Check([&] {
    EXPECT_TRUE(ScreenShows("Aborting......")) << ScreenDump();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"DTR 0", "DTR 1"}));
    EXPECT_FALSE(MenuShown(*this));
  });
  pc().Type("ok");
  RunUntilWaiting();
  EXPECT_EQ(TakeSent(), "ok");
}

// F8, F9 and F7 each set their format with its message; it holds until the
// next change.
TEST_F(TerminalTest, F7F8AndF9SwitchTheLineFormatWithTheirMessage) {
  BootIntoTerminal();
  pc().Check([&] { TakeEvents(); });
  for (const auto& [key, format] : {std::pair{kF8, "8N1"}, {kF9, "7E1"}, {kF7, "8N2"}}) {
    pc().Key(key);
    pc().Check([this, shown = std::string(format)] {
      EXPECT_TRUE(ScreenShows(" Current protocol is --> " + shown)) << ScreenDump();
      EXPECT_THAT(TakeEvents(), ElementsAre(shown + " 1200"));
    });
    pc().Pause(5000);  // the message goes by itself after 4 seconds
  }
  pc().Type("x");
  RunUntilWaiting();
  EXPECT_FALSE(ScreenShows("Current protocol")) << ScreenDump();
  EXPECT_THAT(TakeEvents(), IsEmpty());
  EXPECT_EQ(line_->settings, (pc::LineSettings{1200, 8, 'N', 2}));
  EXPECT_EQ(TakeSent(), "x");
}

}  // namespace
}  // namespace terminal::testing
