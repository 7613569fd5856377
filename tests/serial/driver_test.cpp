// The serial driver on the simulated PC, through the emulated UART and a
// loopback line.
#include "serial/driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/pc.h"
#include "platform/sim/sim.h"

namespace {

using serial::kXoff;
using serial::kXon;

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ports 1 and 3 have a line; a null answer stands for a port that is not there, which the test
    // of the missing port 2 relies on. Each device shares its State with the fixture, so a test
    // can still read what was sent, or the DTR level, after the driver has closed the port.
    sim_.SetLineFactory([this](int com) -> std::unique_ptr<pc::LineDevice> {
      if (com != 1 && com != 3) return nullptr;
      return std::make_unique<sim::TestLine>(com == 1 ? line_ : line3_);
    });
    serial::SerialInit(8192, 1024, 0, 0, 0);
    // Counted in hundredths of a second, so 2 s; the break test measures this.
    serial::BreakLength = 200;
  }
  // Closes whatever a test left open while sim_ still exists, and with it the hooked interrupt
  // vector.
  void TearDown() override { serial::ClosePort(true); }

  bool Open(uint32_t speed = 2400, char parity = 'N', int data = 8, int stop = 1) {
    return serial::OpenPort(1, speed, parity, data, stop);
  }
  // Lets the line move: each point is a few milliseconds, more than a
  // character's time at 2400 bit/s.
  static void Settle(int points = 4) {
    for (int i = 0; i < points; ++i) pc::Delay(5);
  }
  int Count(uint8_t byte) const {
    return int(std::count(line_->sent.begin(), line_->sent.end(), char(byte)));
  }
  // Allows one step of 5 ms for each byte and two to spare. That covers 2400 bit/s, where a
  // character of 10 bits takes 4.2 ms, but not 1200.
  void Deliver(std::string_view bytes) {
    line_->incoming.insert(line_->incoming.end(), bytes.begin(), bytes.end());
    Settle(int(bytes.size()) + 2);
  }
  // Stops when the receive buffer is empty, which says nothing about bytes still on the line;
  // callers settle first.
  std::string ReadAll() {
    std::string got;
    uint8_t c;
    while (serial::ReceiveChar(c)) got += char(c);
    return got;
  }

  sim::Pc sim_;
  std::shared_ptr<sim::TestLine::State> line_ = std::make_shared<sim::TestLine::State>();
  std::shared_ptr<sim::TestLine::State> line3_ = std::make_shared<sim::TestLine::State>();
};

struct LineCase {
  uint32_t speed;
  char parity;
  int data, stop;
  uint32_t baud;  // what reaches the line
  char lineParity;
  // Value expected in the line control register: the low two bits hold the data bits less 5, 0x04
  // a second stop bit, 0x08 parity, 0x10 even and 0x20 a fixed parity bit. 7E1 is thus 0x02 + 0x08
  // + 0x10 = 0x1A, and 8 data bits with mark parity are 0x03 + 0x08 + 0x20 = 0x2B.
  uint8_t lcr;
};

TEST_F(Driver, SpeedAndFormatReachTheLine) {
  // Requests the driver cannot meet are moved to one it can: 14400 falls to 9600, 115200 to 57600,
  // 50 rises to 110, and 9 data bits become 8. The parity letter may be lower case.
  const LineCase cases[] = {
      {2400, 'N', 8, 1, 2400, 'N', 0x03},   {1200, 'e', 7, 1, 1200, 'E', 0x1A},
      {300, 'O', 7, 2, 300, 'O', 0x0E},     {14400, 'N', 8, 1, 9600, 'N', 0x03},
      {19200, 'N', 8, 2, 19200, 'N', 0x07}, {38400, 'N', 8, 1, 38400, 'N', 0x03},
      {57600, 'N', 8, 1, 57600, 'N', 0x03}, {115200, 'N', 8, 1, 57600, 'N', 0x03},
      {50, 'N', 8, 1, 110, 'N', 0x03},      {2400, 'M', 8, 1, 2400, 'M', 0x2B},
      {2400, 'S', 8, 1, 2400, 'S', 0x3B},   {2400, 'N', 9, 1, 2400, 'N', 0x03},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << c.parity << c.data << c.stop);
    // From the second case on the port is still open from the case before, so OpenPort has to cope
    // with that as well.
    ASSERT_TRUE(Open(c.speed, c.parity, c.data, c.stop));
    Settle();
    EXPECT_EQ(line_->settings.baud, c.baud);
    EXPECT_EQ(line_->settings.parity, c.lineParity);
    EXPECT_EQ(line_->settings.dataBits, c.data == 9 ? 8 : c.data);
    EXPECT_EQ(line_->settings.stopBits, c.stop);
    EXPECT_EQ(pc::In(0x3FB), c.lcr);
  }
}

