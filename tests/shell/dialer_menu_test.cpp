// The main menu's three dialers: which browser each opens and what comes
// back to the menu.
#include <gtest/gtest.h>

#include "directory/dirlist.h"
#include "serial/keys.h"
#include "support/zolt206_harness.h"

namespace {

// Drives the main menu's dialers on the simulated PC. A test first queues keys, pauses and checks;
// that script plays only once RunUntilWaiting starts the program, so a file written after Boot is
// already there at start-up. LookFor puts its check between keys, while the dialer is still open,
// and the assertions after the run see the last screen and the files left behind.
constexpr uint16_t kEsc = serial::kKeyEsc, kEnter = serial::kKeyEnter;

std::string DirectoryFile(std::initializer_list<std::pair<const char*, const char*>> entries) {
  const directory::Record h = directory::EncodeHeader(directory::MakeHeader(directory::kSortByNumber));
  std::string bytes(h.begin(), h.end());
  for (auto [number, name] : entries) {
    directory::DirEntry e = directory::NewDirEntry("8N1");
    e.Number = number;
    e.Name = name;
    const directory::Record r = directory::EncodeEntry(e);
    bytes.append(r.begin(), r.end());
  }
  return bytes;
}

class DialerMenu : public test_support::Zolt206Test {
 protected:
  bool MenuShown() { return ScreenShows("\x10ZOLT206 Main Menu\x11"); }
  void LookFor(const char* text) {
    pc().Pause(3000);
    pc().Check([this, text] { EXPECT_TRUE(ScreenShows(text)) << text << "\n" << ScreenDump(); });
  }
};

TEST_F(DialerMenu, CAndDOpenTheirListsAndEscComesBackToTheMenu) {
  Boot();
  pc().Key('c');
  // The title is split after "\x10" because C is a hex digit and would be read as part of the
  // escape.
  LookFor("\x10" "City Dialer\x11");
  pc().Keys({kEsc, 'D'});  // the BBS Dialer step gets no city and returns at once
  LookFor("\x10" "Direct Connect Dialer\x11");
  pc().Key(kEsc);
  RunUntilWaiting();
  EXPECT_TRUE(MenuShown()) << ScreenDump();
  EXPECT_TRUE(pc().Exists("CITY.LIS"));
  EXPECT_TRUE(pc().Exists("DC.LIS"));
}

TEST_F(DialerMenu, BPicksACityAndOpensItsBbsDialer) {
  Boot();
  pc().WriteFile("CITY.LIS", DirectoryFile({{"CAPAL", "Palo Alto"}, {"NYNYO", "New York"}}));
  pc().Key('B');
  LookFor("Use arrow keys to highlight your choice");
  // The bar starts on CAPAL, so one Down reaches NYNYO, whose code then names the file
  // NYNYO-1.206.
  pc().Keys({serial::kKeyDown, kEnter});
  LookFor("\x10" "BBS Dialer, City Code: NYNYO  #1\x11");
  pc().Key(kEsc);
  RunUntilWaiting();
  EXPECT_TRUE(MenuShown()) << ScreenDump();
  EXPECT_TRUE(pc().Exists("NYNYO-1.206"));
}

}  // namespace
