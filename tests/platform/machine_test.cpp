#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/pc.h"
#include "platform/sim/sim.h"

namespace {

// Reads the BIOS tick count through INT 1Ah, function 0, which returns it in CX:DX. The same call
// hands over the midnight flag in AL and clears it, so a caller that ignores the flag also loses
// it.
uint32_t BiosTicks(bool* midnight = nullptr) {
  pc::Regs r;
  pc::Intr(0x1A, r);
  if (midnight) *midnight = r.al() != 0;
  return (uint32_t(r.cx) << 16) | r.dx;
}

// Function 0Fh returns the mode in AL, the columns in AH and the page in BH; function 1Ah echoes
// 1Ah in AL when it is supported. The byte at 40:84 holds the last row's index, so 24 means 25
// rows.
TEST(Machine, VideoBiosAnswersLikeAVgaInMode3) {
  sim::Pc sim;
  pc::Regs r;
  r.ax = 0x0F00;
  pc::Intr(0x10, r);
  EXPECT_EQ(r.al(), 3);
  EXPECT_EQ(r.ah(), 80);
  EXPECT_EQ(r.bh(), 0);
  r = {};
  r.ax = 0x1A00;
  pc::Intr(0x10, r);
  EXPECT_EQ(r.al(), 0x1A);
  EXPECT_EQ(r.bl(), 8);
  EXPECT_EQ(pc::PeekW(0x40, 0x60), 0x0607);
  EXPECT_EQ(pc::PeekB(0x40, 0x84), 24);
  EXPECT_EQ(pc::PeekW(0x40, 0x00), 0x3F8);
  EXPECT_EQ(pc::PeekW(0x40, 0x04), 0);
}

TEST(Machine, MonochromeStartsInMode7AtB000) {
  sim::Options o;
  o.videoMode = 7;
  sim::Pc sim(o);
  EXPECT_EQ(pc::PeekB(0x40, 0x49), 7);
  EXPECT_EQ(sim.machine().ActivePageSegment(), 0xB000);
  pc::PokeB(0xB000, 0, 'X');
  EXPECT_EQ(sim.Char(1, 1), 'X');
}

TEST(Machine, CursorCallsReachTheBiosDataArea) {
  sim::Pc sim;
  pc::Regs r;
  r.ax = 0x0200;
  r.dx = 0x0405;  // row 4, column 5 (0-based)
  pc::Intr(0x10, r);
  // DH and DL count from 0 while the sim accessors count from 1, so 4 and 5 come back as 5 and 6.
  EXPECT_EQ(sim.CursorRow(), 5);
  EXPECT_EQ(sim.CursorCol(), 6);
  r = {};
  r.ax = 0x0100;
  r.cx = 0x2000;
  pc::Intr(0x10, r);
  EXPECT_FALSE(sim.CursorVisible());
}

TEST(Machine, TickClockCountsFromMidnight) {
  sim::Options o;
  o.hour = 1;
  o.minute = 0;
  o.second = 0;
  sim::Pc sim(o);
  EXPECT_EQ(BiosTicks(), 65543u);  // 3600 s x 1573040 / 86400
  sim.AdvanceMs(1000);
  // 3601 s x 1573040 / 86400 is 65561.5, cut to 65561.
  EXPECT_EQ(BiosTicks(), 65561u);
}

TEST(Machine, MidnightSetsTheFlagOnce) {
  sim::Options o;
  o.hour = 23;
  o.minute = 59;
  o.second = 59;
  sim::Pc sim(o);
  bool midnight = true;
  // 23:59:59 is about 18 ticks short of the 1573040 of a full day; two seconds later the count has
  // restarted and stands near 18.
  EXPECT_GT(BiosTicks(&midnight), 1573000u);
  EXPECT_FALSE(midnight);
  sim.AdvanceMs(2000);
  EXPECT_LT(BiosTicks(&midnight), 40u);
  EXPECT_TRUE(midnight);
  BiosTicks(&midnight);
  EXPECT_FALSE(midnight);
}

TEST(Machine, DosTimeFollowsTheTickCount) {
  sim::Options o;
  o.hour = 10;
  o.minute = 20;
  o.second = 30;
  sim::Pc sim(o);
  pc::Regs r;
  r.ax = 0x2C00;
  pc::Intr(0x21, r);
  const int hundredths = r.ch() * 360000 + r.cl() * 6000 + r.dh() * 100 + r.dl();
  const int expected = 10 * 360000 + 20 * 6000 + 30 * 100;
  EXPECT_LE(hundredths, expected);
  EXPECT_GT(hundredths, expected - 6);  // within one 55 ms tick
  r = {};
  r.ax = 0x2A00;
  pc::Intr(0x21, r);
  EXPECT_EQ(r.cx, 1990);
  EXPECT_EQ(r.dh(), 6);
  EXPECT_EQ(r.dl(), 15);
}

TEST(Machine, ExtendedKeysComeAsZeroThenScanCode) {
  sim::Pc sim;
  // The high byte 01 marks a key without a character, and the low byte is the scan code handed out
  // by the second ReadKey.
  sim.Keys({0x013B, 'a'});
  EXPECT_TRUE(pc::KeyPressed());
  EXPECT_EQ(pc::ReadKey(), 0);
  EXPECT_EQ(pc::ReadKey(), 0x3B);
  EXPECT_EQ(pc::ReadKey(), 'a');
  EXPECT_FALSE(pc::KeyPressed());
}

TEST(Machine, WaitingForAKeyThatNeverComesStalls) {
  sim::Options o;
  o.stallLimitMicros = 5'000'000;
  sim::Pc sim(o);
  EXPECT_THROW(pc::ReadKey(), sim::Stalled);
  EXPECT_GE(sim.Micros(), 5'000'000u);
  sim.Key('k');  // the machine goes on after a stall
  EXPECT_EQ(pc::ReadKey(), 'k');
}

// Polling for keys with nothing else to do sleeps; a loop that also ends a
// section with interrupts off each time round (it takes a byte from its
// receive ring) has work in hand and does not sleep, however many polls.
TEST(Machine, OnlyAnIdlePollingLoopSleeps) {
  sim::Pc sim;
  for (int i = 0; i < 100; ++i) {
    pc::DisableInterrupts();
    pc::EnableInterrupts();
    EXPECT_FALSE(pc::KeyPressed());
  }
  EXPECT_EQ(sim.Micros(), 0u);
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(pc::KeyPressed());
  EXPECT_GT(sim.Micros(), 0u);
}

TEST(Machine, ScriptedPauseHoldsTheNextKey) {
  sim::Pc sim;
  sim.Pause(2000);
  sim.Key('x');
  EXPECT_EQ(pc::ReadKey(), 'x');
  EXPECT_GE(sim.Micros(), 2'000'000u);
}

TEST(Machine, SpeakerRecordsTones) {
  sim::Pc sim;
  pc::Sound(220);
  pc::Delay(200);
  pc::NoSound();
  ASSERT_EQ(sim.Tones().size(), 1u);
  EXPECT_EQ(sim.Tones()[0].hz, 220);
  EXPECT_EQ(sim.Tones()[0].durationMicros, 200'000u);
}

TEST(Machine, PitCountsDownWithinATick) {
  sim::Pc sim;
  // Writing 0 to port 43h latches channel 0, so both byte reads of port 40h belong to one count.
  pc::Out(0x43, 0x00);
  const uint16_t first = pc::In(0x40) | (pc::In(0x40) << 8);
  sim.AdvanceMs(0);
  pc::Out(0x43, 0x00);
  const uint16_t second = pc::In(0x40) | (pc::In(0x40) << 8);
  EXPECT_NE(first, 0);
  EXPECT_LE(second, first);
}

TEST(Machine, TickCountHoldsWhileInterruptsAreDisabled) {
  sim::Pc sim;
  const uint16_t before = pc::PeekW(0x40, 0x6C);
  pc::DisableInterrupts();
  sim.AdvanceMs(200);
  pc::In(0x40);
  EXPECT_EQ(pc::PeekW(0x40, 0x6C), before);
  pc::EnableInterrupts();
  EXPECT_NE(pc::PeekW(0x40, 0x6C), before);  // 200 ms: three or four ticks
}

TEST(Machine, MissingPortsReadFF) {
  sim::Pc sim;
  EXPECT_EQ(pc::In(0x3FA), 0xFF);
  EXPECT_EQ(pc::In(0x2E8 + 2), 0xFF);
}

// As on a real 8250, the line has the speed and format at the write of the
// line control register that closes the divisor latch, wherever the program
// writes it (here an interrupt handler, inside a safe point), and not
// before: the latch's own writes are a reprogramming's intermediate states.
std::shared_ptr<sim::TestLine::State> g_uartLine;
std::vector<uint32_t> g_baudAfterEachWrite;
void ReprogramTo1200With2StopBits() {
  pc::In(0x3FA);  // the transmitter-empty interrupt is taken
  for (const auto& [port, value] : {std::pair{0x3FB, 0x80}, {0x3F8, 96}, {0x3F9, 0}, {0x3FB, 0x07}}) {
    pc::Out(uint16_t(port), uint8_t(value));
    g_baudAfterEachWrite.push_back(g_uartLine->settings.baud);
  }
  pc::Out(0x3F9, 0);  // no more interrupts
  pc::Out(0x20, 0x20);
}

TEST(Machine, TheLineHasItsSettingsWhenTheLatchCloses) {
  sim::Pc sim;
  g_uartLine = std::make_shared<sim::TestLine::State>();
  g_uartLine->settings.baud = 9600;
  sim.SetLineFactory([](int) { return std::make_unique<sim::TestLine>(g_uartLine); });
  pc::SetIntVec(0x0C, pc::HandlerAddress(ReprogramTo1200With2StopBits));
  pc::Out(0x21, pc::In(0x21) & ~0x10);
  pc::Out(0x3FC, 0x08);  // OUT2: the UART's requests reach the controller
  pc::Out(0x3F9, 0x02);  // the transmitter is empty: the handler runs
  EXPECT_EQ(g_baudAfterEachWrite, (std::vector<uint32_t>{9600, 9600, 9600, 1200}));
  EXPECT_EQ(g_uartLine->settings.stopBits, 2);
}

TEST(Machine, VectorsAndHandlers) {
  sim::Pc sim;
  static int calls = 0;
  const uint32_t old = pc::GetIntVec(0x0C);
  const uint32_t mine = pc::HandlerAddress([] { ++calls; });
  pc::SetIntVec(0x0C, mine);
  EXPECT_EQ(pc::GetIntVec(0x0C), mine);
  EXPECT_NE(old, mine);
  pc::Regs r;
  r.ax = 0x350C;
  pc::Intr(0x21, r);
  EXPECT_EQ((uint32_t(r.es) << 16) | r.bx, mine);
}

TEST(Machine, HaltRunsExitProcsInReverseAndEnds) {
  sim::Pc sim;
  static std::string order;
  // The string is static so that the lambdas can append to it without a capture, and a repeated
  // run therefore has to empty it first.
  order.clear();
  pc::AddExitProc([] { order += "a"; });
  pc::AddExitProc([] { order += "b"; });
  EXPECT_EQ(sim.Run([] { pc::Halt(3); }), 3);
  EXPECT_EQ(order, "ba");
}

TEST(Machine, RunErrorPrintsItsLine) {
  sim::Pc sim;
  EXPECT_EQ(sim.Run([] { pc::RunError(101); }), 101);
  EXPECT_EQ(sim.Console(), "Runtime error 101 at 0000:0000.\r\n");
}

TEST(Machine, DosMemoryBlocks) {
  sim::Pc sim;
  const uint16_t a = pc::AllocParagraphs(250);
  const uint16_t b = pc::AllocParagraphs(250);
  EXPECT_NE(a, 0);
  // Blocks lie back to back, with no paragraph between them for a header.
  EXPECT_EQ(b, a + 250);
  pc::FreeParagraphs(a);
  EXPECT_EQ(pc::AllocParagraphs(100), a);
  // F000h paragraphs are 960 KB, more than conventional memory can hold, and failure is reported
  // as segment 0.
  EXPECT_EQ(pc::AllocParagraphs(0xF000), 0);
}

}  // namespace
