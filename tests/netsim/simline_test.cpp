// The simulated world as a line device: a simulated PC wired to it through
// its UART and the program's own serial driver and reply waits, in virtual
// time; and the "sim:" opener.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "config/user_config.h"
#include "platform/pc.h"
#include "platform/sim/netsim_line.h"
#include "platform/sim/sim.h"
#include "screen/ansi.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/driver.h"
#include "serial/reply.h"
#include "serial/ticks.h"
#include "shell/flags.h"
#include "../support/boot.h"

namespace {

TEST(NetsimLine, TellsWhenTheWorldHasSomethingNewAndMovesWithTheGivenTime) {
  auto world = std::make_shared<netsim::World>(netsim::DefaultScenario());
  pc::NetsimLine dev(world);
  dev.Configure({2400, 8, 'N', 1});
  dev.Advance(1'000'000);
  EXPECT_EQ(dev.MicrosToNextEvent(1'000'000), UINT64_MAX);  // an idle modem only reacts
  dev.Write(reinterpret_cast<const uint8_t*>("AT\r"), 3);
  const uint64_t wait = dev.MicrosToNextEvent(1'000'000);
  EXPECT_EQ(wait, 4166u);  // the first echoed byte, ten bits at 2400 bit/s
  uint8_t b[64];
  EXPECT_EQ(dev.Read(b, sizeof b), 0u);
  dev.Advance(1'000'000 + wait);
  EXPECT_EQ(dev.Read(b, sizeof b), 1u);
  EXPECT_EQ(b[0], 'A');
  dev.Advance(2'000'000);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), dev.Read(b, sizeof b)), "T\r\r\nOK\r\n");
  EXPECT_FALSE(dev.Carrier());
}

// A host the bridge reaches at once, which has a descriptor to sleep on.
class WakingHost final : public netsim::Stream {
 public:
  State state() override { return State::Open; }
  size_t Read(uint8_t*, size_t) override { return 0; }
  void Write(const uint8_t*, size_t) override {}
  int WakeFd() override { return 42; }
};

// What the line brings (bit 7 cleared) while seconds pass after text goes out.
std::string Say(pc::NetsimLine& dev, uint64_t& now, const std::string& text, int seconds) {
  dev.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::string got;
  uint8_t b[256];
  for (int step = 0; step < seconds * 10; ++step) {
    dev.Advance(now += 100'000);
    for (size_t n; (n = dev.Read(b, sizeof b)) > 0;)
      for (size_t i = 0; i < n; ++i) got += char(b[i] & 0x7F);
  }
  return got;
}

// A call on a bridged board gives the line device the host's descriptor,
// so that the program sleeps on it rather than on a timer.
TEST(NetsimLine, ABridgedCallIsWokenByItsHostsDescriptor) {
  netsim::Scenario s = netsim::DefaultScenario();
  netsim::Bbs board;
  board.number = "555-0777";
  board.bridge = "bbs.example.org:23";
  s.cities[0].bbs.push_back(board);
  auto world = std::make_shared<netsim::World>(s);
  world->SetConnector([](const std::string&, uint16_t) { return std::make_unique<WakingHost>(); });
  pc::NetsimLine dev(world);
  dev.Configure({2400, 8, 'N', 1});
  uint64_t now = 1'000'000;
  EXPECT_NE(Say(dev, now, "ATDT555-1212\r", 5).find("CONNECT"), std::string::npos);
  EXPECT_NE(Say(dev, now, "\r", 3).find("TERMINAL="), std::string::npos);
  EXPECT_NE(Say(dev, now, "D1\r", 3).find("@"), std::string::npos);
  EXPECT_NE(Say(dev, now, "C D/CAPAL/24,your id\r", 2).find("PASSWORD"), std::string::npos);
  EXPECT_NE(Say(dev, now, "enter it here\r", 4).find("CAPAL CONNECTED"), std::string::npos);
  EXPECT_EQ(dev.Fd(), -1);
  EXPECT_NE(Say(dev, now, "ATDT555-0777\r", 10).find("CONNECT"), std::string::npos);
  EXPECT_EQ(dev.Fd(), 42);
  EXPECT_EQ(dev.MicrosToNextEvent(now), UINT64_MAX);  // no timer: the descriptor wakes it
}

// A simulated PC with the program's serial driver on COM1, its port wired to
// the built-in world.
class SimulatedPc : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_.SetLineFactory(sim::NetsimLineFactory(world_));
    test_support::StartSerialLine();
    ASSERT_TRUE(serial::OpenPort(1, 1200, 'N', 8, 2));
  }
  void TearDown() override { serial::ClosePort(true); }
  int16_t WaitFor(std::vector<std::string> targets, double seconds) {
    return serial::WaitFor(targets.data(), int(targets.size()), seconds, false, false);
  }

  std::shared_ptr<netsim::World> world_ = std::make_shared<netsim::World>(netsim::DefaultScenario());
  sim::Pc sim_;
};

