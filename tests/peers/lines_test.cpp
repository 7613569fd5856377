// The line devices against programs nobody here wrote: a socat pty pair,
// ser2net serving a pty over RFC 2217, and pyserial's RFC 2217 server.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "peer.h"
#include "platform/line.h"

namespace {

using peers::Eventually;
using peers::ReadFd;
using peers::ReadLine;
using peers::Send;

// Runs the line devices opened by pc::OpenLineDevice against real server processes and
// pseudo-terminals, and checks data, line settings, carrier and the reason given for a lost line.
// The other side starts and answers in its own time, so most checks repeat a step through
// Eventually, often with an empty read that lets the device do its work. Fixtures start the server
// before they open the line, and tests are skipped where a needed program is missing. The string
// below has nine written characters; its length of 10 also takes in the literal's terminator, so
// it ends in CR NUL.
const std::string kAwkward("\xFF\x00\r\nAT\xFF\xFF\r", 10);  // IAC, NUL and CR

// These are the only settings that can be checked on a pty, which does not keep the word length or
// parity.
struct Termios {
  speed_t speed;
  bool twoStops;
};

Termios SettingsOf(int fd) {
  // Zeroed first, so that a failed query reads as speed 0 and one stop bit, which no test expects.
  termios t{};
  ::tcgetattr(fd, &t);
  return {cfgetospeed(&t), bool(t.c_cflag & CSTOPB)};
}

TEST(TtyPeer, SocatPtyPair) {
  if (!peers::Installed("socat")) GTEST_SKIP() << "socat is not installed (apt-get install socat)";
  peers::PtyPair pty;
  ASSERT_TRUE(pty.ready);
  std::string error;
  auto line = pc::OpenLineDevice(pty.dir + "/a", error);
  ASSERT_TRUE(line) << error;
  const int far = peers::OpenRaw(pty.dir + "/b");
  ASSERT_GE(far, 0);

  Send(*line, kAwkward);
  EXPECT_EQ(ReadFd(far, kAwkward.size()), kAwkward);
  ASSERT_EQ(::write(far, "OK\r\n\xFF", 5), 5);
  EXPECT_EQ(ReadLine(*line, 5), "OK\r\n\xFF");

  // No modem lines on a pty: no carrier, DTR and BREAK do nothing, no failure.
  line->SetDtr(false);
  line->SetDtr(true);
  line->SetRts(true);
  line->SetBreak(true);
  line->SetBreak(false);
  line->Advance(1'000'000);
  EXPECT_FALSE(line->Carrier());

  // A pty keeps 8 bits without parity whatever it is told; speed and stop
  // bits it takes.
  line->Configure({2400, 7, 'E', 2});
  // Read through the device's own descriptor, so this shows what Configure really set.
  const Termios ours = SettingsOf(line->Fd());
  EXPECT_EQ(ours.speed, speed_t(B2400));
  EXPECT_TRUE(ours.twoStops);
  ::close(far);
}

TEST(TtyPeer, AVanishedPtyDropsCarrierAndSwallowsWrites) {
  if (!peers::Installed("socat")) GTEST_SKIP() << "socat is not installed (apt-get install socat)";
  // Declared outside the block so that the device outlives the pty pair, which goes away at the
  // closing brace.
  std::unique_ptr<pc::LineDevice> line;
  {
    peers::PtyPair pty;
    ASSERT_TRUE(pty.ready);
    std::string error;
    line = pc::OpenLineDevice(pty.dir + "/a", error);
    ASSERT_TRUE(line) << error;
  }
  EXPECT_TRUE(Eventually([&] {
    uint8_t b[16];
    // The device finds out about the loss by reading; once it has, its descriptor turns negative.
    line->Read(b, sizeof b);
    return line->Fd() < 0;
  }));
  EXPECT_FALSE(line->Carrier());
  EXPECT_TRUE(line->Lost().starts_with("the line was lost: ")) << line->Lost();
  Send(*line, "still here");
  line->SetDtr(false);
  line->Release(false);
}

// Another process: it locks path with flock when asked, and lives until
// killed.
pid_t Holder(const std::string& path, bool flocks) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (flocks) ::flock(fd, LOCK_EX);
    (void)!::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char x;
  (void)!::read(ready[0], &x, 1);
  ::close(ready[0]);
  ::close(ready[1]);
  return pid;
}

