// Faults on the line in terminal mode, on the whole program at 57600 bit/s:
// carrier lost (with the modem's words or in silence), garbage of every kind
// (random bytes, ANSI fragments, NULs, XON and XOFF, Telnet commands), and a
// flood that ignores XOFF while the program is not reading. Terminal mode
// goes on, only its own window changes, and the line is given back at the end.
#include <gmock/gmock.h>

#include <algorithm>
#include <random>

#include "serial/driver.h"
#include "serial/keys.h"
#include "support/zolt206_harness.h"

namespace {

using namespace serial;

constexpr char kXonChar = 0x11, kXoffChar = 0x13;

// The far end: a loopback line that stops sending after the program's XOFF
// until its XON, or (a flood) ignores them.
class FarEnd final : public sim::TestLine {
 public:
  FarEnd(std::shared_ptr<State> state, bool obeysXoff) : TestLine(state), state_(state), obeys_(obeysXoff) {}
  size_t Read(uint8_t* buffer, size_t max) override {
    const size_t flow = state_->sent.find_last_of(std::string{kXonChar, kXoffChar});
    if (obeys_ && flow != std::string::npos && state_->sent[flow] == kXoffChar) return 0;
    return TestLine::Read(buffer, max);
  }

 private:
  std::shared_ptr<State> state_;
  bool obeys_;
};

class TerminalFault : public test_support::Zolt206Test {
 protected:
  // The main menu at 57600 bit/s, its screen kept; the line has no carrier
  // yet, so the start-up check leaves the keys to the menu.
  void BootAtFullSpeed(bool obeysXoff = false) {
    config::UserConfig cfg = test_support::DefaultUserConfig();
    cfg.Baud = 57600;
    test_support::BootOptions o;
    o.cfg = test_support::CfgFile(cfg);
    line_ = std::make_shared<sim::TestLine::State>();
    o.lines = [line = line_, obeysXoff](int com) -> std::unique_ptr<pc::LineDevice> {
      if (com != 1) return nullptr;
      return std::make_unique<FarEnd>(line, obeysXoff);
    };
    Boot(o);
    pc().Check([this] { menu_ = pc().Screen(); });
  }
  // Bytes from the far end, once the program is idle after the keys so far;
  // the next key waits until they have had time to arrive.
  void Arrive(const std::string& bytes) {
    pc().Check([this, bytes] { line().incoming.insert(line().incoming.end(), bytes.begin(), bytes.end()); });
    pc().Pause(uint32_t(100 + bytes.size() / 4));  // a character takes 0.2 ms (8N2)
  }
  size_t SentCount(char c) { return size_t(std::count(line().sent.begin(), line().sent.end(), c)); }

  sim::TestLine::State& line() { return *line_; }

