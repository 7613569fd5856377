// pcpsim's pseudo-terminal: the master side carries one line of the world;
// the terminal side is held open here so that the line survives terminal
// programs coming and going, and it starts raw (no echo, no line editing).
// The line keeps the world's default settings (2400 bit/s, 8N1) whatever
// speed a program sets: a pty has no speed of its own.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux/netsim_bounds.h"
#include "platform/linux/netsim_pty.h"

namespace netsim {

namespace {

constexpr size_t kChunk = 4096;

class PtyEndpoint final : public Endpoint {
 public:
  PtyEndpoint(World& world, int master, int terminal, std::string link)
      : world_(world), line_(world.NewLine()), bounds_(MonotonicMicros(), 0), master_(master), terminal_(terminal),
        link_(std::move(link)) {}
  ~PtyEndpoint() override {
    ::unlink(link_.c_str());
    ::close(terminal_);
    ::close(master_);
  }
  int Fd() const override { return master_; }
  // What the terminal program types is taken at the line's pace.
  short Events() const override {
    const bool room = bounds_.Room(*line_, MonotonicMicros()) > 0;
    return short((room ? POLLIN : 0) | (pending_.empty() ? 0 : POLLOUT));
  }
  uint64_t NextMicros() const override { return bounds_.RoomMicros(*line_, MonotonicMicros()); }
  void Ready(short revents) override;
  void Pump() override;

 private:
  World& world_;
  std::unique_ptr<Line> line_;
  CallerBounds bounds_;  // never idle: the pty's line is not one of the clients'
  int master_, terminal_;
  std::string link_;
  std::string pending_;  // toward the terminal program, not taken yet
};

// What the terminal program typed goes into the line at the current time.
void PtyEndpoint::Ready(short revents) {
  const uint64_t now = MonotonicMicros();
  const size_t room = std::min(kChunk, bounds_.Room(*line_, now));
  if (!(revents & POLLIN) || room == 0) return;
  uint8_t buffer[kChunk];
  const ssize_t n = ::read(master_, buffer, room);
  if (n <= 0) return;
  bounds_.Heard(*line_, size_t(n), now);
  world_.Advance(now);
  line_->Receive(buffer, size_t(n));
}

// What reached the caller goes to the terminal program, all of it or as far
// as the pty takes it: nothing is left in the line for a later wake-up.
void PtyEndpoint::Pump() {
  for (;;) {
    if (pending_.empty()) {
      uint8_t buffer[kChunk];
      pending_.assign(reinterpret_cast<const char*>(buffer), line_->Read(buffer, sizeof buffer));
      if (pending_.empty()) return;
    }
    const ssize_t n = ::write(master_, pending_.data(), pending_.size());
    if (n > 0) pending_.erase(0, size_t(n));
    else if (n < 0 && errno == EINTR) continue;
    else return;  // full: Events asks for POLLOUT
  }
}

// Replaces a symbolic link at path with one to target; refuses other files.
bool Link(const std::string& target, const std::string& path, std::string& error) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    error = path + " exists and is not a symbolic link";
    return false;
  }
  ::unlink(path.c_str());
  if (::symlink(target.c_str(), path.c_str()) != 0) {
    error = "cannot make the link " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Endpoint> ServePty(World& world, const std::string& linkPath, std::string& error) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const char* name = master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : nullptr;
  const int terminal = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  termios t{};
  if (terminal < 0 || ::tcgetattr(terminal, &t) != 0) {
    error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    if (master >= 0) ::close(master);
    if (terminal >= 0) ::close(terminal);
    return nullptr;
  }
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B2400);
  ::cfsetospeed(&t, B2400);
  ::tcsetattr(terminal, TCSANOW, &t);
  const std::string target = name;
  if (!Link(target, linkPath, error)) {
    ::close(terminal);
    ::close(master);
    return nullptr;
  }
  return std::make_unique<PtyEndpoint>(world, master, terminal, linkPath);
}

}  // namespace netsim
