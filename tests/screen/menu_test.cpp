/*
 * Runs the main menu, and one made up here, on a simulated PC and checks the drawn cells, the item
 * chosen and the beeps. Keys are queued before RunMenu is called. It returns the chosen item's hot
 * key or, when the keys run out first, ends in sim::Stalled with the menu still on the screen,
 * which is how its drawing can be examined. shell::Monochrome is global and picks the colours, so
 * it is set before the menu runs and put back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/sim/sim.h"
#include "screen/menu.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "screen_fixture.h"
#include "serial/keys.h"
#include "shell/flags.h"
#include "shell/main_menu.h"

namespace {

using namespace screen;
using screen_test::Cells;
using screen_test::WindowTest;

class Menu : public WindowTest {
 protected:
  void SetUp() override {
    shell::Monochrome = false;
    sim::Options o;
    o.stallLimitMicros = 1'000'000;  // a menu left waiting stops the test
    Start(o);
  }
  void TearDown() override { shell::Monochrome = false; }

  // Runs the main menu until the keys run out, leaving it on the screen.
  void RunUntilStalled() { EXPECT_THROW(RunMenu(shell::kMainMenu), sim::Stalled); }
};

// The place follows from the size: (25 - 9) / 2 = 8 and (80 - 31) / 2 = 24, cut to whole numbers.
// The nine rows are seven items and the frame; the 31 columns are 27 of item text, a blank on each
// side and the frame.
TEST_F(Menu, MainMenuOpensAtRow8Column24In9By31) {
  RunUntilStalled();
  const WindowRecord& w = CurrentWindow();
  EXPECT_EQ(w.Row, 8);
  EXPECT_EQ(w.Col, 24);
  EXPECT_EQ(w.Rows, 9);
  EXPECT_EQ(w.Cols, 31);
  EXPECT_EQ(w.Id, 6);
  EXPECT_EQ(sim().Char(8, 24), 0xDA);
  EXPECT_EQ(sim().Char(16, 54), 0xD9);
  EXPECT_EQ(sim().Attr(8, 24), 9);
  // Title centred between the interior columns 25 and 53.
  EXPECT_EQ(sim().Row(8).substr(29, 19), "\x10ZOLT206 Main Menu\x11");
  EXPECT_EQ(sim().Attr(8, 30), 15);
  EXPECT_EQ(sim().Char(8, 29), 0xC4);
  EXPECT_EQ(sim().Char(8, 49), 0xC4);
  EXPECT_EQ(sim().Row(9).substr(25, 27), "   City Dialer             ");
  EXPECT_EQ(sim().Row(14).substr(25, 27), "  cOlor Configuration      ");
  EXPECT_EQ(sim().Row(15).substr(25, 27), "   Exit                    ");
  EXPECT_EQ(sim().Attr(9, 26), 0x1F);
  EXPECT_EQ(sim().Attr(10, 26), 12);
  EXPECT_EQ(sim().Attr(15, 52), 12);
  EXPECT_FALSE(sim().CursorVisible());
}

TEST_F(Menu, MovingTheBarRedrawsTheItemItLeaves) {
  sim().Key(serial::kKeyDown);
  RunUntilStalled();
  EXPECT_EQ(sim().Attr(9, 26), 12);
  EXPECT_EQ(sim().Attr(10, 26), 0x1F);
}

TEST_F(Menu, MonochromeUsesAttribute3AndAnInverseBar) {
  shell::Monochrome = true;
  RunUntilStalled();
  EXPECT_EQ(sim().Attr(8, 24), 3);
  EXPECT_EQ(sim().Attr(8, 30), 3);
  EXPECT_EQ(sim().Attr(9, 26), 0x70);
  EXPECT_EQ(sim().Attr(10, 26), 3);
  EXPECT_EQ(sim().Attr(12, 30), 3);
}

struct KeyCase {
  std::vector<uint16_t> keys;
  char chosen;
  size_t beeps;
};

TEST_F(Menu, KeysChooseWrapAndBeep) {
  using namespace serial;
  const std::vector<KeyCase> cases = {
      {{kKeyEnter}, 'C', 0},
      {{kKeyDown, kKeyDown, kKeyEnter}, 'D', 0},
      {{kKeyUp, kKeyEnter}, 'E', 0},               // from the first item to the last
      {{kKeyUp, kKeyDown, kKeyEnter}, 'C', 0},     // and from the last to the first
      {{'o'}, 'O', 0},                             // a hot key chooses at once
      {{kKeyDown, 'U'}, 'U', 0},
      {{kKeyEsc, kKeyHome, kKeyEnd, kKeyF1, 'x', kKeyEnter}, 'C', 5},
      {{kKeyLeft, kKeyDown, kKeyPgDn, kKeyEnter}, 'B', 2},
  };
  for (const KeyCase& c : cases) {
    // A new machine per case, so keys and windows of the last one cannot carry over. It has the
    // default stall limit, not the one from SetUp.
    Start();
    const auto before = Cells(sim());
    for (uint16_t k : c.keys) sim().Key(k);
    sim().ClearTones();
    EXPECT_EQ(RunMenu(shell::kMainMenu), c.chosen);
    EXPECT_EQ(sim().KeysLeft(), 0u);
    ASSERT_EQ(sim().Tones().size(), c.beeps) << c.chosen;
    for (const sim::Tone& t : sim().Tones()) {
      EXPECT_EQ(t.hz, 220);
      EXPECT_EQ(t.durationMicros, 200'000u);
    }
    EXPECT_EQ(Cells(sim()), before);  // the menu is closed
    EXPECT_TRUE(sim().CursorVisible());
    EXPECT_EQ(Windows.Count, 0);
  }
}

TEST_F(Menu, PlacementAssumesA25By80ScreenWhateverTheRows) {
  // Assigning alone would build the new machine before the old one is destroyed.
  sim_.reset();
  sim_ = std::make_unique<sim::Pc>();
  // Has to come before InitVideo, which takes the row count from this byte: 49 + 1 = 50.
  pc::PokeB(0x40, 0x84, 49);
  InitVideo();
  InitWindows(0x07, false);
  ASSERT_EQ(Video.Rows, 50);
  MenuRecord m;
  m.ItemCount = 3;
  m.ItemWidth = 20;
  m.HotKeys = "ABC           ";
  m.Items[0] = std::string(20, 'a');
  m.Items[1] = std::string(20, 'b');
  m.Items[2] = std::string(20, 'c');
  m.Title = "T";
  m.ItemAttr = 0x70;
  m.BorderAttr = 0x70;
  m.TitleAttr = 0x7F;
  m.HighlightBack = 12;  // the blink bit is cleared
  m.HighlightFore = 14;
  sim().Key(serial::kKeyDown);
  EXPECT_THROW(RunMenu(m), sim::Stalled);
  // Three items and the frame are 5 rows, and (25 - 5) / 2 = 10; worked out from 50 rows it would
  // be 22. Width 20 + 4 gives (80 - 24) / 2 = 28.
  EXPECT_EQ(CurrentWindow().Row, 10);
  EXPECT_EQ(CurrentWindow().Col, 28);
  EXPECT_EQ(sim().Row(12).substr(29, 20), std::string(20, 'b'));
  // 12 without the blink bit is 4, so the bar is 4 x 16 + 14 = 4E.
  EXPECT_EQ(sim().Attr(12, 30), 0x4E);
  EXPECT_EQ(sim().Row(10).substr(37, 3), "\x10T\x11");
}

}  // namespace