void End(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A port is locked as minicom and picocom lock it: a port another process
// holds (by flock or by a live lock file) is not opened and the reason names
// the holder; a stale lock file is taken over; giving the line back, with
// DTR up (the hand-off) or down, leaves the port free for the next program.
TEST(TtyPeer, PortsAreLockedAsOtherSerialProgramsLockThem) {
  if (!peers::Installed("socat")) GTEST_SKIP() << "socat is not installed (apt-get install socat)";
  peers::PtyPair pty;
  ASSERT_TRUE(pty.ready);
  const std::string device = std::filesystem::canonical(pty.dir + "/a");
  const bool lockFiles = ::access("/var/lock", W_OK) == 0;
  const std::string lockFile = "/var/lock/LCK.." + device.substr(device.rfind('/') + 1);
  std::string error;

  pid_t other = Holder(device, true);
  EXPECT_FALSE(pc::OpenLineDevice(pty.dir + "/a", error));
  EXPECT_EQ(error, pty.dir + "/a: in use by another program (process " + std::to_string(other) + ")");
  End(other);

  if (lockFiles) {
    other = Holder(device, false);
    std::FILE* f = std::fopen(lockFile.c_str(), "w");
    std::fprintf(f, "%10d\n", int(other));
    std::fclose(f);
    EXPECT_FALSE(pc::OpenLineDevice(device, error));
    EXPECT_EQ(error, device + ": in use by another program (process " + std::to_string(other) + ")");
    End(other);  // its lock file is stale now
  }
  for (const bool dtrUp : {true, false}) {
    auto line = pc::OpenLineDevice(pty.dir + "/a", error);
    ASSERT_TRUE(line) << error;
    if (lockFiles) EXPECT_EQ(std::stoi(Slurp(lockFile)), int(::getpid()));
    const int next = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_NE(::flock(next, LOCK_EX | LOCK_NB), 0);
    line->Release(dtrUp);
    EXPECT_EQ(::flock(next, LOCK_EX | LOCK_NB), 0) << "released with DTR " << (dtrUp ? "up" : "down");
    EXPECT_FALSE(std::filesystem::exists(lockFile));
    ::close(next);
  }
}

TEST(TtyPeer, NamesThatAreNoSerialPort) {
  std::string error;
  EXPECT_FALSE(pc::OpenLineDevice("/nonexistent/ttyZ9", error));
  EXPECT_NE(error.find("/nonexistent/ttyZ9"), std::string::npos);
  // This path exists and can be opened but is no terminal. The next address lacks a port, and the
  // last has a port with no server behind it.
  EXPECT_FALSE(pc::OpenLineDevice("/dev/null", error));
  EXPECT_FALSE(pc::OpenLineDevice("tcp://127.0.0.1", error));
  EXPECT_FALSE(pc::OpenLineDevice("rfc2217://127.0.0.1:" + std::to_string(peers::FreePort()), error));
}

// A connect that fails says why, whether the failure comes at once (a
// broadcast address has no route for TCP) or from the far end.
TEST(TcpPeer, AConnectThatFailsSaysWhy) {
  const struct {
    std::string address, why;
  } cases[] = {
      {"255.255.255.255:23", std::strerror(ENETUNREACH)},
      {"127.0.0.1:" + std::to_string(peers::FreePort()), std::strerror(ECONNREFUSED)},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(pc::OpenLineDevice("tcp://" + c.address, error));
    EXPECT_EQ(error, "cannot connect to " + c.address + ": " + c.why);
  }
}

TEST(TcpPeer, RawStreamWithCarrierWhileConnected) {
  if (!peers::Installed("socat")) GTEST_SKIP() << "socat is not installed (apt-get install socat)";
  const int port = peers::FreePort();
  // The server answers only after four bytes, the length of "ATZ\r", and then ends, which closes
  // the connection and gives the carrier check its cue. It takes a single connection, so the
  // attempt that succeeds is the one the test goes on with.
  peers::Process server({"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
                         "SYSTEM:head -c 4 >/dev/null; echo OK"});
  std::unique_ptr<pc::LineDevice> line;
  std::string error;
  // The server needs a moment before it listens, and until then each attempt fails and returns
  // null.
  ASSERT_TRUE(Eventually([&] {
    line = pc::OpenLineDevice("tcp://127.0.0.1:" + std::to_string(port), error);
    return line != nullptr;
  })) << error;
  EXPECT_TRUE(line->Carrier());
  line->SetDtr(false);  // no modem lines on a raw stream
  line->Configure({300, 7, 'E', 1});
  Send(*line, "ATZ\r");
  EXPECT_EQ(ReadLine(*line, 3), "OK\n");
  EXPECT_TRUE(Eventually([&] {  // the server ends: carrier drops
    ReadLine(*line, 0, 0);
    return !line->Carrier();
  }));
  Send(*line, "lost");
  EXPECT_EQ(line->Fd(), -1);
  EXPECT_EQ(line->Lost(), "the line was lost: the server closed the connection");
}

// ser2net 4 serving one end of a socat pty pair over RFC 2217.
class Ser2net : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!peers::Installed("socat") || !peers::Installed("ser2net"))
      GTEST_SKIP() << "socat or ser2net is not installed (apt-get install socat ser2net)";
    ASSERT_TRUE(pty_.ready);
    port_ = peers::FreePort();
    const std::string config = pty_.dir + "/ser2net.yaml";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // ser2net reads it.
    std::ofstream(config) << "connection: &con1\n"
                          << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << port_ << "\n"
                          << "  connector: serialdev," << pty_.dir << "/b,9600n81,local\n";
    // With -n the server stays in the foreground, so the process held here is ser2net itself and
    // not a parent that has already exited.
    server_ = std::make_unique<peers::Process>(
        std::vector<std::string>{"ser2net", "-n", "-u", "-c", config, "-P", pty_.dir + "/pid"});
    std::string error;
    ASSERT_TRUE(Eventually([&] {
      line_ = pc::OpenLineDevice("rfc2217://127.0.0.1:" + std::to_string(port_), error);
      return line_ != nullptr;
    })) << error;
    far_ = peers::OpenRaw(pty_.dir + "/a");
    // A second descriptor on the end that ser2net serves, used only to look at its settings.
    // Reading data from it would take bytes away from the server.
    served_ = ::open((pty_.dir + "/b").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  // This runs even when SetUp skips or fails early, which is why both descriptors start at -1 and
  // are tested first.
  void TearDown() override {
    if (far_ >= 0) ::close(far_);
    if (served_ >= 0) ::close(served_);
  }
  // Lets the device talk until the served end has the settings (a pty keeps
  // 8 bits without parity, so only speed and stop bits can be seen there).
  bool Reaches(speed_t speed, bool twoStops) {
    return Eventually([&] {
      ReadLine(*line_, 0, 0);
      const Termios t = SettingsOf(served_);
      return t.speed == speed && t.twoStops == twoStops;
    });
  }

  // Members are destroyed in reverse order, so the line closes before its server stops, and the
  // pty pair goes last. Keep this order.
  peers::PtyPair pty_;
  int port_ = 0;
  std::unique_ptr<peers::Process> server_;
  std::unique_ptr<pc::LineDevice> line_;
  int far_ = -1, served_ = -1;
};

