// The test harness itself: region comparisons that fail where they should
// and say where, and the simulated PC's environment, exec hook and checks.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/pc.h"
#include "serial/driver.h"
#include "support/boot.h"
#include "support/printers.h"
#include "support/zolt206_harness.h"

namespace {

using test_support::Cp437;
using test_support::Glyphs;

TEST(Cp437Text, GlyphsBecomeTheirCodesAndRawBytesStay) {
  // The literal is split before "a", which would otherwise count as a hex digit of the escape.
  EXPECT_EQ(Cp437("╔═►a"), "\xC9\xCD\x10" "a");
  EXPECT_EQ(Cp437("\xC9\xCD\x10"), "\xC9\xCD\x10");  // not UTF-8: bytes as they are
  EXPECT_EQ(Cp437("é"), "\x82");
  EXPECT_EQ(Glyphs("\xC9\x10 a\xFE"), "╔► a■");
}

TEST(Printers, AFailedRecordComparisonNamesTheFields) {
  directory::DirEntry a, b;
  b.Name = "Quiet\x01Harbor";
  b.Reserved[5] = 0xAB;
  // EXPECT_NONFATAL_FAILURE passes only if the statement yields exactly one non-fatal failure
  // whose message contains the given text. The control byte must come out as a visible escape.
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(a, b), "Name \"Quiet\\x1Harbor\", Tagged 0");
  // Of the reserved bytes only the non-zero one is listed, as index and hex value.
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(a, b), "Reserved {5: AB}}");
  screen::WindowRecord w, v;
  v.SaveBuf.Segment = 0x9000;
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(w, v), "SaveBuf 9000:0000");
  v = w;
  EXPECT_EQ(w, v);
}

// A screen with "Hello" at row 3, column 5 in 1Fh, the rest blank in 07h.
class Region : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 5; ++i) {
      // Each cell takes two bytes, the character and then its attribute. For "H" the offset is (2
      // * 80 + 4) * 2 = 328, with the attribute at 329.
      const uint16_t offset = uint16_t(((3 - 1) * 80 + (5 - 1) + i) * 2);
      pc::PokeB(0xB800, offset, uint8_t("Hello"[i]));
      pc::PokeB(0xB800, offset + 1, 0x1F);
    }
  }
  // As a member it is constructed before SetUp runs, so the pokes there reach this PC's video
  // memory.
  sim::Pc pc_;
};

TEST_F(Region, MatchesTextAndAttributesOverTheGivenWidths) {
  // The region starts one column left of the word, and each row is compared over its own length:
  // seven cells, then three.
  test_support::ExpectScreen(pc_, 3, 4, {" Hello ", "   "});
  test_support::ExpectAttrs(pc_, 3, 4, {"nhhhhhn", ".."}, {{'n', 0x07}, {'h', 0x1F}});
  EXPECT_EQ(test_support::ScreenText(pc_, 3, 5, 5, 2), (test_support::Texts{"Hello", "     "}));
}

TEST_F(Region, AMismatchNamesTheRowAndShowsTheActualCells) {
  // The first three letters agree, so the carets stand under the fourth and fifth: "lo" against
  // "p!".
  EXPECT_NONFATAL_FAILURE(test_support::ExpectScreen(pc_, 3, 5, {"Help!"}),
                          "row  3 ≠ \"Help!\"\n  actual    \"Hello\"\n                ^^");
  EXPECT_NONFATAL_FAILURE(
      test_support::ExpectAttrs(pc_, 3, 5, {"hhnhh"}, {{'n', 0x07}, {'h', 0x1F}}),
      "actual    \"hhhhh\"  (1F 1F 1F 1F 1F)");
}

TEST_F(Region, RefusesAMapLetterWithoutAttributeAndARegionOffTheScreen) {
  EXPECT_NONFATAL_FAILURE(test_support::ExpectAttrs(pc_, 3, 5, {"hx"}, {{'h', 0x1F}}),
                          "no attribute for 'x'");
  // Three characters from column 79 would end at column 81, one beyond the edge.
  EXPECT_NONFATAL_FAILURE(test_support::ExpectScreen(pc_, 25, 79, {"abc"}), "not on the screen");
  // The strings are empty, but the second row would be row 26.
  EXPECT_NONFATAL_FAILURE(test_support::ExpectScreen(pc_, 25, 1, {"", ""}), "not on the screen");
}

TEST(SimulatedPc, ReadsTheEnvironmentTheTestSets) {
  sim::Pc pc;
  pc.SetEnv("COMSPEC", "C:\\COMMAND.COM");
  EXPECT_EQ(pc::GetEnv("COMSPEC"), "C:\\COMMAND.COM");
  EXPECT_EQ(pc::GetEnv("PATH"), "");
}

TEST(SimulatedPc, ExecRecordsEveryCallAndTheHookPlaysTheProgram) {
  sim::Pc pc;
  // This failed call is recorded too, which is why three calls are expected below.
  EXPECT_EQ(pc::Exec("C:\\COMMAND.COM", ""), -1);  // no hook: nothing can run
  pc.OnExec([](const sim::ExecCall& call) { return call.commandLine.empty() ? 0 : 2; });
  EXPECT_EQ(pc::Exec("C:\\COMMAND.COM", ""), 0);
  EXPECT_EQ(pc::Exec("C:\\COMMAND.COM", "/C DIR"), 2);
  EXPECT_EQ(pc.ExecCalls(), (std::vector<sim::ExecCall>{
                                {"C:\\COMMAND.COM", ""}, {"C:\\COMMAND.COM", ""}, {"C:\\COMMAND.COM", "/C DIR"}}));
}

