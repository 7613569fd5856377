// The hand-off files: the script copy with its fall-back, and the last
// city's countdown.
#include <gmock/gmock.h>

#include "dialers/handoff.h"
#include "platform/sim/sim.h"
#include "screen/windows.h"
#include "serial/keys.h"
#include "../support/boot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace dialers {
namespace {

class HandOff : public ::testing::Test {
 protected:
  HandOff() { test_support::StartScreenProgram(); }
  sim::Pc pc_;
};

// Only a script is copied: whatever else a shared directory's entry names
// (a file elsewhere, the configuration with the password, a link out of the
// folder, a pipe, a device, a folder, a file no script is as large as) gives
// "generic.scr", as a missing script does.
TEST_F(HandOff, OnlyAScriptOfThisFolderIsCopiedElseTheGenericOne) {
  namespace fs = std::filesystem;
  pc_.WriteFile("generic.scr", "generic");
  pc_.WriteFile("ZOLT206.CFG", "secret");
  pc_.WriteFile("zolt206.clr", "colours");
  const fs::path outside = fs::path(pc_.Dir()).parent_path() / "zolt-outside-secret";
  std::ofstream(outside) << "outside";
  fs::create_symlink(outside, pc_.Path("LINK.SCR"));
  fs::create_symlink("/dev/zero", pc_.Path("ZERO.SCR"));
  ASSERT_EQ(::mkfifo(pc_.Path("PIPE.SCR").c_str(), 0600), 0);
  const int writer = ::open(pc_.Path("PIPE.SCR").c_str(), O_RDWR | O_NONBLOCK);  // an open that waits cannot hang
  fs::create_directory(pc_.Path("FOLDER.SCR"));
  pc_.WriteFile("BIG.SCR", std::string((1 << 20) + 1, 'x'));
  for (const char* name : {"..\\ZOLT206.CFG", "C:ZOLT206.CFG", "sub/ZOLT206.CFG", "..", "ZOLT206.CFG", "Zolt206.Clr",
                           "LINK.SCR", "ZERO.SCR", "PIPE.SCR", "FOLDER.SCR", "BIG.SCR"}) {
    pc_.WriteFile("chain.scr", "old");
    CopyScript(name, "chain.scr");
    EXPECT_EQ(pc_.ReadFile("chain.scr"), "generic") << name;
  }
  ::close(writer);
  fs::remove(outside);
}

// A link to a script of the same folder is a script; the copy has the
// script's permission bits, so that one only its owner may read stays so.
TEST_F(HandOff, AScriptIsCopiedWithItsPermissionBits) {
  namespace fs = std::filesystem;
  pc_.WriteFile("generic.scr", "generic");
  pc_.WriteFile("QUIET.ASP", std::string(1 << 20, 'q'));  // as large as a script may be
  fs::permissions(pc_.Path("QUIET.ASP"), fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("QUIET.ASP", pc_.Path("HERE.SCR"));
  for (const char* name : {"quiet.asp", "HERE.SCR"}) {
    pc_.WriteFile("chain.scr", "old");
    CopyScript(name, "chain.scr");
    EXPECT_EQ(pc_.ReadFile("chain.scr"), std::string(1 << 20, 'q')) << name;
    EXPECT_EQ(fs::status(pc_.Path("chain.scr")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write) << name;
  }
}

TEST_F(HandOff, WithoutAnyScriptTheUserIsToldAndTheOldChainStays) {
  pc_.WriteFile("chain.scr", "old");
  // Queued before the call, this key answers "Hit any key..."; the zero count at the end shows
  // that it was used up.
  pc_.Key('x');
  CopyScript("MISSING.SCR", "chain.scr");
  EXPECT_EQ(pc_.ReadFile("chain.scr"), "old");
  EXPECT_EQ(pc_.Row(1).substr(0, 43), "You do not have a script made for this BBS!");
  EXPECT_EQ(pc_.Row(2).substr(0, 57), "And you do not have GENERIC.SCR in the current directory!");
  EXPECT_EQ(pc_.Row(5).substr(0, 14), "Hit any key...");
  EXPECT_EQ(pc_.KeysLeft(), 0u);
}

TEST_F(HandOff, AChainThatCannotBeCreatedIsLeftWithoutAMessage) {
  pc_.WriteFile("generic.scr", "generic");
  // A folder of that name makes creating the file fail, although the generic script itself can be
  // read.
  ASSERT_EQ(std::system(("mkdir '" + pc_.Path("chain.scr") + "'").c_str()), 0);
  CopyScript("generic.scr", "chain.scr");
  EXPECT_TRUE(std::filesystem::is_directory(pc_.Path("chain.scr")));
  EXPECT_EQ(pc_.Row(1).find("You do not"), std::string::npos);
}

TEST_F(HandOff, TheLastCityComesBackAfterTheCountdown) {
  pc_.WriteFile("LastCity.ice", "CAPAL\r\n");
  // The clock ticks about 18.2 times a second, so 91 ticks are about 4.998 s. The first tick may
  // be partly over, and 90 whole ones are 4.943 s, still above the bound.
  const uint64_t start = pc_.Micros();
  EXPECT_EQ(ReadLastCity(), "CAPAL");
  EXPECT_GE(pc_.Micros() - start, 4'900'000u);  // 91 ticks
  EXPECT_EQ(screen::Windows.Count, 0);
}

TEST_F(HandOff, AKeyDuringTheCountdownGivesNothingAndAKeyBeforeItIsThrownAway) {
  pc_.WriteFile("LastCity.ice", "CAPAL\r\n");
  pc_.Key('a');  // waiting before: discarded
  EXPECT_EQ(ReadLastCity(), "CAPAL");
  // This key is discarded like the one before; the pause then puts 'b' one second into the
  // countdown, where it aborts.
  pc_.Key('a');
  pc_.Pause(1000);
  pc_.Key('b');
  EXPECT_EQ(ReadLastCity(), "");
  EXPECT_EQ(pc_.KeysLeft(), 0u);
}

TEST_F(HandOff, NoLastCityFileGivesNothingWithoutAWindow) {
  EXPECT_EQ(ReadLastCity(), "");
  EXPECT_EQ(pc_.Screen().find("Returning"), std::string::npos);
}

// The window fits the message, and never more than the screen: a line too
// long for it is cut in the window, but given back whole.
TEST_F(HandOff, TheCountdownWindowIsCentredAndNeverWiderThanTheScreen) {
  struct Case {
    std::string line;
    int col, cols;
  };
  const std::string longLine(100, 'L');
  // With CAPAL the message has 33 + 5 + 13 = 51 characters and fits the 55 inside a 57-column
  // frame. With 100 letters it has 146, so only the first 78 show in a full-width window.
  for (const Case& c : {Case{"CAPAL", 11, 57}, Case{longLine, 1, 80}}) {
    pc_.WriteFile("LastCity.ice", c.line + "\r\n");
    const std::string message = "Returning to BBS dialer for city " + c.line + " in 5 seconds";
    pc_.Pause(100);  // into the countdown
    // The check is queued here and runs while ReadLastCity below is counting down, the only time
    // the window is up.
    pc_.Check([&] {
      EXPECT_EQ(pc_.Char(11, c.col), 0xDB) << c.cols;  // the frame's sides
      EXPECT_EQ(pc_.Char(11, c.col + c.cols - 1), 0xDB) << c.cols;
      const size_t shown = std::min<size_t>(message.size(), c.cols - 2);
      EXPECT_EQ(pc_.Row(11).substr(c.col, shown), message.substr(0, shown));
      EXPECT_NE(pc_.Row(12).find("Press Any Key to Abort"), std::string::npos);
      EXPECT_EQ(pc_.Attr(11, c.col + 1), 14);
    });
    EXPECT_EQ(ReadLastCity(), c.line);
  }
}

}  // namespace
}  // namespace dialers
