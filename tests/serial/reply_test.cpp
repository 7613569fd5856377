// Reply matching and the line-setting operations on the simulated PC.
#include "serial/reply.h"

#include <gtest/gtest.h>

#include <vector>

#include "config/user_config.h"
#include "platform/pc.h"
#include "platform/sim/sim.h"
#include "screen/ansi.h"
#include "screen/textout.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/driver.h"
#include "serial/keys.h"
#include "shell/flags.h"
#include "../support/boot.h"

namespace {

// A loopback line that records every DTR change and can report the speed
// and format it was found at.
class RecordingLine : public sim::TestLine {
 public:
  // The log belongs to the fixture and outlives the line, so it also records changes across a
  // close and reopen.
  RecordingLine(std::shared_ptr<State> s, std::string* dtrLog, std::optional<pc::LineSettings> found)
      : TestLine(std::move(s)), dtrLog_(dtrLog), found_(found) {}
  void SetDtr(bool on) override {
    TestLine::SetDtr(on);
    *dtrLog_ += on ? '1' : '0';
  }
  // Leaves s alone and returns false when the test has set nothing.
  bool CurrentSettings(pc::LineSettings& s) override {
    if (found_) s = *found_;
    return found_.has_value();
  }

 private:
  std::string* dtrLog_;
  std::optional<pc::LineSettings> found_;
};

// Sends 'x' every 10 ms of virtual time, for ever.
class DripLine : public sim::TestLine {
 public:
  using TestLine::TestLine;
  void Advance(uint64_t now) override { now_ = now; }
  // Gives one byte a call at most. The next falls due 10 ms after this read, not after the last
  // due time, so a long pause is not followed by a burst. Asking for 0 bytes must not use up the
  // one that is due.
  size_t Read(uint8_t* buffer, size_t max) override {
    if (max == 0 || now_ < next_) return 0;
    next_ = now_ + 10'000;
    buffer[0] = 'x';
    return 1;
  }
  // Tells the machine how long it may sleep; 0 means that a byte is due already.
  uint64_t MicrosToNextEvent(uint64_t now) override { return next_ > now ? next_ - now : 0; }

 private:
  uint64_t now_ = 0, next_ = 0;
};

class Reply : public ::testing::Test {
 protected:
  // The options come in through the constructor because the machine takes its start time when it
  // is built; the midnight fixture below relies on it.
  explicit Reply(sim::Options options = {}) : sim_(options) {}
  void SetUp() override {
    sim_.SetLineFactory([this](int com) -> std::unique_ptr<pc::LineDevice> {
      if (com != 1) return nullptr;
      // drip_ and found_ are read when the line is made, so a test has to set them before Open().
      if (drip_) return std::make_unique<DripLine>(line_);
      return std::make_unique<RecordingLine>(line_, &dtrLog_, found_);
    });
    test_support::StartSerialLine();
    // The configuration is global and several tests change it, so each test starts from 2400 8N1
    // again.
    config::Cfg.Port = 1;
    config::Cfg.Baud = 2400;
    config::Cfg.DataStopParity = "8N1";
  }
  void TearDown() override { serial::ClosePort(true); }
  // A failed ASSERT leaves only this helper; the test that called it goes on.
  void Open() { ASSERT_TRUE(serial::OpenPort(1, 2400, 'N', 8, 1)); }
  // Queues bytes on the line without letting time pass, so they arrive during the wait under test
  // unless the test pauses first.
  void Incoming(std::string_view bytes) { line_->incoming.insert(line_->incoming.end(), bytes.begin(), bytes.end()); }

