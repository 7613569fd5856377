// zolt206 --log FILE: every byte the line brings, appended to FILE raw, as
// it comes (what the dialers read, terminal mode, a download), so that a
// board's ANSI screens can be kept and viewed later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc::host {

class Capture {
 public:
  // FILE opened for appending (created, owner only, when missing); a file
  // that is no regular file (a terminal, a FIFO) is refused. nullptr and the
  // reason in error when it cannot be opened.
  static std::unique_ptr<Capture> Open(const std::string& path, std::string& error);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // Appends what the line brought. A write that fails (the disk is full)
  // ends the capture; the line goes on.
  void Append(const uint8_t* data, size_t count);
  // Why the capture ended early, for the end of the program; empty while it
  // runs.
  const std::string& Stopped() const { return stopped_; }

 private:
  Capture(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
  uint64_t written_ = 0;
  std::string stopped_;
};

// Takes "--log FILE" (or "--log=FILE") out of args and opens FILE; the last
// one given counts. False and the reason in error when the value is missing
// or the file cannot be opened.
bool TakeLogOption(std::vector<std::string>& args, std::unique_ptr<Capture>& capture, std::string& error);

}  // namespace pc::host
