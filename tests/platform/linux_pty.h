// A pseudo-terminal for the Linux platform's tests: the program side as
// stdio streams, the terminal side read back as the bytes a terminal gets.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class Pty {
 public:
  Pty(int cols, int rows) {
    winsize ws{};
    ws.ws_col = cols;
    ws.ws_row = rows;
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    out_ = fdopen(dup(slave_), "w");
    in_ = fdopen(dup(slave_), "r");
  }
  ~Pty() {
    if (out_) fclose(out_);
    if (in_) fclose(in_);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return out_ && in_; }
  FILE* out() const { return out_; }
  FILE* in() const { return in_; }

  // The terminal goes away, as when its window is closed.
  void HangUp() {
    close(master_);
    master_ = -1;
  }

  void Resize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = cols;
    ws.ws_row = rows;
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // What the terminal was sent since the last call (waits briefly for more).
  std::string Output() {
    std::string got;
    pollfd p{master_, POLLIN, 0};
    char buf[4096];
    while (poll(&p, 1, 100) > 0) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    return got;
  }
  void Type(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) perror("pty write");
  }

 private:
  int master_ = -1, slave_ = -1;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
};
