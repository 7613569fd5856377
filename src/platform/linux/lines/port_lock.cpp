#include "platform/linux/lines/port_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pc::lines {

namespace {

constexpr const char* kLockDir = "/var/lock";
constexpr size_t kLockPathMax = 256;

// The lock files of the open ports, for a crash.
char g_lockFiles[4][kLockPathMax];
volatile sig_atomic_t g_lockFileSet[4] = {0, 0, 0, 0};

// "/var/lock/LCK..ttyUSB0" for /dev/ttyUSB0 and for any link to it.
std::string LockFileOf(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  std::string device = real ? real : path;
  std::free(real);
  return std::string(kLockDir) + "/LCK.." + device.substr(device.rfind('/') + 1);
}

// The process id a lock file holds (ten digits and a newline, or the old
// binary form); 0 when it holds none.
pid_t HolderOf(const std::string& file) {
  char text[32] = {};
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return 0;
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n == 4) {  // binary, as the oldest programs wrote it
    int32_t pid;
    std::memcpy(&pid, text, sizeof pid);
    return pid_t(pid);
  }
  return n > 0 ? pid_t(std::strtol(text, nullptr, 10)) : 0;
}

bool Alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

std::string InUseBy(pid_t pid) { return "in use by another program (process " + std::to_string(pid) + ")"; }

// The process that holds an flock on the file open as fd, from
// /proc/locks; 0 when it cannot be found.
pid_t FlockHolder(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return 0;
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (!locks) return 0;
  char line[256], kind[16];
  pid_t found = 0;
  while (!found && std::fgets(line, sizeof line, locks)) {
    unsigned major = 0, minor = 0;
    unsigned long inode = 0;
    int pid = 0;  // "1: FLOCK  ADVISORY  WRITE 1234 00:05:678 0 EOF"; a waiter's line has "->" and is passed by
    if (std::sscanf(line, "%*s %15s %*s %*s %d %x:%x:%lu", kind, &pid, &major, &minor, &inode) == 5 &&
        std::strcmp(kind, "FLOCK") == 0 && inode == st.st_ino && makedev(major, minor) == st.st_dev && pid != getpid())
      found = pid;
  }
  std::fclose(locks);
  return found;
}

void NoteForCrash(int& slot, const std::string& file) {
  for (int i = 0; i < 4 && file.size() < kLockPathMax; ++i)
    if (!g_lockFileSet[i]) {
      std::memcpy(g_lockFiles[i], file.c_str(), file.size() + 1);
      g_lockFileSet[i] = 1;
      slot = i;
      return;
    }
}

}  // namespace

bool PortLock::TakeFile(const std::string& path, std::string& why) {
  if (::access(kLockDir, W_OK) != 0) return true;  // no lock files here: the flock alone
  const std::string file = LockFileOf(path);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      char text[16];
      const int n = std::snprintf(text, sizeof text, "%10d\n", int(::getpid()));
      const bool written = ::write(fd, text, size_t(n)) == n;
      ::close(fd);
      if (!written) break;
      file_ = file;
      NoteForCrash(slot_, file);
      return true;
    }
    if (errno != EEXIST) break;  // it cannot be made: the flock alone
    const pid_t holder = HolderOf(file);
    if (holder == ::getpid()) return true;  // this program's own
    if (Alive(holder)) {
      why = InUseBy(holder);
      return false;
    }
    ::unlink(file.c_str());  // stale: its process has gone
  }
  return true;
}

bool PortLock::TakeDevice(int fd, std::string& why) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return true;
  const pid_t holder = FlockHolder(fd);
  why = holder > 0 ? InUseBy(holder) : "in use by another program (it holds a lock on the device)";
  return false;
}

void PortLock::Release() {
  if (!file_.empty() && HolderOf(file_) == ::getpid()) ::unlink(file_.c_str());
  file_.clear();
  if (slot_ >= 0) g_lockFileSet[slot_] = 0;
  slot_ = -1;
}

void RemovePortLockFiles() {
  for (int i = 0; i < 4; ++i)
    if (g_lockFileSet[i]) ::unlink(g_lockFiles[i]);
}

}  // namespace pc::lines
