/*
 * Appends raw bytes to a file named on the command line until a write fails. TakeLogOption takes
 * the option out of the arguments and has Capture::Open open the file, which yields an object only
 * for a regular file. From then on fd_ says whether the capture runs: Append closes it on failure
 * and leaves the reason in stopped_, and later calls do nothing.
 */
#include "platform/linux/capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc::host {

std::unique_ptr<Capture> Capture::Open(const std::string& path, std::string& error) {
  // Not blocking on a FIFO without a reader; a session's bytes are the
  // user's own: nobody else reads them.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st{};
  // The open descriptor is tested, not the path, so the file checked is the file written even if
  // the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = path + ": not a regular file";  // bytes from the line go to no terminal or device
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, O_APPEND);
  return std::unique_ptr<Capture>(new Capture(fd, path));
}

Capture::~Capture() {
  if (fd_ >= 0) ::close(fd_);
}

void Capture::Append(const uint8_t* data, size_t count) {
  while (fd_ >= 0 && count > 0) {
    const ssize_t n = ::write(fd_, data, count);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so it is reported as a full disk.
    if (n <= 0) {
      stopped_ = "the capture into " + path_ + " stopped after " + std::to_string(written_) +
                 " bytes: " + std::strerror(n < 0 ? errno : ENOSPC);
      ::close(fd_);
      fd_ = -1;
      return;
    }
    written_ += uint64_t(n);
    data += n;
    count -= size_t(n);
  }
}

bool TakeLogOption(std::vector<std::string>& args, std::unique_ptr<Capture>& capture, std::string& error) {
  constexpr std::string_view kOption = "--log", kJoined = "--log=";
  std::vector<std::string> rest;
  std::string path;
  // Kept apart from path, so that "--log=" with nothing after it is an error and not taken as no
  // option.
  bool given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == kOption) {
      if (i + 1 == args.size()) return error = "--log needs a file name", false;
      path = args[++i];
      given = true;
    } else if (args[i].starts_with(kJoined)) {
      path = args[i].substr(kJoined.size());
      given = true;
    } else {
      rest.push_back(args[i]);
    }
  }
  args = std::move(rest);
  if (!given) return true;
  if (path.empty()) return error = "--log needs a file name", false;
  capture = Capture::Open(path, error);
  if (!capture) error = "--log " + error;
  return capture != nullptr;
}

}  // namespace pc::host