TEST_F(SimulatedPc, DialsTelenetAndReachesACityThroughTheSerialDriver) {
  serial::SendString("ATDT555-1212\r");
  EXPECT_EQ(WaitFor({"RING", "BUSY", "LINE", "CONNECT"}, 30), 1);
  EXPECT_EQ(WaitFor({"RING", "BUSY", "LINE", "CONNECT"}, 30), 4);
  EXPECT_TRUE(serial::CarrierPresent());
  serial::WaitMs(1000);
  serial::SendString("\r");
  serial::WaitMs(3000);
  serial::SendString("D\r");
  EXPECT_EQ(serial::WaitForText("=", 5, false), 1);
  serial::SendString("D1\r");
  serial::SendString("\r");
  EXPECT_EQ(serial::WaitForText("@", 3, false), 1);

  serial::SevenBitMask = true;
  serial::SendString("C D/CAPAL/24,your id\r");
  EXPECT_EQ(WaitFor({"PEND", "STILL", "PASS"}, 5), 3);
  serial::SendString("enter it here\r");
  EXPECT_EQ(WaitFor({"BUSY", "REJE", "ECTED", "NOT", "BAD"}, 20), 3);
  serial::SevenBitMask = false;
  serial::EchoUntilQuiet();
  serial::SendString("ATZ\r");
  EXPECT_EQ(WaitFor({"*", "OK", "ANSWER", "@"}, 8), 2);  // the outdial modem
  // Virtual time: the whole evening took simulated seconds.
  EXPECT_GT(sim_.Micros(), 8'000'000u);
}

TEST_F(SimulatedPc, DroppingDtrThroughTheDriverHangsUp) {
  serial::SendString("ATDT555-1212\r");
  ASSERT_EQ(WaitFor({"CONNECT"}, 30), 1);
  ASSERT_TRUE(serial::CarrierPresent());
  serial::ClosePort(true);
  ASSERT_TRUE(serial::OpenPort(1, 1200, 'N', 8, 2));
  serial::WaitMs(100);
  EXPECT_FALSE(serial::CarrierPresent());
}

TEST(SimWorldLine, OpensTheBuiltInWorldOrAScenarioFileAndTellsWhatIsWrongWithOne) {
  std::string error;
  auto dev = pc::OpenSimWorldLine("", error);
  ASSERT_TRUE(dev);
  EXPECT_FALSE(dev->Carrier());
  EXPECT_FALSE(pc::OpenSimWorldLine("/nonexistent/world.toml", error));
  EXPECT_EQ(error, "/nonexistent/world.toml: cannot be read (No such file or directory)");
  const std::string path = ::testing::TempDir() + "netsim_bad_world.toml";
  std::ofstream(path) << "[[telenet.access]]\nnumber = 5\n";
  EXPECT_FALSE(pc::OpenSimWorldLine(path, error));
  EXPECT_EQ(error, path + ":2: number must be a text in quotes");
  std::remove(path.c_str());
  // The port name "sim:" reaches this world, not the line devices' stand-in.
  auto named = pc::OpenLineDevice("sim:", error);
  ASSERT_TRUE(named) << error;
  EXPECT_FALSE(named->Carrier());
}

}  // namespace