TEST_F(Ser2net, DataBothWays) {
  // Telnet sends a data byte FF doubled. The string has one FF alone and two in a row, so a slip
  // in doubling or undoing it changes what arrives.
  Send(*line_, kAwkward);
  EXPECT_EQ(ReadFd(far_, kAwkward.size()), kAwkward);
  ASSERT_EQ(::write(far_, kAwkward.data(), kAwkward.size()), ssize_t(kAwkward.size()));
  EXPECT_EQ(ReadLine(*line_, kAwkward.size()), kAwkward);
}

TEST_F(Ser2net, SpeedAndFormatReachThePty) {
  line_->Configure({2400, 7, 'E', 1});
  EXPECT_TRUE(Reaches(B2400, false));
  // Each step asks for a speed different from the one before, starting from the configured 9600,
  // so a check cannot pass on old settings.
  line_->Configure({19200, 8, 'N', 2});
  EXPECT_TRUE(Reaches(B19200, true));
  line_->Configure({300, 8, 'N', 1});
  EXPECT_TRUE(Reaches(B300, false));
}

TEST_F(Ser2net, UnansweredModemLineRequestsBlockNothing) {
  for (int i = 0; i < 20; ++i) {
    line_->SetDtr(i % 2);
    line_->SetRts(i % 2);
  }
  Send(*line_, "ATZ\r");
  // DTR is held low for half a second before its last raise; the bytes follow it.
  EXPECT_TRUE(Eventually([&] {
    line_->Advance(0);
    return line_->MicrosToNextEvent(0) == UINT64_MAX;
  }));
  EXPECT_EQ(ReadFd(far_, 4), "ATZ\r");
  ASSERT_EQ(::write(far_, "OK", 2), 2);
  EXPECT_EQ(ReadLine(*line_, 2), "OK");
}

