// A BBS number bridged to a host outside the world: the call rings until
// the host's connection is made, carries bytes both ways, and ends when the
// host hangs up; and the TCP stream that answers a telnet host's options.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "dialogue.h"
#include "platform/linux/netsim_server.h"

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
  EXPECT_EQ(host_.fromCaller, "guest\r");
  host_.state = Stream::State::Closed;  // the host hangs up
  EXPECT_EQ(c_.WaitFor({"NO CARRIER"}, 5), 1);
  EXPECT_EQ(DialBbs(c_, "555-0142", 'H'), BbsResult::Connected);  // the modem is free again
}

// A platform that sleeps on the host's descriptor needs no timer for it; one
// that cannot is given the timer.
TEST_F(BridgedBbs, ACallOnAHostWithADescriptorWaitsOnItInsteadOfATimer) {
  host_.state = Stream::State::Open;
  ASSERT_TRUE(ModemCheck(c_, 'R').goOn);
  c_.Send("D555-0777\r");
  ASSERT_EQ(c_.WaitForText("ONLINE", 10), 1);
  c_.WaitMs(1000);  // what the modem says has arrived
  EXPECT_TRUE(world_.WakeFds().empty());
  EXPECT_NE(world_.NextEventMicros(), UINT64_MAX);
  host_.wakeFd = 42;
  EXPECT_EQ(world_.WakeFds(), std::vector<int>{42});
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

TEST(ConnectTcp, AnswersATelnetHostsOptionsAndPassesItsData) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  std::string answers;
  std::thread host([&] {
    const int fd = ::accept(listener, nullptr, nullptr);
    const std::string hello = "\xFF\xFD\x18\xFF\xFB\x01hello";  // DO TTYPE, WILL ECHO, data
    ::send(fd, hello.data(), hello.size(), 0);
    char buffer[64];
    for (int reads = 0; reads < 50 && answers.size() < 6; ++reads) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      answers.append(buffer, size_t(n));
    }
    ::close(fd);
  });
  auto stream = ConnectTcp("127.0.0.1", ntohs(addr.sin_port));
  ASSERT_EQ(stream->state(), Stream::State::Open);
  std::string data;
  uint8_t buffer[64];
  for (int polls = 0; polls < 500 && data.size() < 5; ++polls) {
    data.append(reinterpret_cast<char*>(buffer), stream->Read(buffer, sizeof buffer));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  host.join();
  ::close(listener);
  EXPECT_EQ(data, "hello");
  EXPECT_EQ(answers, "\xFF\xFC\x18\xFF\xFD\x01");  // WONT TTYPE, DO ECHO
  for (int polls = 0; polls < 500 && stream->state() != Stream::State::Closed; ++polls) {
    stream->Read(buffer, sizeof buffer);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(stream->state(), Stream::State::Closed);
}

}  // namespace
}  // namespace netsim::testing