  std::shared_ptr<sim::TestLine::State> line_;
  std::string menu_;
};

// The far end hangs up while terminal mode runs: the modem's words show (or
// nothing, when the line just vanished), typing still goes out, the line
// services come back to the terminal after their waits, and the program ends
// from the menu with its exit code 0, DTR dropped.
TEST_F(TerminalFault, CarrierLostInTerminalModeLeavesEverythingWorking) {
  for (const std::string lastWords : {"\r\nNO CARRIER\r\n", ""}) {
    SCOPED_TRACE(lastWords.empty() ? "silent" : "NO CARRIER");
    BootAtFullSpeed();
    pc().Key('T');
    pc().Check([&] { line().carrier = true; });
    Arrive("CONNECT 2400\r\nWelcome\r\n");
    pc().Check([&] {
      line().carrier = false;
      line().incoming.insert(line().incoming.end(), lastWords.begin(), lastWords.end());
    });
    pc().Pause(100);
    pc().Type("hello?\r");
    pc().Key(kKeyF3);  // leaving the city: no answer, two BREAKs, no answer again
    pc().Pause(20'000);
    pc().Keys({kKeyF2, '1'});  // the Telenet dial: no result in 30 seconds, its message
    pc().Pause(40'000);
    pc().Check([&] {
      EXPECT_EQ(ScreenShows("NO CARRIER"), !lastWords.empty()) << ScreenDump();
      EXPECT_THAT(line().sent, ::testing::HasSubstr("hello?\rI\r"));
      EXPECT_THAT(line().sent, ::testing::EndsWith("ATDT555-1212\r"));
      EXPECT_EQ(line().breaks, 2);
    });
    pc().Type("still typing");
    pc().Keys({kKeyF10, 'E'});
    EXPECT_EQ(RunToEnd(), 0);
    EXPECT_THAT(line().sent, ::testing::EndsWith("still typing"));
    EXPECT_TRUE(line().released);
    EXPECT_FALSE(line().releasedWithDtr);
  }
}

// Garbage of one kind, from a fixed seed.
struct Garbage {
  const char* kind;
  std::vector<std::string> pieces;  // empty: any byte
};

std::string MakeGarbage(const Garbage& g, size_t size) {
  std::mt19937 random(206);
  std::string out;
  while (out.size() < size) {
    if (g.pieces.empty()) out += char(random() & 0xFF);
    else out += g.pieces[random() % g.pieces.size()];
  }
  return out;
}

const std::vector<std::string> kAnsiFragments = {
    "\x1b[", "\x1b[2J", "\x1b[99;99H", "\x1b[0;1;5;7;30;47m", "\x1b[s", "\x1b[u", "\x1b[K", "\x1b[6n",
    "\x1b[?25l", "\x1b[?1049h", "\x1b]0;title\x07", "\x1b" "c", "\x1b[255A", "\x1b[40C", "\x1b[12;", "\x1b[1",
    "\x1b[7l", "\x1b[7h", "text", "\r\n", "\b\b\b", "\t", "\x07", "\x0c"};
const std::vector<std::string> kTelnet = {
    "\xff\xfb\x01", "\xff\xfd\x2c", "\xff\xfa\x2c\x6b\x80\xff\xf0", "\xff\xff", "\xff\xfa\x2c\x01", "\xff",
    "\xff\xf0", "\xff\xf1", "abc"};
const std::vector<std::string> kNulsAndFlow = {
    std::string(1, '\0'), std::string(1, kXonChar), std::string(1, kXoffChar), "x", std::string(8, '\0')};

void PrintTo(const Garbage& g, std::ostream* os) { *os << g.kind; }

class GarbageInTerminal : public TerminalFault, public ::testing::WithParamInterface<Garbage> {};

// Whatever arrives, only the terminal window changes: after the garbage, a
// reset of the colours, a clear and text still show as they should, what is
// typed goes out (the last XON lets it), and F10 brings back the menu exactly
// as it was. Each BEL sounds its tone for 100 ms while the far end, asked
// with XOFF, waits, so nothing is lost.
TEST_P(GarbageInTerminal, OnlyTheTerminalWindowChangesAndTheProgramGoesOn) {
  BootAtFullSpeed(true);
  pc().Key('T');
  Arrive(MakeGarbage(GetParam(), 20'000) + "\x1b[0m" + kXonChar + "\x1b[2J\x1b[HTHE END");
  pc().Pause(60'000);
  pc().Type("ok");
  pc().Check([this] {
    ExpectScreen(1, 1, {"THE END "});
    EXPECT_THAT(line().sent, ::testing::EndsWith("ok"));
  });
  pc().Key(kKeyF10);
  RunUntilWaiting();
  EXPECT_EQ(pc().Screen(), menu_);
  EXPECT_FALSE(line().released);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GarbageInTerminal,
                         ::testing::Values(Garbage{"RandomBytes", {}}, Garbage{"AnsiFragments", kAnsiFragments},
                                           Garbage{"TelnetCommands", kTelnet},
                                           Garbage{"NulsAndFlowControl", kNulsAndFlow}),
                         [](const auto& info) { return std::string(info.param.kind); });

// An XOFF in the garbage holds what is typed until the far end's XON.
TEST_F(TerminalFault, AnXoffFromTheLineHoldsTypingUntilItsXon) {
  BootAtFullSpeed();
  pc().Key('T');
  Arrive(std::string("noise\0", 6) + kXoffChar);
  pc().Type("held");
  pc().Check([this] { EXPECT_THAT(line().sent, ::testing::Not(::testing::HasSubstr("held"))); });
  Arrive(std::string(1, kXonChar));
  RunUntilWaiting();
  EXPECT_THAT(line().sent, ::testing::EndsWith("held"));
}

// A far end that ignores XOFF floods the line while the help screen is up:
// the driver asks it to stop twice (at 6141 bytes, and at 7371), drops what
// comes once its 8191 bytes are held, and asks it to go on once, when the
// terminal has read them down; the end of the flood, which came after, shows.
TEST_F(TerminalFault, AFloodThatIgnoresXoffIsThrottledOnceAndTheTerminalCatchesUp) {
  BootAtFullSpeed();
  pc().Keys({'T', kKeyF1});
  std::string flood;
  for (int i = 0; i < 4000; ++i) flood += "L" + std::to_string(10000 + i) + "\r\n";  // 8 bytes each
  pc().Check([&] { line().incoming.insert(line().incoming.end(), flood.begin(), flood.end()); });
  pc().Pause(2000);  // the flood takes 5.6 s; the buffer is full after 1.4
  pc().Key(' ');     // back to the terminal
  pc().Pause(6000);
  pc().Check([&] {
    EXPECT_EQ(SentCount(kXoffChar), 2u);
    EXPECT_EQ(SentCount(kXonChar), 1u);
    EXPECT_TRUE(ScreenShows("L13999")) << ScreenDump();
  });
  pc().Type("z");
  pc().Key(kKeyF10);
  RunUntilWaiting();
  EXPECT_THAT(line().sent, ::testing::EndsWith("z"));
  EXPECT_EQ(pc().Screen(), menu_);
}

}  // namespace