// The line is reprogrammed while bytes keep arriving: the handler must never
// run while the divisor latch is switched in, or it reads the latch as data
// and writes its transmit-enable bit into the divisor.
TEST_F(Driver, ReprogrammingWhileBytesArriveKeepsDataAndDivisor) {
  // The divisor is 115200 over the speed: 48 for 2400 and 6 for 19200.
  for (auto [speed, divisor] : {std::pair{2400u, 48}, {19200u, 6}}) {
    SCOPED_TRACE(speed);
    ASSERT_TRUE(Open(speed));
    const std::string text(200, 'q');
    line_->incoming.assign(text.begin(), text.end());
    std::string got;
    for (int i = 0; i < 20; ++i) {
      // A millisecond is less than a character's time at 2400, so the settings are rewritten again
      // and again in the middle of the 200 bytes.
      pc::Delay(1);
      serial::SetLineParams(1, speed, 'N', 8, 1);
      got += ReadAll();
    }
    Settle(int(text.size()));
    got += ReadAll();
    EXPECT_EQ(got, text);
    // Bit 7 of the line control register puts the divisor at 0x3F8 (low byte) and 0x3F9 (high
    // byte). The 0x03 written afterwards takes it away again; otherwise the next data read would
    // fetch the divisor.
    pc::Out(0x3FB, 0x83);
    EXPECT_EQ(pc::In(0x3F8), divisor);
    EXPECT_EQ(pc::In(0x3F9), 0);
    pc::Out(0x3FB, 0x03);
  }
}

TEST_F(Driver, HighSpeedsProgramTheDivisorDirectly) {
  for (auto [speed, divisor] : {std::pair{19200u, 6}, {38400u, 3}, {57600u, 2}}) {
    ASSERT_TRUE(Open(speed));
    pc::Out(0x3FB, 0x83);
    EXPECT_EQ(pc::In(0x3F8), divisor);
    EXPECT_EQ(pc::In(0x3F9), 0);
    pc::Out(0x3FB, 0x03);
  }
}

TEST_F(Driver, MissingPortFailsAndTouchesNothing) {
  // Port 2 uses IRQ 3, which is interrupt 0x0B, and port 0x21 holds the mask of the interrupt
  // controller. Both must come through a failed open unchanged.
  const uint32_t vector = pc::GetIntVec(0x0B);
  const uint8_t mask = pc::In(0x21);
  EXPECT_FALSE(serial::OpenPort(2, 2400, 'N', 8, 1));
  EXPECT_FALSE(serial::PortIsOpen());
  EXPECT_EQ(pc::GetIntVec(0x0B), vector);
  EXPECT_EQ(pc::In(0x21), mask);
  EXPECT_FALSE(serial::CarrierPresent());
}

TEST_F(Driver, OpenHooksTheLineAndCloseGivesItBack) {
  const uint32_t vector = pc::GetIntVec(0x0C);
  const uint8_t mask = pc::In(0x21);
  ASSERT_TRUE(Open());
  EXPECT_TRUE(serial::PortIsOpen());
  EXPECT_NE(pc::GetIntVec(0x0C), vector);
  // Bit 4 of the mask belongs to IRQ 4, the line of port 1; a cleared bit lets the interrupt
  // through.
  EXPECT_EQ(pc::In(0x21) & 0x10, 0);
  EXPECT_TRUE(line_->dtr);
  EXPECT_TRUE(line_->rts);
  serial::ClosePort(true);
  EXPECT_FALSE(serial::PortIsOpen());
  EXPECT_EQ(pc::GetIntVec(0x0C), vector);
  EXPECT_EQ(pc::In(0x21), mask);
  EXPECT_EQ(pc::In(0x3F9), 0);  // IER as found
  EXPECT_FALSE(line_->dtr);
}

TEST_F(Driver, DtrAfterCloseFollowsTheArgumentWhateverItWas) {
  for (bool startHigh : {false, true}) {
    for (bool drop : {false, true}) {
      // Sets DTR, bit 0 of the modem control register, by hand while the port is closed. All four
      // pairs of level found and argument are tried, so a close that merely restored the old level
      // would fail.
      pc::Out(0x3FC, startHigh ? 0x01 : 0x00);
      ASSERT_TRUE(Open());
      serial::ClosePort(drop);
      EXPECT_EQ(line_->dtr, !drop) << startHigh << drop;
    }
  }
}

