// Helpers of the peer tests: programs nobody here wrote, started on
// loopback addresses and free ports, stopped at the end (and by themselves
// after a while in any case).
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/line.h"

extern char** environ;

namespace peers {

// Looks in four fixed directories and ignores PATH.
inline bool Installed(const std::string& program) {
  for (const char* dir : {"/usr/bin/", "/usr/sbin/", "/bin/", "/usr/local/bin/"})
    if (::access((dir + program).c_str(), X_OK) == 0) return true;
  return false;
}

// A free TCP port on 127.0.0.1.
inline int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves port 0, which makes the kernel pick an unused port at bind;
  // getsockname then reads the choice back.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

inline std::string TempDir() {
  // A writable array, because mkdtemp puts the generated name in place of the X's.
  char tmpl[] = "/tmp/zolt-peer-XXXXXX";
  return ::mkdtemp(tmpl) ? tmpl : "/tmp";
}

// Polls pred about every 10 ms. Pred may run many times, so what it changes must add up over the
// calls, as in ReadFd.
template <typename Pred>
bool Eventually(Pred pred, int timeoutMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look after the deadline, so pred runs at least once even with a time-out of 0.
  return pred();
}

// A program run under "timeout", with its standard input and output piped.
class Process {
 public:
  explicit Process(std::vector<std::string> argv, int lifeSeconds = 90) {
    // Must come before the pointers in args are taken, since inserting moves the strings.
    argv.insert(argv.begin(), {"timeout", std::to_string(lifeSeconds)});
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child must not keep the parent's ends: holding in[1] itself, it would never see the end
    // of its input.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // Success means that timeout started. A missing program does not show here, only as output
    // that ends.
    if (posix_spawnp(&pid_, "timeout", &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    // Once the child has its copies, the parent drops in[0] and out[1]; with out[1] open here, a
    // read of out_ would never report the end of output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~Process() {
    // Closing its input comes first, then SIGTERM, which timeout passes on to the program; waitpid
    // leaves no zombie.
    if (in_ >= 0) ::close(in_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  // Tells whether the start worked; pid_ is not updated when the program ends later.
  bool Running() const { return pid_ > 0; }
  void WriteLine(const std::string& line) {
    const std::string l = line + "\n";
    (void)!::write(in_, l.data(), l.size());
  }
  // The next output line that starts with prefix, or "" after timeoutMs.
  std::string LineStartingWith(const std::string& prefix, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      // Buffered lines are searched before any waiting. Lines that don't match are dropped for
      // good, so expected lines must be asked for in the order they are printed. An unfinished
      // line stays in buffer_ for the next round or call.
      for (size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        if (line.compare(0, prefix.size(), prefix) == 0) return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      // Time-out, poll error and end of output all give "". The wait shrinks each round, so
      // chatter without a match cannot extend it.
      if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) != 1) return "";
      char chunk[512];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, size_t(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffer_;
};

// The far end of a pseudo-terminal, raw.
inline int OpenRaw(const std::string& path) {
  // O_NOCTTY keeps the device from becoming the test's controlling terminal; O_NONBLOCK lets
  // ReadFd's polling keep its time-out. The caller closes the descriptor, which is -1 if the open
  // failed.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios t{};
  if (fd >= 0 && ::tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}

// Reads from fd until want bytes came or timeoutMs passed.
inline std::string ReadFd(int fd, size_t want, int timeoutMs = 3000) {
  std::string got;
  Eventually([&] {
    char chunk[256];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) got.append(chunk, size_t(n));
    // A read takes up to 256 bytes, so the result can be longer than want; after a time-out it is
    // shorter.
    return got.size() >= want;
  }, timeoutMs);
  return got;
}

// Reads from a line device, letting it move, until want bytes came.
inline std::string ReadLine(pc::LineDevice& line, size_t want, int timeoutMs = 3000) {
  std::string got;
  Eventually([&] {
    uint8_t chunk[256];
    line.Advance(0);
    got.append(reinterpret_cast<char*>(chunk), line.Read(chunk, sizeof chunk));
    return got.size() >= want;
  }, timeoutMs);
  return got;
}

inline void Send(pc::LineDevice& line, const std::string& bytes) {
  line.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A socat pseudo-terminal pair DIR/a and DIR/b.
struct PtyPair {
  // Members are initialized in this order: socat needs dir for its links, and ready waits for what
  // socat creates.
  std::string dir = TempDir();
  Process socat{{"socat", "pty,raw,echo=0,link=" + dir + "/a", "pty,raw,echo=0,link=" + dir + "/b"}};
  bool ready = Eventually([this] {
    return std::filesystem::exists(dir + "/a") && std::filesystem::exists(dir + "/b");
  });
  ~PtyPair() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace peers
