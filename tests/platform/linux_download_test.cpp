// ZMODEM downloads on Linux: the system's rz on a line lent to it, with
// lrzsz's sz at the far end of that line: a file arrives whole and without
// execute or set-id bits, a name the folder has is left out and a name with
// a folder in it refused, Stop ends rz at once, and the port gets its line
// back.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/linux/download.h"

// Send passes this on, so sz runs with the test process's own environment.
extern char** environ;

namespace pc::host {
namespace {

namespace fs = std::filesystem;

// Splits PATH at the colons and stops at the first folder holding an executable entry of that
// name. An unset PATH counts as empty, which gives false.
bool Installed(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// A line over one end of a socket pair; the far end is the test's.
class PairLine final : public LineDevice {
 public:
  // Takes ownership of fd. Non-blocking mode is set on this end alone: the two ends of a socket
  // pair have separate status flags, so sz still gets a blocking stdin and stdout.
  explicit PairLine(int fd) : fd_(fd) { ::fcntl(fd_, F_SETFL, O_NONBLOCK); }
  ~PairLine() override { ::close(fd_); }
  void Configure(const LineSettings&) override {}
  void SetDtr(bool) override {}
  void SetRts(bool) override {}
  void SetBreak(bool) override {}
  bool Carrier() override { return true; }
  // Nothing waiting, a closed far end and an error all come back as 0.
  size_t Read(uint8_t* buffer, size_t max) override {
    const ssize_t n = ::recv(fd_, buffer, max, MSG_DONTWAIT);
    return n > 0 ? size_t(n) : 0;
  }
  size_t Write(const uint8_t* data, size_t count) override {
    // MSG_NOSIGNAL matters once the far end is closed: without it the send would raise SIGPIPE and
    // end the whole test program. A full socket buffer gives a short count or 0.
    const ssize_t n = ::send(fd_, data, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    return n > 0 ? size_t(n) : 0;
  }
  int Fd() const override { return fd_; }

 private:
  int fd_;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class LinuxDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves out the test body, but TearDown still runs, so it must cope with far_ at
    // -1 and root_ empty.
    if (!Installed("rz") || !Installed("sz")) GTEST_SKIP() << "lrzsz is not installed";
    char name[] = "/tmp/zolt-download-XXXXXX";
    root_ = ::mkdtemp(name);
    fs::create_directories(root_ + "/far/sub");
    fs::create_directories(root_ + "/in/sub");
    int pair[2];
    // Close-on-exec keeps a spawned program from inheriting either end by accident; the dup2
    // actions in Send give sz its copies without that flag. The line owns pair[0], while TearDown
    // closes pair[1].
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    far_ = pair[1];
    line_ = std::make_unique<HostLine>(std::make_unique<PairLine>(pair[0]), nullptr);
  }
  void TearDown() override {
    // The fixture waits for sz only here, so one that has already exited is still reaped, and one
    // stuck in a transfer cannot hold up the test.
    if (sz_ > 0) ::kill(sz_, SIGKILL), ::waitpid(sz_, nullptr, 0);
    if (far_ >= 0) ::close(far_);
    if (!root_.empty()) fs::remove_all(root_);
  }
  void FarFile(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the mode is set. chmod is used because, unlike a creation mode, it is not cut down by the
    // umask.
    std::ofstream(root_ + "/far/" + name, std::ios::binary) << bytes;
    ::chmod((root_ + "/far/" + name).c_str(), mode);
  }
  // sz at the far end, sending names as given (with their folders).
  void Send(std::vector<std::string> names) {
    // With --full-path the name "sub/inner.txt" is sent with its folder, which the refusal test
    // depends on.
    std::vector<std::string> args = {"sz", "--full-path", "-q"};
    args.insert(args.end(), names.begin(), names.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The actions run in the child in this order: the far end becomes stdin and stdout, messages
    // are dropped, and the folder changes so that the names are found relative to far.
    posix_spawn_file_actions_t files;
    ::posix_spawn_file_actions_init(&files);
    ::posix_spawn_file_actions_adddup2(&files, far_, 0);
    ::posix_spawn_file_actions_adddup2(&files, far_, 1);
    ::posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addchdir_np(&files, (root_ + "/far").c_str());
    ASSERT_EQ(::posix_spawnp(&sz_, "sz", &files, nullptr, argv.data(), environ), 0);
    ::posix_spawn_file_actions_destroy(&files);
  }
  // Runs the download to its end (20 s at most); rz's exit code.
  int RunToEnd(Download& d) {
    // Stays the result if Running has stored no code by the deadline.
    int exitCode = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (d.Running(exitCode) && std::chrono::steady_clock::now() < end)
      if (!d.Pump()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Collected even after a timeout, so a failing check can print what was said.
    text_ += d.TakeText();
    return exitCode;
  }
  std::set<std::string> Names(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
  }

  std::string root_;
  int far_ = -1;
  pid_t sz_ = -1;
  std::unique_ptr<HostLine> line_;
  std::string text_;
};

TEST_F(LinuxDownload, AFileArrivesWholeWithoutExecuteOrSetIdBits) {
  std::string bytes(200'000, '\0');
  // A fixed seed gives the same bytes in each run, control characters and high bytes among them.
  std::mt19937 random(7);
  for (char& b : bytes) b = char(random());
  FarFile("program.bin", bytes, 04755);
  Send({"program.bin"});
  uint16_t error = 0;
  auto d = Download::Start(root_ + "/in", {}, *line_, error);
  ASSERT_TRUE(d) << error;
  uint8_t buffer[8];
  EXPECT_EQ(line_->Read(buffer, sizeof buffer), 0u) << "the port hears nothing meanwhile";
  EXPECT_EQ(RunToEnd(*d), 0) << text_;
  EXPECT_EQ(Read(root_ + "/in/program.bin"), bytes);
  struct stat st{};
  ASSERT_EQ(::stat((root_ + "/in/program.bin").c_str(), &st), 0);
  // The mask covers the set-id, sticky and execute bits. The sent mode 04755 would leave 04111
  // here if it were carried over.
  EXPECT_EQ(st.st_mode & 07111, 0u) << std::oct << st.st_mode;
  EXPECT_NE(text_.find("Receiving: program.bin"), std::string::npos) << text_;
  EXPECT_NE(text_.find("Kept program.bin (200000 bytes)"), std::string::npos) << text_;
  EXPECT_EQ(Names(root_ + "/in"), (std::set<std::string>{"program.bin", "sub"})) << "rz's own folder is gone";
}

TEST_F(LinuxDownload, ANameTheFolderHasIsLeftOutAndANameWithAFolderIsRefused) {
  FarFile("old.txt", "the far end's");
  FarFile("sub/inner.txt", "into a folder");
  FarFile("new.txt", "new");
  std::ofstream(root_ + "/in/old.txt") << "mine";
  // new.txt goes last, so its arrival shows that the session went on after the other two were
  // turned away.
  Send({"old.txt", "sub/inner.txt", "new.txt"});
  uint16_t error = 0;
  auto d = Download::Start(root_ + "/in", {}, *line_, error);
  ASSERT_TRUE(d) << error;
  RunToEnd(*d);
  EXPECT_EQ(Read(root_ + "/in/old.txt"), "mine");
  // in/sub was made in SetUp, so a missing folder cannot be why this file is absent.
  EXPECT_FALSE(fs::exists(root_ + "/in/sub/inner.txt"));
  EXPECT_EQ(Read(root_ + "/in/new.txt"), "new") << text_;
  EXPECT_NE(text_.find("old.txt"), std::string::npos) << text_;
  EXPECT_EQ(Names(root_ + "/in"), (std::set<std::string>{"new.txt", "old.txt", "sub"}));
}

// The program's own files (a board's "generic.scr" would be the next
// hand-off's script) are never received, nor a name the folder has in
// another letter case: DOS names ignore it.
TEST_F(LinuxDownload, TheProgramsOwnNamesAndTheFoldersInAnotherCaseAreNotKept) {
  for (const char* name : {"generic.scr", "GENERIC.SCR", "capal-2.206", "OLD.TXT", "fine.txt"}) FarFile(name, name);
  std::ofstream(root_ + "/in/old.txt") << "mine";
  Send({"generic.scr", "GENERIC.SCR", "capal-2.206", "OLD.TXT", "fine.txt"});
  uint16_t error = 0;
  // "GENERIC.SCR" matches the first entry only when case is ignored, and "capal-2.206" matches
  // only through the wildcard.
  auto d = Download::Start(root_ + "/in", {"generic.scr", "*.206"}, *line_, error);
  ASSERT_TRUE(d) << error;
  RunToEnd(*d);
  EXPECT_EQ(Names(root_ + "/in"), (std::set<std::string>{"fine.txt", "old.txt", "sub"})) << text_;
  EXPECT_EQ(Read(root_ + "/in/old.txt"), "mine");
  EXPECT_NE(text_.find("Not kept: GENERIC.SCR: the program's own files have that name"), std::string::npos) << text_;
  EXPECT_NE(text_.find("Not kept: capal-2.206: the program's own files have that name"), std::string::npos) << text_;
  EXPECT_NE(text_.find("Not kept: OLD.TXT: the folder has a file of that name"), std::string::npos) << text_;
}

TEST_F(LinuxDownload, StopEndsRzAtOnceAndTheLineIsThePortsAgain) {
  uint16_t error = 0;
  auto d = Download::Start(root_ + "/in", {}, *line_, error);  // nobody sends
  ASSERT_TRUE(d) << error;
  d->Pump();
  d->Stop();
  int exitCode = 0;
  EXPECT_FALSE(d->Running(exitCode));
  EXPECT_EQ(Names(root_ + "/in"), std::set<std::string>{"sub"});
  const char hello[] = "hello";
  ASSERT_EQ(::send(far_, hello, 5, 0), 5);
  std::string got;
  uint8_t buffer[16];
  for (int tries = 0; tries < 1000 && got.size() < 5; ++tries) {
    // Read fills the buffer before append runs, and a count of 0 appends nothing. The loop gives
    // up after 1000 tries, about a second.
    got.append(reinterpret_cast<char*>(buffer), line_->Read(buffer, sizeof buffer));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Only the last five bytes count, so anything read ahead of the greeting does no harm. The min
  // keeps the start position from wrapping below zero: with 2 bytes received it is 2 - 2 = 0.
  EXPECT_EQ(got.substr(got.size() - std::min<size_t>(5, got.size())), "hello");
}

TEST_F(LinuxDownload, WhatCannotStartSaysWhy) {
  uint16_t error = 0;
  EXPECT_FALSE(Download::Start(root_ + "/none", {}, *line_, error));
  EXPECT_EQ(error, 3);
  std::ofstream(root_ + "/file") << "x";
  EXPECT_FALSE(Download::Start(root_ + "/file", {}, *line_, error));
  EXPECT_EQ(error, 3);
  // Copied into a string because setenv may invalidate the pointer getenv returned. PATH is set
  // here, or SetUp would have skipped the test.
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", (root_ + "/far").c_str(), 1);
  // The folder is a good one this time and PATH leads only to the empty far folder, so the missing
  // rz is what stops the start.
  auto d = Download::Start(root_ + "/in", {}, *line_, error);
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(d);
  EXPECT_EQ(error, 2);
  EXPECT_EQ(Names(root_ + "/in"), std::set<std::string>{"sub"}) << "nothing left behind";
}

}  // namespace
}  // namespace pc::host