TEST_F(Driver, BytesGoBothWays) {
  ASSERT_TRUE(Open());
  uint8_t c = 'x';
  EXPECT_FALSE(serial::CharWaiting());
  EXPECT_FALSE(serial::ReceiveChar(c));
  // With nothing waiting the caller's variable is set to 0 and does not keep its old value.
  EXPECT_EQ(c, 0);
  serial::SendString("ATZ\r");
  Settle();
  EXPECT_EQ(line_->sent, "ATZ\r");
  Deliver("OK\r\n\xFF");
  EXPECT_TRUE(serial::CharWaiting());
  EXPECT_EQ(ReadAll(), "OK\r\n\xFF");
}

TEST_F(Driver, XonAndXoffFromTheLineHoldSendingAndAreNeverStored) {
  ASSERT_TRUE(Open());
  // B comes after the XOFF and must still be received: the hold applies to sending only.
  Deliver(std::string("A") + char(kXoff) + "B");
  serial::SendString("xyz");
  // 20 points are 100 ms, ample for three characters, so an empty line here means that they are
  // held.
  Settle(20);
  EXPECT_EQ(line_->sent, "");
  Deliver(std::string(1, char(kXon)) + "C");
  Settle();
  EXPECT_EQ(line_->sent, "xyz");
  EXPECT_EQ(ReadAll(), "ABC");
}

// 8192-byte buffer: stop at 6141, once more at exactly 7371, resume at 2047.
TEST_F(Driver, FlowControlLevelsOfAFullBuffer) {
  ASSERT_TRUE(Open());
  int firstXoff = 0, secondXoff = 0;
  // One more than 8191 bytes cannot be stored, since the ring keeps a slot free, so the last 109
  // of the 8300 find it full. Bytes are handed over singly and nothing is read, which makes i the
  // fill level at which each XOFF goes out.
  for (int i = 1; i <= 8300; ++i) {
    line_->incoming.push_back(uint8_t('a' + i % 26));
    Settle(2);  // one safe point takes the byte, the next sends what the handler wrote
    if (!firstXoff && Count(kXoff) == 1) firstXoff = i;
    if (!secondXoff && Count(kXoff) == 2) secondXoff = i;
  }
  EXPECT_EQ(firstXoff, 6141);
  EXPECT_EQ(secondXoff, 7371);
  EXPECT_EQ(Count(kXoff), 2);
  uint8_t c;
  // Reads 6143 of the 8191 and leaves 2048, one above the level for XON, so nothing may be sent
  // yet.
  for (int i = 0; i < 8191 - 2048; ++i) ASSERT_TRUE(serial::ReceiveChar(c));
  Settle();
  EXPECT_EQ(Count(kXon), 0);
  ASSERT_TRUE(serial::ReceiveChar(c));  // 2047 left
  Settle();
  EXPECT_EQ(Count(kXon), 1);
  const std::string rest = ReadAll();
  EXPECT_EQ(rest.size(), 2047u);
  EXPECT_EQ(rest.back(), char('a' + 8191 % 26));  // the bytes after a full buffer were dropped
  // Emptying the rest of the buffer must not send a second XON.
  Settle();
  EXPECT_EQ(Count(kXon), 1);
}

// Held by a stray XOFF, the driver still asks the far end to stop and then
// to go on, so both ends never wait for each other; what was typed waits for
// the far end's XON.
TEST_F(Driver, OwnXoffAndXonGoOutWhileTheFarEndHoldsUs) {
  ASSERT_TRUE(Open());
  Deliver(std::string(1, char(kXoff)));
  serial::SendString("typed");
  // Just enough to reach the first level of 6141. The XOFF this calls for has to overtake the held
  // text, as only data waits for the far end.
  Deliver(std::string(6141, 'a'));
  EXPECT_EQ(line_->sent, std::string(1, char(kXoff)));
  // Emptying the buffer goes down through 2047 and so brings the XON, still under the hold.
  EXPECT_EQ(ReadAll().size(), 6141u);
  Settle();
  const std::string flow{char(kXoff), char(kXon)};
  EXPECT_EQ(line_->sent, flow);
  Deliver(std::string(1, char(kXon)));
  Settle();
  EXPECT_EQ(line_->sent, flow + "typed");
}