  sim::Pc sim_;
  std::shared_ptr<sim::TestLine::State> line_ = std::make_shared<sim::TestLine::State>();
  std::string dtrLog_;
  std::optional<pc::LineSettings> found_;
  bool drip_ = false;
};

struct WaitCase {
  const char* what;
  std::string input;
  std::vector<std::string> targets;
  double seconds;
  bool allowSkip;
  std::vector<uint16_t> keys;  // typed after 100 ms
  bool sevenBit;
  // The number of the matching target counted from 1, or 0 for Esc, -1 when time runs out and -2
  // when space skipped the wait.
  int16_t result;
};

// Each target keeps its own place in the text. A character that does not fit sends that target
// back to its start and is not tried as a new first character: in CCONNECT the second C breaks
// CONNECT, the O then finds no C before it, and only NNECT can still match. A NUL is dropped
// before the seven-bit mask is applied, so 0x00 does no harm, while 0x80 becomes 0 after that
// check and breaks the match.
const WaitCase kWaitCases[] = {
    {"both complete on T, the lower index wins", "CONNECT", {"NNECT", "CONNECT"}, 5, false, {}, false, 1},
    {"a tail matches as soon as its own characters came", "CONNECT 2400", {"CONNECT 2400", "NNECT"}, 5, false, {}, false, 2},
    {"the breaking character is not retried", "CCONNECT", {"CONNECT", "NNECT"}, 5, false, {}, false, 2},
    {"the breaking character is not retried, alone", "CCONNECT", {"CONNECT"}, 2, false, {}, false, -1},
    {"lower-case answers match", "connect", {"CONNECT"}, 5, false, {}, false, 1},
    {"lower-case targets match", "BUSY\r\n", {"NO CARRIER", "busy"}, 5, false, {}, false, 2},
    {"NUL from the line is dropped", std::string("CON\0NECT", 8), {"CONNECT"}, 5, false, {}, false, 1},
    {"seven-bit mask", "\xC3ONNECT", {"CONNECT"}, 2, false, {}, true, 1},
    {"bit 7 counts without the mask", "\xC3ONNECT", {"CONNECT"}, 2, false, {}, false, -1},
    {"a byte the mask turns into NUL still breaks a match", "CON\x80NECT", {"CONNECT"}, 2, false, {}, true, -1},
    {"Esc", "", {"OK"}, 5, false, {serial::kKeyEsc}, false, 0},
    {"space skips when allowed", "", {"OK"}, 5, true, {' '}, false, -2},
    {"space is ignored otherwise", "", {"OK"}, 2, false, {' '}, false, -1},
    {"other keys are thrown away", "", {"OK"}, 2, true, {'a', serial::kKeyF1}, false, -1},
    {"silence times out", "", {"OK"}, 3, false, {}, false, -1},
    {"ten targets", "RING", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ING"}, 5, false, {}, false, 10},
};

TEST_F(Reply, WaitForCases) {
  Open();
  for (const WaitCase& c : kWaitCases) {
    SCOPED_TRACE(c.what);
    // Empties both the line and the driver's buffer, or the rest of one case could match in the
    // next.
    line_->incoming.clear();
    uint8_t drain;
    while (serial::ReceiveChar(drain)) {}
    Incoming(c.input);
    if (!c.keys.empty()) sim_.Pause(100);
    for (uint16_t k : c.keys) sim_.Key(k);
    // Set for every case because it is a global that would carry over.
    serial::SevenBitMask = c.sevenBit;
    const uint64_t before = sim_.Micros();
    EXPECT_EQ(serial::WaitFor(c.targets.data(), int(c.targets.size()), c.seconds, c.allowSkip, false), c.result);
    // Time is counted in whole ticks and may come out a little short: 2 s round to 36 ticks, about
    // 1.98 s. The allowance is roughly one tick.
    if (c.result == -1) EXPECT_GE(sim_.Micros() - before, uint64_t(c.seconds * 1e6) - 60'000);
    EXPECT_EQ(sim_.KeysLeft(), 0u);
  }
}

// A wait tells the machine its end, yet one that begins after the program
// idled (a pause, the bytes arriving meanwhile) takes what the driver
// already holds at once, not at the end of the wait.
TEST_F(Reply, AWaitAfterAPauseTakesWhatCameMeanwhileAtOnce) {
  sim_.SetPollWaitMicros(UINT64_MAX);  // no poll wakes it, as on Linux
  Open();
  Incoming("PASSWORD");
  // The eight characters take 33 ms at 2400 bit/s, so all of them are in the driver's buffer
  // before the wait begins.
  serial::WaitMs(200);
  const std::string t[] = {"PASSWORD"};
  const uint64_t before = sim_.Micros();
  EXPECT_EQ(serial::WaitFor(t, 1, 5, false, false), 1);
  EXPECT_LE(sim_.Micros() - before, 120'000u);  // the two ticks it always took
}

TEST_F(Reply, ZeroSecondsReadsNothing) {
  Open();
  Incoming("CONNECT");
  const std::string t[] = {"CONNECT"};
  // With 0 seconds the wait ends before it takes a byte, even one that would match; the whole word
  // is still there to be read afterwards.
  EXPECT_EQ(serial::WaitFor(t, 1, 0, false, false), -1);
  std::string left;
  pc::Delay(100);
  for (uint8_t c; serial::ReceiveChar(c);) left += char(c);
  EXPECT_EQ(left, "CONNECT");
}

TEST_F(Reply, WaitForEchoesToTheTextOutputOrAnsi) {
  Open();
  screen::SetTextWindow(1, 1, 80, 25);
  screen::TextGotoXY(1, 1);
  Incoming("\x1b[1mOK");
  const std::string t[] = {"OK"};
  // The last argument selects ANSI output: the escape sequence sets bold and is not shown, so OK
  // stands at column 1 in bright white, 0x0F. Below, false sends the text through the plain
  // output, where CR LF leads to row 2.
  EXPECT_EQ(serial::WaitFor(t, 1, 5, false, true), 1);
  EXPECT_EQ(sim_.Row(1).substr(0, 2), "OK");
  EXPECT_EQ(sim_.Attr(1, 1), 0x0F);
  Incoming("\r\nOK");
  EXPECT_EQ(serial::WaitFor(t, 1, 5, false, false), 1);
  EXPECT_EQ(sim_.Row(2).substr(0, 2), "OK");
}

TEST_F(Reply, CharactersPastTheDeadlineStillTimeOut) {
  drip_ = true;
  Open();
  const std::string t[] = {"CONNECT"};
  const uint64_t before = sim_.Micros();
  // A character every 10 ms means the wait is hardly ever idle, so it has to look at the deadline
  // between characters too and not only in silence.
  EXPECT_EQ(serial::WaitFor(t, 1, 1, false, false), -1);
  EXPECT_LT(sim_.Micros() - before, 1'200'000u);
}

// What arrived while the program was busy elsewhere (the dialers' pauses
// after sending) waits in the driver's buffer; the waits work through it at
// once instead of sleeping a clock tick between characters as if the
// program were idle.
TEST_F(Reply, WaitsWorkThroughWhatArrivedMeanwhileAtOnce) {
  Open();
  // WaitForText gives up at once without carrier, so the second of the two waits needs it.
  line_->carrier = true;
  const std::string backlog = "C D/CAPAL/12,your id\r\n" + std::string(200, '.') + "\r\nPASSWORD";
  const std::string t[] = {"PASSWORD"};
  using Wait = int16_t (*)(const std::string* target);
  const Wait waits[] = {
      [](const std::string* target) { return serial::WaitFor(target, 1, 5, false, false); },
      [](const std::string* target) { return serial::WaitForText(*target, 5, false); },
  };
  for (const Wait wait : waits) {
    Incoming(backlog);
    serial::WaitMs(1500);  // the whole backlog arrives meanwhile, at 2400 bit/s
    // 232 characters take just under 1 s to arrive. Were one still on the line, the time measured
    // below would include its transmission and not just the work on the buffer.
    ASSERT_EQ(serial::ReceivedCount(), int(backlog.size()));
    const uint64_t before = sim_.Micros();
    EXPECT_EQ(wait(t), 1);
    EXPECT_LT(sim_.Micros() - before, 55'000u);  // virtual time: less than one clock tick
  }
}

class ReplyAtMidnight : public Reply {
 protected:
  // Static, because it is called for the base class argument before the object exists.
  static sim::Options LateEvening() {
    sim::Options o;
    o.hour = 23;
    o.minute = 59;
    o.second = 58;
    return o;
  }
  ReplyAtMidnight() : Reply(LateEvening()) {}
};

TEST_F(ReplyAtMidnight, MidnightEndsTheWait) {
  Open();
  const std::string t[] = {"CONNECT"};
  const uint64_t before = sim_.Micros();
  // Two seconds are left in the day, so the 30 s wait is cut off after about 2.
  EXPECT_EQ(serial::WaitFor(t, 1, 30, false, false), -1);
  EXPECT_LT(sim_.Micros() - before, 3'000'000u);
  EXPECT_EQ(serial::WaitForText("@", 30, false), -1);  // no carrier
}

TEST_F(Reply, WaitForText) {
  Open();
  shell::IgnoreCarrier = true;
  Incoming("@");
  // Giving up for want of carrier takes nothing from the line: the same @ is what the next call
  // matches once carrier is there.
  EXPECT_EQ(serial::WaitForText("@", 3, false), -1);  // no carrier, even with -C
  line_->carrier = true;
  EXPECT_EQ(serial::WaitForText("@", 3, false), 1);
  // An empty text counts as found without any input.
  EXPECT_EQ(serial::WaitForText("", 3, false), 1);
  Incoming("xx@x");
  EXPECT_EQ(serial::WaitForText("x@x", 2, false), -1);  // the second x is not tried again
  Incoming("X@X");
  EXPECT_EQ(serial::WaitForText("x@x", 2, false), 1);
  EXPECT_EQ(serial::WaitForText("@", 2, false), -1);
  sim_.Pause(500);
  sim_.Key(serial::kKeyEsc);
  EXPECT_EQ(serial::WaitForText("@", 5, false), 0);
}

TEST_F(Reply, EchoUntilQuietShowsEverythingThenStops) {
  Open();
  screen::SetTextWindow(1, 1, 80, 25);
  screen::TextGotoXY(1, 1);
  Incoming("Telenet");
  const uint64_t before = sim_.Micros();
  serial::EchoUntilQuiet();
  EXPECT_EQ(sim_.Row(1).substr(0, 7), "Telenet");
  // One second without a character ends the echo; the seven characters themselves take about 30
  // ms.
  EXPECT_GE(sim_.Micros() - before, 1'000'000u);
  EXPECT_LT(sim_.Micros() - before, 1'300'000u);
}

TEST_F(Reply, SetProtocolChangesTheLineNotTheConfiguration) {
  Open();
  struct Case {
    char key;
    char parity;
    int data, stop;
  };
  for (const Case c : {Case{'1', 'E', 7, 1}, Case{'2', 'N', 8, 2}, Case{'n', 'N', 8, 1}, Case{'N', 'N', 8, 1}}) {
    // Clears what the case before left behind, so the values checked must come from this call, the
    // speed included.
    line_->settings = {};
    serial::SetProtocol(c.key);
    pc::Yield();
    EXPECT_EQ(line_->settings.parity, c.parity) << c.key;
    EXPECT_EQ(line_->settings.dataBits, c.data) << c.key;
    EXPECT_EQ(line_->settings.stopBits, c.stop) << c.key;
    EXPECT_EQ(line_->settings.baud, 2400u);
  }
  EXPECT_EQ(config::Cfg.DataStopParity, "8N1");
}

TEST_F(Reply, SetProtocolShowsItsMessageForFourSeconds) {
  Open();
  const uint64_t before = sim_.Micros();
  serial::SetProtocol('2');
  EXPECT_GE(sim_.Micros() - before, 3'950'000u);
  EXPECT_LT(sim_.Micros() - before, 4'200'000u);
  EXPECT_EQ(sim_.Row(11).find("Current protocol"), std::string::npos);  // closed again
}

TEST_F(Reply, AdoptPortSettingsFromTheRegistersFound) {
  struct Case {
    uint8_t dll, lcr;
    int32_t baud;
    const char* format;
  };
  // The divisor's low byte tells the speed: 0x60 is 96, and 115200 / 96 = 1200. 300 needs 384,
  // which is 0x180, and goes by the low byte 0x80 alone. In the last two rows neither the divisor
  // nor the format is one that is adopted, and the 1200 and 8N2 set beforehand remain.
  const Case cases[] = {{0x80, 0x03, 300, "8N1"},   {0x60, 0x07, 1200, "8N2"}, {0x30, 0x1A, 2400, "7E1"},
                        {0x18, 0x03, 4800, "8N1"},  {0x0C, 0x03, 9600, "8N1"}, {0x06, 0x1B, 1200, "8N2"},
                        {0x03, 0x02, 1200, "8N2"}};
  for (const Case& c : cases) {
    // The port must be closed before the registers are written by hand, so that Open() meets them
    // as a previous program would have left them.
    serial::ClosePort(false);
    config::Cfg.Baud = 1200;
    config::Cfg.DataStopParity = "8N2";
    // Bit 7 opens the divisor for the two writes that follow; the last write sets the format and
    // closes it again.
    pc::Out(0x3FB, 0x80);
    pc::Out(0x3F8, c.dll);
    pc::Out(0x3F9, 0);
    pc::Out(0x3FB, c.lcr);
    // Opening programs 2400 8N1 itself, so AdoptPortSettings can only go by what was noted before
    // that.
    Open();
    serial::AdoptPortSettings();
    EXPECT_EQ(config::Cfg.Baud, c.baud) << int(c.dll);
    EXPECT_EQ(config::Cfg.DataStopParity, c.format) << int(c.lcr);
  }
}

TEST_F(Reply, APortKeepsWhatThePreviousProgramSet) {
  // The speed equals the one already configured, so it is the change from 8N1 to 7E1 that shows
  // the settings were adopted.
  found_ = pc::LineSettings{2400, 7, 'E', 1};
  Open();
  serial::AdoptPortSettings();
  EXPECT_EQ(config::Cfg.Baud, 2400);
  EXPECT_EQ(config::Cfg.DataStopParity, "7E1");
}

TEST_F(Reply, HangUpDropsDtrAndReopens) {
  // Open() uses 2400 8N1 whatever the configuration says; finding 9600 7E1 afterwards shows that
  // HangUp reopens with the configured values.
  config::Cfg.Baud = 9600;
  config::Cfg.DataStopParity = "7E1";
  Open();
  // Opening raised DTR and was logged. From here on the log has to read exactly one drop and one
  // rise.
  dtrLog_.clear();
  serial::HangUp();
  pc::Yield();
  EXPECT_EQ(dtrLog_, "01");
  EXPECT_TRUE(serial::PortIsOpen());
  EXPECT_EQ(line_->settings.baud, 9600u);
  EXPECT_EQ(line_->settings.parity, 'E');
  EXPECT_EQ(line_->settings.dataBits, 7);
  EXPECT_TRUE(pc::InterruptsEnabled());
}

}  // namespace
