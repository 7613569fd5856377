// The scenario files that pcpsim and "sim:FILE" read: regular files only,
// opened without blocking, of a size a world can have.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_kind.h"
#include "platform/linux/lines/scenario_file.h"

namespace netsim {

namespace {

constexpr off_t kMaxScenarioBytes = 4 << 20;  // far above any world; a larger file is no scenario

// The whole of the open regular file fd, of size bytes; false on a read error.
bool ReadAll(int fd, off_t size, std::string& text) {
  text.resize(size_t(size));
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += size_t(n);
  }
  text.resize(got);
  return true;
}

}  // namespace

bool LoadScenario(const std::string& path, Scenario& scenario, std::string& error) {
  error.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a pipe's open would wait
  if (fd < 0) {
    error = path + ": cannot be read (" + std::strerror(errno) + ")";
    return false;
  }
  struct stat st{};
  std::string text;
  if (::fstat(fd, &st) != 0) error = path + ": cannot be read (" + std::strerror(errno) + ")";
  else if (!S_ISREG(st.st_mode)) error = path + ": is " + pc::FileKind(st.st_mode) + ", not a scenario file";
  else if (st.st_size > kMaxScenarioBytes) error = path + ": larger than 4 MiB, not a scenario file";
  else if (!ReadAll(fd, st.st_size, text)) error = path + ": cannot be read (" + std::strerror(errno) + ")";
  ::close(fd);
  return error.empty() && ParseScenario(text, path, scenario, error);
}

}  // namespace netsim