// pyserial's PortManager over a fake port whose carrier the test sets.
class Pyserial : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!peers::Installed("python3") || std::system("/usr/bin/python3 -c 'import serial.rfc2217' 2>/dev/null") != 0)
      GTEST_SKIP() << "/usr/bin/python3 with pyserial is missing (apt-get install python3-serial)";
    std::vector<std::string> argv{"/usr/bin/python3", ZOLT_PEER_DIR "/rfc2217_fake_port.py"};
    argv.insert(argv.end(), serverArgs_.begin(), serverArgs_.end());
    server_ = std::make_unique<peers::Process>(argv);
    const std::string port = server_->LineStartingWith("port ");
    ASSERT_FALSE(port.empty());
    std::string error;
    line_ = pc::OpenLineDevice("rfc2217://127.0.0.1:" + port.substr(5), error);
    ASSERT_TRUE(line_) << error;
  }
  // The server reports the change while the device keeps talking.
  bool ServerSays(const std::string& text) {
    ReadLine(*line_, 0, 50);
    return server_->LineStartingWith(text, 3000) == text;
  }
  bool CarrierBecomes(bool on) {
    return Eventually([&] {
      ReadLine(*line_, 0, 0);
      return line_->Carrier() == on;
    });
  }

  std::vector<std::string> serverArgs_;
  // The server is declared first so that the line is destroyed before it.
  std::unique_ptr<peers::Process> server_;
  std::unique_ptr<pc::LineDevice> line_;
};

TEST_F(Pyserial, CarrierChangesAreSeen) {
  EXPECT_TRUE(CarrierBecomes(false));
  server_->WriteLine("cd 1");
  EXPECT_TRUE(CarrierBecomes(true));
  server_->WriteLine("cd 0");
  EXPECT_TRUE(CarrierBecomes(false));
}

TEST_F(Pyserial, DtrBreakAndSpeedReachTheServer) {
  line_->SetDtr(true);
  EXPECT_TRUE(ServerSays("dtr True"));
  line_->SetDtr(false);
  EXPECT_TRUE(ServerSays("dtr False"));
  line_->SetBreak(true);
  EXPECT_TRUE(ServerSays("break_condition True"));
  line_->SetBreak(false);
  EXPECT_TRUE(ServerSays("break_condition False"));
  line_->Configure({1200, 8, 'N', 1});
  EXPECT_TRUE(ServerSays("baudrate 1200"));
}

// The server's reports with its time.
class PyserialTimed : public Pyserial {
 protected:
  PyserialTimed() { serverArgs_ = {"--times"}; }
  // The server's time of its next report that starts with text; -1 for none.
  double TimeOf(const std::string& text) {
    const std::string line = server_->LineStartingWith(text + " at ", 3000);
    return line.empty() ? -1 : std::stod(line.substr(text.size() + 4));
  }
};

