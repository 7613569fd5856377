// A BBS number bridged to a host outside the world: the call rings until
// the host's connection is made, carries bytes both ways and ends when the
// host hangs up; the bridge answers the host's Telnet options as a BBS
// terminal does; and the platform's TCP stream connects beside the caller.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "dialogue.h"
#include "platform/linux/lines/bridge_stream.h"

namespace netsim::testing {
namespace {

// A host the test plays: its connection state and both directions of data.
struct FakeHost {
  Stream::State state = Stream::State::Connecting;
  std::string toCaller, fromCaller;
  std::string dialled;
  int wakeFd = -1;
};

class FakeStream final : public Stream {
 public:
  explicit FakeStream(FakeHost& host) : host_(host) {}
  State state() override { return host_.state; }
  size_t Read(uint8_t* buffer, size_t max) override {
    const size_t n = std::min(max, host_.toCaller.size());
    std::copy_n(host_.toCaller.begin(), n, buffer);
    host_.toCaller.erase(0, n);
    return n;
  }
  void Write(const uint8_t* data, size_t count) override { host_.fromCaller.append(reinterpret_cast<const char*>(data), count); }
  int WakeFd() override { return host_.wakeFd; }

 private:
  FakeHost& host_;
};

Scenario Bridged() {
  Scenario s = DefaultScenario();
  Bbs b;
  b.number = "555-0777";
  b.bridge = "bbs.example.org:2323";
  s.cities[0].bbs.push_back(b);
  return s;
}

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += char(c);
  return s;
}

constexpr int kIac = 255, kSb = 250, kSe = 240, kWill = 251, kWont = 252, kDo = 253, kDont = 254;
constexpr int kBinary = 0, kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31, kLinemode = 34;

class BridgedBbs : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.SetConnector([this](const std::string& host, uint16_t port) {
      host_.dialled = host + ":" + std::to_string(port);
      return std::make_unique<FakeStream>(host_);
    });
    ASSERT_TRUE(ReachCity(c_, "CAPAL"));
    c_.Purge();
  }
  void Online() {
    host_.state = Stream::State::Open;
    ASSERT_TRUE(ModemCheck(c_, 'R').goOn);
    c_.Send("D555-0777\r");
    ASSERT_EQ(c_.WaitForText("ONLINE", 10), 1);
    c_.TakeSeen();
  }
  // What the bridge sends the host once it has had time to answer.
  std::string Answer(const std::string& fromHost) {
    host_.fromCaller.clear();
    host_.toCaller = fromHost;
    c_.WaitMs(100);
    return std::exchange(host_.fromCaller, {});
  }
  World world_{Bridged()};
  Clock clock_;
  Caller c_{world_, clock_};
  FakeHost host_;
};

TEST_F(BridgedBbs, RingsUntilTheHostAnswersAndCarriesBytesBothWays) {
  ASSERT_TRUE(ModemCheck(c_, 'R').goOn);
  c_.Send("D555-0777\r");
  EXPECT_EQ(c_.WaitFor({"ANSWER"}, 20), -1);  // the host has not answered yet
  EXPECT_EQ(host_.dialled, "bbs.example.org:2323");
  host_.state = Stream::State::Open;
  EXPECT_EQ(c_.WaitFor({"ANSWER"}, 5), 1);
  EXPECT_EQ(c_.WaitForText("ONLINE", 10), 1);
  host_.toCaller = "Welcome from the Internet\r\n";
  EXPECT_EQ(c_.WaitFor({"Internet"}, 5), 1);
  c_.Send("guest\r");
  c_.WaitMs(100);
  EXPECT_EQ(host_.fromCaller, std::string("guest\r\0", 7));  // Telnet's CR outside binary mode
  host_.state = Stream::State::Closed;  // the host hangs up
  EXPECT_EQ(c_.WaitFor({"NO CARRIER"}, 5), 1);
  EXPECT_EQ(DialBbs(c_, "555-0142", 'H'), BbsResult::Connected);  // the modem is free again
}