// What arrives on the line while a child program runs reaches the serial
// driver's buffer through its interrupt handler, as under DOS.
TEST(SimulatedPc, AChildRunsInVirtualTimeWithTheLineMovingAndNoKeysTaken) {
  sim::Pc pc(test_support::HarnessPcOptions());
  auto line = std::make_shared<sim::TestLine::State>();
  // The factory has to be in place before OpenPort, which gets its line device from it.
  pc.SetLineFactory([line](int) { return std::make_unique<sim::TestLine>(line); });
  test_support::StartSerialLine();
  ASSERT_TRUE(serial::OpenPort(1, 2400, 'N', 8, 1));
  pc.Key('x');
  const uint64_t before = pc.Micros();
  pc.OnExec([&](const sim::ExecCall&) {
    line->incoming.insert(line->incoming.end(), {'R', 'I', 'N', 'G'});
    // 5000 ms of child time must show up as at least 5,000,000 microseconds on the PC's clock.
    pc.ChildRuns(5000);  // longer than the stall limit a waiting program gets
    return 0;
  });
  EXPECT_EQ(pc::Exec("C:\\COMMAND.COM", ""), 0);
  EXPECT_GE(pc.Micros(), before + 5'000'000);
  // The queued 'x' is still there: keys are kept for the program, not used up by the child.
  EXPECT_EQ(pc.KeysLeft(), 1u);
  std::string received;
  // ReceiveChar returns false once the buffer is empty, which ends the loop.
  for (uint8_t c; serial::ReceiveChar(c);) received += char(c);
  EXPECT_EQ(received, "RING");
  serial::ClosePort(true);
}

TEST(SimulatedPc, ACheckRunsOnceTheProgramIsIdleBetweenItsKeys) {
  sim::Pc pc(test_support::HarnessPcOptions());
  std::vector<std::string> seen;
  pc.Key('a');
  // The check runs when 'a' has been read and the program asks for more, so 'b' is the one key
  // left.
  pc.Check([&] { seen.push_back("check after a, " + std::to_string(pc.KeysLeft()) + " left"); });
  pc.Key('b');
  std::string typed;
  // The loop has no end of its own. When the script runs out, the waiting program raises Stalled,
  // and catching it lets the test look at what was typed.
  try {
    pc.Run([&] {
      for (;;) typed += char(pc::ReadKey());
    });
  } catch (const sim::Stalled&) {
  }
  EXPECT_EQ(typed, "ab");
  EXPECT_EQ(seen, (std::vector<std::string>{"check after a, 1 left"}));
}

// ---- ZOLT206 booted by the harness --------------------------------------------

class Harness : public test_support::Zolt206Test {};

TEST_F(Harness, ReportsAProgramThatEndsWhereOneThatWaitsWasExpected) {
  Boot();
  pc().Key('E');
  EXPECT_NONFATAL_FAILURE(RunUntilWaiting(), "ended (exit code 0) instead of waiting");
  // A new boot without keys leaves the program waiting in its menu, the opposite case.
  Boot();
  EXPECT_NONFATAL_FAILURE(RunToEnd(), "waits for a key instead of ending");
}

TEST_F(Harness, ACheckThatNeverRanFailsTheRun) {
  Boot();
  pc().Key('E');
  pc().Pause(60'000);  // the program has ended long before
  pc().Check([] {});
  EXPECT_NONFATAL_FAILURE(RunToEnd(), "1 check(s) of the key script never ran");
}

TEST_F(Harness, BootsWithTheGivenFilesEnvironmentAndPort) {
  test_support::BootOptions o;
  config::UserConfig cfg = test_support::DefaultUserConfig();
  cfg.Port = 2;
  o.cfg = test_support::CfgFile(cfg);
  // The configured port and the port that has the line must agree, or the program would find
  // nothing to open.
  o.com = 2;
  o.env = {{"COMSPEC", "C:\\COMMAND.COM"}};
  Boot(o);
  RunUntilWaiting();
  EXPECT_TRUE(ScreenShows("►ZOLT206 Main Menu◄")) << ScreenDump();
  EXPECT_TRUE(line().dtr);  // the port opened is COM2, where the line is
  EXPECT_EQ(pc::GetEnv("COMSPEC"), "C:\\COMMAND.COM");
  // Booted without a world, the harness has only the plain test line, so asking for the world
  // throws; the netsim test below shows the reverse.
  EXPECT_THROW(world(), std::logic_error);
}

TEST_F(Harness, WiresThePortToANetsimWorld) {
  test_support::BootOptions o;
  o.world = netsim::DefaultScenario();
  Boot(o);
  RunUntilWaiting();
  EXPECT_TRUE(ScreenShows("►ZOLT206 Main Menu◄")) << ScreenDump();
  EXPECT_GT(world().Now(), 0u);  // the world moved with the PC's clock
  EXPECT_THROW(line(), std::logic_error);
}

}  // namespace
