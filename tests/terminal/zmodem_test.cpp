// ZMODEM downloads in terminal mode: the far end's ZRQINIT header found in
// what arrives (and held back, not shown), the line handed to the system's
// receiver (played here by the simulated PC), its words in a window of its
// own, Esc cancelling with ZMODEM's cancel sequence, the screen as it was
// afterwards; without a receiver the header shown as text and a notice.
#include <gmock/gmock.h>

#include <algorithm>

#include "terminal/zmodem.h"
#include "terminal_fixture.h"

namespace terminal::testing {
namespace {

const std::string kZrqinit = "rz\r**\x18" "B00000000000000\r\x8a\x11";
const std::string kCancel = "\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b";

TEST(ZmodemOffer, FindsTheHeaderAndShowsAllElse) {
  const struct {
    std::string arrives, shown;
    size_t offeredAt;  // index of the byte that completes the header; npos: none
  } cases[] = {
      {"plain text", "plain text", std::string::npos},
      {"rz\r**\x18" "B00", "rz\r", 8},
      {"***\x18" "B00", "*", 6},                                  // one star too many
      {"**\x18" "B01", "**\x18" "B01", std::string::npos},       // another frame (ZRINIT)
      {"**\x18" "A00", "**\x18" "A00", std::string::npos},       // a binary header
      {"a*b**c", "a*b**c", std::string::npos},
      {"**\x18" "B0**\x18" "B00!", "**\x18" "B0", 10},
  };
  for (const auto& c : cases) {
    ZmodemOffer offer;
    std::string shown;
    size_t offeredAt = std::string::npos;
    for (size_t i = 0; i < c.arrives.size(); ++i) {
      bool offered = false;
      shown += offer.Take(uint8_t(c.arrives[i]), offered);
      if (offered) offeredAt = i;
      if (offered) break;
    }
    EXPECT_EQ(shown, c.shown) << c.arrives;
    EXPECT_EQ(offeredAt, c.offeredAt) << c.arrives;
  }
  ZmodemOffer held;
  bool offered = false;
  EXPECT_EQ(held.Take('*', offered) + held.Take('*', offered), "");
  EXPECT_TRUE(held.Holding());
  EXPECT_EQ(held.Release(), "**");
  EXPECT_FALSE(held.Holding());
}

class ZmodemTest : public TerminalTest {
 protected:
  void BootWithDownload(std::vector<std::pair<uint64_t, std::string>> words, uint64_t endsAfterMs,
                        int exitCode = 0) {
    BootIntoTerminal();
    download_->words = std::move(words);
    download_->endsAfterMs = endsAfterMs;
    download_->exitCode = exitCode;
    pc().SetDownload(download_);
    pc().SetEnv("ZOLT206_DOWNLOADS", "/home/user/Downloads");
  }
  std::shared_ptr<sim::SimDownload> download_ = std::make_shared<sim::SimDownload>();
};

TEST_F(ZmodemTest, TheReceiverHasTheLineItsWordsShowInAWindowAndTheScreenComesBack) {
  BootWithDownload({{0, "rz waiting to receive."},
                    {100, "\rReceiving: offer.bin\n"},
                    {200, "\rBytes received:   1024/  50000"},
                    {300, "\rBytes received:  50000/  50000   BPS:4800\r\n"},
                    {400, "\r\nTransfer complete\n"}},
                   500);
  Arrive("Welcome\r\n" + kZrqinit);
  pc().Pause(1000);
  pc().Check([&] {
    EXPECT_TRUE(ScreenShows("\x10ZMODEM Download\x11")) << ScreenDump();
    EXPECT_TRUE(ScreenShows("Receiving into /home/user/Downloads"));
    EXPECT_TRUE(ScreenShows("Receiving: offer.bin"));
    EXPECT_TRUE(ScreenShows("Bytes received:  50000/  50000   BPS:4800")) << ScreenDump();
    EXPECT_FALSE(ScreenShows("Bytes received:   1024")) << "progress rewrites its row";
    EXPECT_TRUE(ScreenShows("Transfer complete"));
    EXPECT_TRUE(ScreenShows("Download complete."));
    EXPECT_TRUE(ScreenShows("\x10Press any key\x11"));
  });
  pc().Key(' ');
  Arrive("Done.");
  RunUntilWaiting();
  EXPECT_EQ(download_->starts, 1);
  EXPECT_EQ(download_->com, 1);
  EXPECT_EQ(download_->folder, "/home/user/Downloads");
  for (const char* own : {"ZOLT206.CFG", "ZOLT206.CLR", "LastCity.ice", "chain.scr", "generic.scr", "CITY.LIS",
                          "DC.LIS", "*.206"})
    EXPECT_NE(std::find(download_->ownNames.begin(), download_->ownNames.end(), own), download_->ownNames.end())
        << own << " is never received";
  EXPECT_FALSE(download_->stopped);
  EXPECT_FALSE(ScreenShows("ZMODEM")) << ScreenDump();
  ExpectScreen(1, 1, {"Welcome ", "Done. "});  // no header, no window; "rz" and its CR were shown
  EXPECT_EQ(TakeSent(), "") << "the receiver answered, not the port";
}

// A header that comes in two pieces (a line's batches, a network's
// packets) is still found.
TEST_F(ZmodemTest, AHeaderInTwoPiecesIsFound) {
  BootWithDownload({{0, "Receiving: split.bin\n"}}, 100);
  Arrive("rz\r**");
  pc().Pause(300);
  Arrive(kZrqinit.substr(5));
  pc().Check([&] { EXPECT_TRUE(ScreenShows("Download complete.")) << ScreenDump(); });
  pc().Key(' ');
  RunUntilWaiting();
  EXPECT_EQ(download_->starts, 1);
}

TEST_F(ZmodemTest, EscCancelsWithZmodemsCancelSequence) {
  BootWithDownload({{0, "Receiving: big.bin\n"}}, UINT64_MAX);
  Arrive(kZrqinit);
  pc().Check([&] { EXPECT_TRUE(ScreenShows("Receiving: big.bin")) << ScreenDump(); });
  pc().Key('x');  // other keys do nothing
  pc().Pause(200);
  pc().Key(serial::kKeyEsc);
  pc().Check([&] {
    EXPECT_TRUE(download_->stopped);
    EXPECT_TRUE(ScreenShows("Download cancelled.")) << ScreenDump();
  });
  pc().Key(' ');
  RunUntilWaiting();
  EXPECT_EQ(TakeSent(), kCancel);
  EXPECT_FALSE(ScreenShows("ZMODEM"));
}

// The result's wait tells the machine its end: it sleeps a handful of
// times in its 10 s, not at every one of their 182 ticks, then the window
// closes.
TEST_F(ZmodemTest, TheResultsWaitSleepsUntilItsEnd) {
  stallLimitMicros_ = 20'000'000;
  BootWithDownload({{0, "Receiving: quiet.bin\n"}}, 100);
  Arrive(kZrqinit);
  uint64_t sleeps = 0, micros = 0;
  pc().Check([&] {
    EXPECT_TRUE(ScreenShows("\x10Press any key\x11")) << ScreenDump();
    pc().SetPollWaitMicros(UINT64_MAX);  // no poll wakes it, as on Linux
    sleeps = pc().Sleeps();
    micros = pc().Micros();
  });
  RunUntilWaiting();
  EXPECT_FALSE(ScreenShows("ZMODEM")) << ScreenDump();
  EXPECT_GE(pc().Micros() - micros, 9'900'000u);
  EXPECT_LE(pc().Sleeps() - sleeps, 20u);
}

TEST_F(ZmodemTest, AFailedDownloadSaysSo) {
  BootWithDownload({{0, "rz: Security Violation\n"}}, 100, 127);
  Arrive(kZrqinit);
  pc().Check([&] {
    EXPECT_TRUE(ScreenShows("rz: Security Violation"));
    EXPECT_TRUE(ScreenShows("Download failed (rz ended with status 127).")) << ScreenDump();
  });
  pc().Key(' ');
  RunUntilWaiting();
}

// Without a receiver the header is text as any other, and a notice says how
// to install one, once a session.
TEST_F(ZmodemTest, WithoutAReceiverTheHeaderIsShownAndANoticeSaysHowToInstallOne) {
  BootIntoTerminal();
  Arrive(kZrqinit);
  pc().Check([&] { EXPECT_TRUE(ScreenShows("ZMODEM download: rz is not installed (apt-get install lrzsz)")) << ScreenDump(); });
  pc().Key(' ');
  // "rz", its CR, the header with its ZDLE (a control the terminal does not
  // show) and its LF with the top bit set (a CP437 letter).
  pc().Check([&] { ExpectScreen(1, 1, {"\x8a*B00000000000000 "}); });
  Arrive("\r\nmore\r\n" + kZrqinit + "\r\nafter");
  RunUntilWaiting();
  EXPECT_FALSE(ScreenShows("not installed")) << "told once";
  ExpectScreen(2, 1, {"more ", "\x8a*B00000000000000 ", "after "});
}

// Stars that could begin a header are shown once the line pauses.
TEST_F(ZmodemTest, StarsHeldBackAreShownWhenTheLinePauses) {
  BootIntoTerminal();
  Arrive("Rate us **");
  RunUntilWaiting();
  ExpectScreen(1, 1, {"Rate us ** "});
}

// Stars show at once (a password's echo, a prompt ending in "*"); when
// they turn out to begin the header they are taken back, the cells and the
// cursor as before them. One in the window's last column (it would wrap)
// waits for the line's pause.
TEST_F(ZmodemTest, StarsShowAtOnceAndAHeaderTakesThemBack) {
  BootWithDownload({{0, "Receiving: after.bin\n"}}, 100);
  Arrive("Password: ***");
  pc().Check([&] { ExpectScreen(1, 1, {"Password: *** "}); });
  Arrive("\r\n" + std::string(78, '-') + "**");
  pc().Check([&] { ExpectScreen(2, 78, {"-* "}); });
  pc().Pause(1000);
  pc().Check([&] { ExpectScreen(2, 78, {"-**"}); });
  Arrive("rz\r**");  // on the next row: the last star wrapped
  pc().Check([&] { ExpectScreen(3, 1, {"** "}); });
  Arrive(kZrqinit.substr(5));
  pc().Check([&] { EXPECT_TRUE(ScreenShows("Download complete.")) << ScreenDump(); });
  pc().Key(' ');
  Arrive("X");
  RunUntilWaiting();
  EXPECT_EQ(download_->starts, 1);
  ExpectScreen(1, 1, {"Password: *** "});
  ExpectScreen(3, 1, {"Xz "});
}

// Bytes held back when a function key acts (F10 here) are let go first: they
// belong before what the key does, never in a later terminal session.
TEST_F(ZmodemTest, StarsHeldWhenAFunctionKeyActsAreLetGoFirst) {
  BootIntoTerminal();
  Arrive("Rate us **");
  pc().Keys({kF10});
  pc().Key('T');
  Arrive("again");
  RunUntilWaiting();
  ExpectScreen(1, 1, {"again "});
}

}  // namespace
}  // namespace terminal::testing