TEST_F(Driver, AFullTransmitBufferWaitsThenDropsTheByte) {
  ASSERT_TRUE(Open());
  Deliver(std::string(1, char(kXoff)));
  // 1023 bytes fill the 1024-byte ring, which keeps one slot free. The next SendChar waits at
  // least half a second for room, then gives up, so the 'b' does not turn up in the output below.
  for (int i = 0; i < 1023; ++i) serial::SendChar('a');
  const uint64_t before = sim_.Micros();
  serial::SendChar('b');
  EXPECT_GE(sim_.Micros() - before, 500'000u);
  Deliver(std::string(1, char(kXon)));
  Settle();
  EXPECT_EQ(line_->sent, std::string(1023, 'a'));
}

TEST_F(Driver, BreakHoldsTheLineForBreakLength) {
  ASSERT_TRUE(Open());
  const uint64_t before = sim_.Micros();
  serial::SendBreak();
  EXPECT_EQ(line_->breaks, 1);
  EXPECT_FALSE(line_->brk);
  EXPECT_GE(sim_.Micros() - before, 2'000'000u);
  EXPECT_LT(sim_.Micros() - before, 2'100'000u);
  // The break bit is cleared again and the format, 8N1, is what it was.
  EXPECT_EQ(pc::In(0x3FB), 0x03);
}

TEST_F(Driver, CarrierFollowsTheLine) {
  ASSERT_TRUE(Open());
  EXPECT_FALSE(serial::CarrierPresent());
  line_->carrier = true;
  EXPECT_TRUE(serial::CarrierPresent());
  serial::ClosePort(false);
  // The line still has carrier here; a closed port reports none regardless.
  EXPECT_FALSE(serial::CarrierPresent());
}

TEST_F(Driver, PurgeInputDiscardsWhatArrived) {
  ASSERT_TRUE(Open(1200));
  // At 1200 bit/s 300 characters take 2.5 s, but Deliver waits only about 1.5 s. Part of them is
  // therefore still on the way when the purge begins, and clearing the buffer once would not be
  // enough.
  Deliver(std::string(300, 'z'));
  ASSERT_TRUE(serial::CharWaiting());
  serial::PurgeInput();
  EXPECT_FALSE(serial::CharWaiting());
}

// The driver swallows XON and XOFF, but they are bytes on the line all the
// same: a run of them is no quiet, and what follows it is purged too.
TEST_F(Driver, PurgeInputTakesARunOfFlowControlForTraffic) {
  ASSERT_TRUE(Open(57600));
  std::string flow;
  // 200 bytes of which none is stored: at 57600 bit/s about 35 ms in which the receive buffer does
  // not grow although the line is busy.
  for (int i = 0; i < 100; ++i) flow += {char(kXoff), char(kXon)};
  for (const std::string& run : {flow, "ab" + flow}) {
    SCOPED_TRACE(run.size());
    const std::string bytes = run + "stale";
    line_->incoming.assign(bytes.begin(), bytes.end());
    serial::PurgeInput();
    Settle(400);  // long enough for all of it to arrive
    EXPECT_TRUE(line_->incoming.empty());
    EXPECT_EQ(ReadAll(), "");
  }
}

TEST_F(Driver, PortTableAndBios) {
  EXPECT_TRUE(serial::PortKnownToBios(1));
  EXPECT_TRUE(serial::PortKnownToBios(2));
  EXPECT_FALSE(serial::PortKnownToBios(3));
  // With -1 for every value the port gets its usual address. The words at 0040:0004 and 0040:0006
  // are the entries for ports 3 and 4 in the BIOS table, two bytes a port.
  serial::SetPortConfig(3, -1, -1, -1);
  serial::SetPortConfig(4, -1, -1, -1);
  serial::SetPortConfig(5, 0x123, 1, 1);
  EXPECT_EQ(pc::PeekW(0x40, 4), 0x3E8);
  EXPECT_EQ(pc::PeekW(0x40, 6), 0x2E8);
  EXPECT_TRUE(serial::PortKnownToBios(3));
  // Port 4 now has an address in the table and is still not known, so an entry alone does not
  // settle the answer.
  EXPECT_FALSE(serial::PortKnownToBios(4));
  ASSERT_TRUE(serial::OpenPort(3, 9600, 'N', 8, 1));
  Settle();
  EXPECT_EQ(line3_->settings.baud, 9600u);
  EXPECT_TRUE(line3_->dtr);
}

TEST_F(Driver, SendingWhileClosedIsDiscarded) {
  // Nothing is kept for later: opening the port afterwards must not send this text.
  serial::SendString("lost");
  ASSERT_TRUE(Open());
  Settle();
  EXPECT_EQ(line_->sent, "");
}

TEST_F(Driver, ProgramEndGivesTheLineBackWithDtrAsLastSet) {
  ASSERT_TRUE(Open());
  // Halt ends the program inside Run without a ClosePort, so the release has to happen on the way
  // out. DTR was raised by opening and stays up.
  EXPECT_EQ(sim_.Run([] { pc::Halt(0); }), 0);
  EXPECT_TRUE(line_->released);
  EXPECT_TRUE(line_->releasedWithDtr);
}

}  // namespace
