// zolt206 --log FILE: the option taken out of the arguments, the files it
// refuses, the bytes a line brings appended raw, and a write that fails
// (a full disk) ending the capture but not the line.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/capture.h"
#include "platform/linux/host_line.h"
#include "platform/sim/sim.h"

namespace pc::host {
namespace {

namespace fs = std::filesystem;

class Folder {
 public:
  Folder() {
    char name[] = "/tmp/zolt-capture-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~Folder() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A loopback line bringing bytes, keeping what is sent.
std::unique_ptr<LineDevice> Bringing(const std::shared_ptr<sim::TestLine::State>& state, std::string_view bytes) {
  state->incoming.assign(bytes.begin(), bytes.end());
  return std::make_unique<sim::TestLine>(state);
}

std::string Drain(LineDevice& line) {
  std::string got;
  uint8_t buffer[7];  // in pieces, as the port takes them
  for (size_t n; (n = line.Read(buffer, sizeof buffer)) > 0;) got.append(reinterpret_cast<char*>(buffer), n);
  return got;
}

TEST(LogOption, IsTakenOutOfTheArgumentsWithItsValue) {
  Folder folder;
  const struct {
    std::vector<std::string> args, rest;
  } cases[] = {
      {{"-d", "--log", folder / "a.log", "-C"}, {"-d", "-C"}},
      {{"--log=" + folder / "b.log"}, {}},
      {{"--log", folder / "x.log", "--log", folder / "c.log", "-e"}, {"-e"}},  // the last counts
      {{"--log", "-D"}, {}},  // a value, even one that looks like an option
      {{"-a", "x", "--logs"}, {"-a", "x", "--logs"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    std::unique_ptr<Capture> capture;
    std::string error;
    EXPECT_TRUE(TakeLogOption(args, capture, error)) << error;
    EXPECT_EQ(args, c.rest);
    EXPECT_EQ(capture != nullptr, c.args.size() != c.rest.size()) << c.args[0];
  }
  fs::remove("-D");
}

TEST(LogOption, AFileThatCannotBeOpenedIsRefusedWithItsReason) {
  Folder folder;
  fs::create_directory(folder / "dir");
  ::mkfifo((folder / "fifo").c_str(), 0600);
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--log"}, "--log needs a file name"},
      {{"--log="}, "--log needs a file name"},
      {{"--log", folder / "none/x.log"}, "--log " + folder / "none/x.log" + ": No such file or directory"},
      {{"--log", folder / "dir"}, "--log " + folder / "dir" + ": Is a directory"},
      {{"--log", folder / "fifo"}, "--log " + folder / "fifo" + ": No such device or address"},
      {{"--log", "/dev/null"}, "--log /dev/null: not a regular file"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    std::unique_ptr<Capture> capture;
    std::string error;
    EXPECT_FALSE(TakeLogOption(args, capture, error)) << c.error;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(capture, nullptr);
  }
}

// Every byte the line brings, raw and in order, after what the file held;
// what the port sends is not in it; a lent line's bytes are captured too.
TEST(Capture, AppendsEveryByteTheLineBringsAsItIs) {
  Folder folder;
  std::ofstream(folder / "s.log") << "before\n";
  std::string error;
  auto capture = Capture::Open(folder / "s.log", error);
  ASSERT_TRUE(capture) << error;
  std::string art;
  for (int b = 0; b < 256; ++b) art += char(b);
  art += "\x1b[1;33mANSI\xFF\xFF\r\n";
  const auto state = std::make_shared<sim::TestLine::State>();
  HostLine line(Bringing(state, art), capture.get());
  EXPECT_EQ(Drain(line), art);
  line.Write(reinterpret_cast<const uint8_t*>("typed"), 5);
  EXPECT_EQ(state->sent, "typed");
  state->incoming.assign({'l', 'e', 'n', 't'});
  line.Lend(true);
  EXPECT_EQ(Drain(line), "");  // the port hears nothing meanwhile
  uint8_t buffer[8];
  EXPECT_EQ(line.ReadLine(buffer, sizeof buffer), 4u);
  EXPECT_EQ(Read(folder / "s.log"), "before\n" + art + "lent");
  EXPECT_EQ(capture->Stopped(), "");
  EXPECT_TRUE(Capture::Open(folder / "new.log", error));
  struct stat st{};
  ASSERT_EQ(::stat((folder / "new.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // the user's own session
}

// A file that cannot grow (here: past the process's file size limit, as a
// full disk refuses it) ends the capture with a message; the line goes on.
TEST(Capture, AFailedWriteEndsTheCaptureButNotTheLine) {
  Folder folder;
  std::string error;
  auto capture = Capture::Open(folder / "full.log", error);
  ASSERT_TRUE(capture) << error;
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  HostLine line(Bringing(std::make_shared<sim::TestLine::State>(), "0123456789abcdefghij"), capture.get());
  const std::string got = Drain(line);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(got, "0123456789abcdefghij");
  EXPECT_EQ(Read(folder / "full.log"), "0123456789");
  EXPECT_EQ(capture->Stopped(), "the capture into " + folder / "full.log" + " stopped after 10 bytes: File too large");
  capture->Append(reinterpret_cast<const uint8_t*>("more"), 4);  // nothing more is tried
  EXPECT_EQ(Read(folder / "full.log"), "0123456789");
}

}  // namespace
}  // namespace pc::host