// A hang-up drops DTR and raises it again at once: the server sees DTR low
// for half a second, which a modem notices, and what was sent meanwhile
// comes after the raise. The device does not wait for it: its own timer
// raises DTR at one of its next looks.
TEST_F(PyserialTimed, AHangUpHoldsDtrLowForHalfASecondAtTheServer) {
  line_->SetDtr(true);
  ASSERT_GE(TimeOf("dtr True"), 0);
  line_->SetDtr(false);
  line_->SetDtr(true);
  Send(*line_, "ATZ\r");
  EXPECT_LE(line_->MicrosToNextEvent(0), 500'000u);
  EXPECT_TRUE(Eventually([&] {
    line_->Advance(0);
    return line_->MicrosToNextEvent(0) == UINT64_MAX;
  }));
  const double low = TimeOf("dtr False"), high = TimeOf("dtr True"), data = TimeOf("data 41545a0d");
  ASSERT_GE(low, 0);
  ASSERT_GE(high, 0);
  EXPECT_GE(high - low, 0.5);
  EXPECT_GE(data, high);
}

TEST_F(Pyserial, DataBothWays) {
  Send(*line_, std::string("AT\xFF\r", 4));
  // The server reports the bytes in hex: 41 54 is "AT", and the single ff shows that the doubling
  // used on the wire was undone.
  EXPECT_TRUE(ServerSays("data 4154ff0d"));
  server_->WriteLine("send 4f4bff0d0a");
  EXPECT_EQ(ReadLine(*line_, 5), "OK\xFF\r\n");
}

// The server vanishes mid-session, closing the connection or resetting it:
// carrier drops, the device stops watching its descriptor, what is sent is
// swallowed, the line is given back, and the device tells why.
struct Vanishing {
  // This is both the command given to the server and the suffix of the test name, so it may hold
  // only letters, digits and underscores.
  const char* how;
  // The end of the text from Lost(). For a reset it is the system's own error message.
  const char* why;
};
void PrintTo(const Vanishing& v, std::ostream* os) { *os << v.how; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one from Pyserial.
class PyserialGone : public Pyserial, public ::testing::WithParamInterface<Vanishing> {};

TEST_P(PyserialGone, CarrierDropsAndTheDeviceTellsWhy) {
  // Carrier is raised first so that its absence later is a real drop and not the starting state.
  server_->WriteLine("cd 1");
  ASSERT_TRUE(CarrierBecomes(true));
  EXPECT_EQ(line_->Lost(), "");
  server_->WriteLine(GetParam().how);
  EXPECT_TRUE(Eventually([&] {
    ReadLine(*line_, 0, 0);
    return line_->Fd() < 0;
  }));
  EXPECT_FALSE(line_->Carrier());
  EXPECT_EQ(line_->Lost(), std::string("the line was lost: ") + GetParam().why);
  Send(*line_, "anyone there?");
  line_->SetDtr(false);
  line_->Release(false);
}

INSTANTIATE_TEST_SUITE_P(Ways, PyserialGone,
                         ::testing::Values(Vanishing{"close", "the server closed the connection"},
                                           Vanishing{"reset", "Connection reset by peer"}),
                         [](const auto& info) { return std::string(info.param.how); });

// A server of one connection on loopback: its listening socket and port.
struct OneServer {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int port = 0;
  OneServer() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener, 1) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
  }
  ~OneServer() { ::close(listener); }
};

// A server that takes the connection and closes it at once, before the
// option is agreed: the device is not opened, and the error says why.
TEST(Rfc2217Peer, AServerThatClosesAtOnceIsNoLine) {
  const OneServer one;
  ASSERT_NE(one.port, 0);
  const int listener = one.listener;
  std::thread server([listener] { ::close(::accept(listener, nullptr, nullptr)); });
  std::string error;
  const std::string address = "127.0.0.1:" + std::to_string(one.port);
  EXPECT_FALSE(pc::OpenLineDevice("rfc2217://" + address, error));
  EXPECT_EQ(error, address + ": the server closed the connection");
  server.join();
}

// A server that asks for Telnet options without end and reads nothing: the
// answers owed to it are not kept without end, the line is lost with why.
TEST(Rfc2217Peer, AServerThatAsksWithoutEndAndNeverReadsLosesTheLine) {
  const OneServer one;
  ASSERT_NE(one.port, 0);
  const int listener = one.listener;
  std::thread server([listener] {
    const int fd = ::accept(listener, nullptr, nullptr);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    std::string requests;
    for (int option = 100; option < 200; ++option) requests += {'\xFF', '\xFD', char(option)};  // DO, each refused
    for (size_t sent = 0; sent < (64u << 20);) {  // until the client goes, or 64 MiB
      const ssize_t n = ::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += size_t(n);
    }
    ::close(fd);
  });
  std::string why;  // the line is lost while it opens, or later
  auto line = pc::OpenLineDevice("rfc2217://127.0.0.1:" + std::to_string(one.port), why);
  uint8_t buffer[4096];
  for (int i = 0; line && i < 100'000 && line->Lost().empty(); ++i) {
    line->Read(buffer, sizeof buffer);
    line->Advance(0);
  }
  if (line) why = line->Lost();
  EXPECT_NE(why.find("the line was lost: the server reads nothing of what is sent to it ("), std::string::npos) << why;
  EXPECT_TRUE(!line || !line->Carrier());
  line.reset();
  server.join();
}

TEST_F(Pyserial, GivingTheLineBackDropsDtrOnlyWhenAsked) {
  line_->SetDtr(true);
  ASSERT_TRUE(ServerSays("dtr True"));
  line_->Release(false);
  // The prefix is only "dtr", so the next report of either state is taken, and a "dtr True" would
  // fail the test instead of being passed over. The line has been given back, so the server is
  // asked directly without another read from the device.
  EXPECT_EQ(server_->LineStartingWith("dtr", 3000), "dtr False");
}

}  // namespace