// A host that never answers rings on until the outdial modem gives up, in
// its own words; the call is over and the board free for the next one.
TEST_F(BridgedBbs, AHostThatNeverAnswersFailsTheCallAtTheEndOfTheRinging) {
  ASSERT_TRUE(ModemCheck(c_, 'R').goOn);
  c_.Send("D555-0777\r");
  EXPECT_EQ(c_.WaitFor({"FAILED CALL"}, 25), -1);
  EXPECT_EQ(c_.WaitFor({"FAILED CALL"}, 10), 1);
  EXPECT_FALSE(world_.Occupied(&world_.scenario().cities[0].bbs.back()));
  ASSERT_TRUE(ModemCheck(c_, 'H').goOn);
  c_.TakeSeen();
  EXPECT_EQ(DialBbs(c_, "555-0777", 'H'), BbsResult::TimedOut);
  EXPECT_TRUE(c_.Saw("NO CARRIER"));
}

TEST_F(BridgedBbs, AnswersTheHostsOptionsAsABbsTerminal) {
  Online();
  const struct {
    const char* what;
    std::string host, bridge;
  } cases[] = {
      {"terminal type", Bytes({kIac, kDo, kTtype}), Bytes({kIac, kWill, kTtype})},
      {"terminal type asked", Bytes({kIac, kSb, kTtype, 1, kIac, kSe}),
       Bytes({kIac, kSb, kTtype, 0, 'A', 'N', 'S', 'I', kIac, kSe})},
      {"window size", Bytes({kIac, kDo, kNaws}), Bytes({kIac, kWill, kNaws, kIac, kSb, kNaws, 0, 80, 0, 25, kIac, kSe})},
      {"binary from the host", Bytes({kIac, kWill, kBinary}), Bytes({kIac, kDo, kBinary})},
      {"binary to the host", Bytes({kIac, kDo, kBinary}), Bytes({kIac, kWill, kBinary})},
      {"go-ahead suppressed", Bytes({kIac, kWill, kSga, kIac, kDo, kSga}), Bytes({kIac, kDo, kSga, kIac, kWill, kSga})},
      {"the host echoes", Bytes({kIac, kWill, kEcho}), Bytes({kIac, kDo, kEcho})},
      {"we do not echo", Bytes({kIac, kDo, kEcho}), Bytes({kIac, kWont, kEcho})},
      {"other options", Bytes({kIac, kDo, kLinemode, kIac, kWill, 200}), Bytes({kIac, kWont, kLinemode, kIac, kDont, 200})},
      {"asked again", Bytes({kIac, kDo, kTtype, kIac, kWill, kBinary}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Answer(c.host), c.bridge) << c.what;
}

TEST_F(BridgedBbs, AnIacInTheDataIsUndoubledFromTheHostAndDoubledToIt) {
  Online();
  host_.toCaller = "art \xFF\xFF\xDB\xB2 end\r\n";
  EXPECT_EQ(c_.WaitFor({"end"}, 5), 1);
  EXPECT_EQ(c_.TakeSeen(), "art \xFF\xDB\xB2 end");
  EXPECT_EQ(Answer(Bytes({kIac, kDo, kBinary})), Bytes({kIac, kWill, kBinary}));
  c_.Send("\xFF\r");
  c_.WaitMs(100);
  EXPECT_EQ(host_.fromCaller, "\xFF\xFF\r");  // binary: a CR goes as it is
}

// A host that sends faster than the caller's line carries is read only as
// the line catches up; nothing is lost or reordered.
TEST_F(BridgedBbs, AFloodFromTheHostWaitsInTheHostAtTheLinesPace) {
  Online();
  std::string art;
  for (int i = 0; art.size() < 20000; ++i) art += "line " + std::to_string(i) + "\r\n";
  host_.toCaller = art + "THE END";
  c_.WaitMs(1000);
  EXPECT_GT(host_.toCaller.size(), art.size() / 2);  // still with the host
  EXPECT_LE(c_.line().Unsent(), 2048u + 512u);
  EXPECT_EQ(c_.WaitFor({"THE END"}, 300), 1);
  EXPECT_EQ(c_.TakeSeen(), art + "THE END");
}

// A platform that sleeps on the host's descriptor needs no timer for it; one
// that cannot is given the timer.
TEST_F(BridgedBbs, ACallOnAHostWithADescriptorWaitsOnItInsteadOfATimer) {
  Online();
  c_.WaitMs(1000);  // what the modem says has arrived
  EXPECT_TRUE(world_.WakeFds().empty());
  EXPECT_NE(world_.NextEventMicros(), UINT64_MAX);
  host_.wakeFd = 42;
  EXPECT_EQ(world_.WakeFds(), std::vector<int>{42});
  EXPECT_EQ(c_.line().WakeFd(), 42);
  EXPECT_EQ(world_.NextEventMicros(), UINT64_MAX);
  host_.toCaller = "still there\r\n";
  world_.Advance(world_.Now() + 1);  // as a platform does when the descriptor is ready
  EXPECT_EQ(c_.WaitFor({"still there"}, 5), 1);
  host_.state = Stream::State::Closed;
  EXPECT_EQ(c_.WaitFor({"NO CARRIER"}, 5), 1);
  EXPECT_TRUE(world_.WakeFds().empty());  // the call is over
}

TEST_F(BridgedBbs, AHostThatCannotBeReachedFailsTheCall) {
  host_.state = Stream::State::Closed;
  ASSERT_TRUE(ModemCheck(c_, 'R').goOn);
  EXPECT_EQ(DialBbs(c_, "555-0777", 'R'), BbsResult::Failed);
  ASSERT_TRUE(ModemCheck(c_, 'H').goOn);
  c_.TakeSeen();
  EXPECT_EQ(DialBbs(c_, "555-0777", 'H'), BbsResult::TimedOut);
  EXPECT_TRUE(c_.Saw("NO CARRIER"));
}

// ---- The platform's TCP stream --------------------------------------------

// A loopback listener; with a full queue (backlog 0 and one connection
// waiting) further connects hang as they do to a host that never answers.
class Listener {
 public:
  explicit Listener(int backlog) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd_, backlog), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() {
    ::close(fd_);
    if (filler_ >= 0) ::close(filler_);
  }
  uint16_t port() const { return port_; }
  int fd() const { return fd_; }
  void FillQueue() {
    filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port_);
    ASSERT_EQ(::connect(filler_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  }

 private:
  int fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int filler_ = -1;
  uint16_t port_ = 0;
};

// Polls the stream until it leaves Connecting (a few seconds at most).
Stream::State Settled(Stream& stream) {
  for (int polls = 0; polls < 2500 && stream.state() == Stream::State::Connecting; ++polls)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return stream.state();
}

TEST(ConnectTcp, ConnectsBesideTheCallerAndPassesTheBytesAsTheyAre) {
  Listener listener(1);
  std::string received;
  std::thread host([&] {
    const int fd = ::accept(listener.fd(), nullptr, nullptr);
    const std::string hello = "\xFF\xFD\x18hello";  // DO TTYPE, data: the bridge's to answer
    ::send(fd, hello.data(), hello.size(), 0);
    char buffer[64];
    for (int reads = 0; reads < 50 && received.size() < 3; ++reads) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received.append(buffer, size_t(n));
    }
    ::close(fd);
  });
  auto stream = ConnectTcp("127.0.0.1", listener.port());
  ASSERT_EQ(Settled(*stream), Stream::State::Open);
  stream->Write(reinterpret_cast<const uint8_t*>("\xFF\r\n"), 3);
  std::string data;
  uint8_t buffer[64];
  for (int polls = 0; polls < 500 && data.size() < 8; ++polls) {
    data.append(reinterpret_cast<char*>(buffer), stream->Read(buffer, sizeof buffer));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  host.join();
  EXPECT_EQ(data, "\xFF\xFD\x18hello");
  EXPECT_EQ(received, "\xFF\r\n");
  for (int polls = 0; polls < 500 && stream->state() != Stream::State::Closed; ++polls) {
    stream->Read(buffer, sizeof buffer);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(stream->state(), Stream::State::Closed);
}

// A host that never answers keeps the stream connecting; the caller goes on
// meanwhile and can give the stream up at any time.
TEST(ConnectTcp, AHostThatNeverAnswersLeavesTheStreamConnecting) {
  Listener listener(0);
  listener.FillQueue();
  auto stream = ConnectTcp("127.0.0.1", listener.port());
  EXPECT_EQ(stream->state(), Stream::State::Connecting);
  uint8_t buffer[16];
  EXPECT_EQ(stream->Read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(stream->WakeFd(), -1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(stream->state(), Stream::State::Connecting);
  stream.reset();  // given up: its thread ends by itself
}

TEST(ConnectTcp, APortWhereNothingListensClosesTheStream) {
  uint16_t port = 0;
  {
    Listener gone(1);
    port = gone.port();
  }
  auto stream = ConnectTcp("127.0.0.1", port);
  EXPECT_EQ(Settled(*stream), Stream::State::Closed);
}

}  // namespace
}  // namespace netsim::testing
