// DOS files on a POSIX file system: DOS paths (backslashes, drive letters,
// letter case ignored on lookup) and DOS result codes.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/file_kind.h"
#include "platform/machine.h"

namespace pc {

uint16_t CodeFromErrno(int e) {
  switch (e) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: case EROFS: case EEXIST: return 5;
    case EBADF: return 6;
    case ENOMEM: case EAGAIN: case E2BIG: return 8;
    case ENOEXEC: return 11;
    case ENOSPC: case EDQUOT: case EFBIG: return 101;
    default: return 5;
  }
}

namespace {

struct OpenFiles {
  const Machine* owner = nullptr;
  std::map<Handle, int> fds;  // DOS handle -> host descriptor
  Handle next = 5;            // 0..4 are the standard devices
};

OpenFiles& Files() {
  static OpenFiles files;
  Machine& m = CurrentMachine();
  if (files.owner != &m) {  // a new machine: forget the old one's handles
    for (auto& [h, fd] : files.fds) ::close(fd);
    files = OpenFiles{};
    files.owner = &m;
  }
  return files;
}

// Finds the entry of dir whose name matches name ignoring case.
std::string MatchInDirectory(const std::string& dir, const std::string& name) {
  struct stat st;
  if (::stat((dir + "/" + name).c_str(), &st) == 0) return name;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return name;
  std::string found = name;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) { found = e->d_name; break; }
  }
  ::closedir(d);
  return found;
}

// Host path of a DOS path. Each component is looked up ignoring case; the
// last one keeps the spelling of an existing file, else the name as given.
std::string HostPath(std::string_view dosPath) {
  std::string p(dosPath);
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) p.erase(0, 2);
  for (char& c : p)
    if (c == '\\') c = '/';
  Backend& b = CurrentMachine().backend();
  std::string host = !p.empty() && p[0] == '/' ? b.RootDirectory() : b.CurrentDirectory();
  size_t pos = 0;
  while (pos <= p.size()) {
    size_t slash = p.find('/', pos);
    if (slash == std::string::npos) slash = p.size();
    std::string part = p.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      host += "/..";
      continue;
    }
    host += "/" + MatchInDirectory(host, part);
  }
  return host;
}

// DOS tells a missing file (2) from a missing folder on the way to it (3).
uint16_t CodeForPath(int e, const std::string& host) {
  if (e != ENOENT) return CodeFromErrno(e);
  const size_t slash = host.rfind('/');
  const std::string dir = slash == std::string::npos || slash == 0 ? "/" : host.substr(0, slash);
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 2 : 3;
}

// A file that is not a regular one is refused, and the user told why.
int Refuse(std::string_view path, mode_t mode, uint16_t& result) {
  CurrentMachine().backend().FileRefused(std::string(path) + ": " + FileKind(mode) + ", not a regular file; not used");
  result = 5;
  return -1;
}

// Opens host only when it is a regular file: a pipe or a device never ends,
// a read from it may wait for ever, and a device's open may act on it. The
// open does not block (a named pipe put there meanwhile would wait for a
// writer) and fstat checks what was opened. Else -1 with the DOS code in
// result.
int OpenRegular(std::string_view path, const std::string& host, int flags, mode_t mode, uint16_t& result) {
  struct stat st{};
  if (::stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return Refuse(path, st.st_mode, result);
  const int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) {
    result = CodeForPath(errno, host);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Refuse(path, st.st_mode, result);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int HostFd(Handle h) {
  auto& f = Files().fds;
  auto it = f.find(h);
  return it == f.end() ? -1 : it->second;
}

uint16_t AddHandle(int fd, Handle& handle) {
  OpenFiles& files = Files();
  files.fds[files.next] = fd;
  handle = files.next++;
  return 0;
}

bool HandlesExhausted() {
  return int(Files().fds.size()) >= CurrentMachine().backend().MaxOpenFiles();
}

}  // namespace

uint16_t FileOpen(std::string_view path, OpenMode mode, Handle& handle) {
  CurrentMachine().SafePoint(false);
  handle = -1;
  if (HandlesExhausted()) return 4;
  const int flags = mode == OpenMode::Read ? O_RDONLY : mode == OpenMode::Write ? O_WRONLY : O_RDWR;
  uint16_t result = 0;
  const int fd = OpenRegular(path, HostPath(path), flags, 0, result);
  return fd < 0 ? result : AddHandle(fd, handle);
}

namespace {

// path with every link followed; empty when it cannot be found.
std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  const std::string resolved = real ? real : "";
  std::free(real);
  return resolved;
}

}  // namespace

uint16_t FileOpenHere(std::string_view name, Handle& handle) {
  CurrentMachine().SafePoint(false);
  handle = -1;
  if (HandlesExhausted()) return 4;
  if (name.empty() || name.find_first_of("\\/:") != std::string_view::npos) return 3;
  const std::string host = HostPath(name);
  const std::string target = RealPath(host);
  if (target.empty()) return CodeForPath(errno, host);
  const std::string here = RealPath(CurrentMachine().backend().CurrentDirectory());
  if (here.empty() || target.substr(0, target.rfind('/')) != (here == "/" ? "" : here)) return 5;
  uint16_t result = 0;
  const int fd = OpenRegular(name, target, O_RDONLY | O_NOFOLLOW, 0, result);  // no link put there meanwhile
  return fd < 0 ? result : AddHandle(fd, handle);
}

namespace {

// fresh: the name is emptied first and the file made new without following a
// link (O_EXCL|O_NOFOLLOW); otherwise an existing file is truncated. A private
// file is owner-only whatever the umask.
uint16_t Create(std::string_view path, bool fresh, bool privateFile, Handle& handle) {
  CurrentMachine().SafePoint(false);
  handle = -1;
  if (HandlesExhausted()) return 4;
  const std::string host = HostPath(path);
  if (fresh) ::unlink(host.c_str());  // a folder stays, and the create below fails on it
  const int flags = O_RDWR | O_CREAT | (fresh ? O_EXCL | O_NOFOLLOW : O_TRUNC);
  uint16_t result = 0;
  const int fd = OpenRegular(path, host, flags, privateFile ? 0600 : 0666, result);
  if (fd < 0) return result;
  if (privateFile) ::fchmod(fd, 0600);
  return AddHandle(fd, handle);
}

}  // namespace

uint16_t FileCreate(std::string_view path, Handle& handle, bool privateFile) {
  return Create(path, false, privateFile, handle);
}

uint16_t FileCreateNew(std::string_view path, Handle& handle, bool privateFile) {
  return Create(path, true, privateFile, handle);
}

uint16_t FileCopyAccess(std::string_view model, Handle handle) {
  const int fd = HostFd(handle);
  if (fd < 0) return 6;
  struct stat st;
  if (::stat(HostPath(model).c_str(), &st) != 0) return 0;
  return ::fchmod(fd, st.st_mode & 0777) != 0 ? CodeFromErrno(errno) : 0;
}

// Reads and writes are safe points, so that a long load or copy still takes
// an outside request to end (one held while a file is replaced waits).
uint16_t FileRead(Handle handle, void* buffer, size_t count, size_t& got) {
  CurrentMachine().SafePoint(false);
  got = 0;
  const int fd = HostFd(handle);
  if (fd < 0) return 6;
  auto* p = static_cast<uint8_t*>(buffer);
  while (got < count) {
    const ssize_t n = ::read(fd, p + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return CodeFromErrno(errno);
    if (n == 0) break;
    got += size_t(n);
  }
  return 0;
}

uint16_t FileWrite(Handle handle, const void* buffer, size_t count, size_t& written) {
  CurrentMachine().SafePoint(false);
  written = 0;
  const int fd = HostFd(handle);
  if (fd < 0) return 6;
  auto* p = static_cast<const uint8_t*>(buffer);
  while (written < count) {
    const ssize_t n = ::write(fd, p + written, count - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return CodeFromErrno(errno);
    written += size_t(n);
  }
  return 0;
}

uint16_t FileSeek(Handle handle, uint32_t position) {
  const int fd = HostFd(handle);
  if (fd < 0) return 6;
  return ::lseek(fd, off_t(position), SEEK_SET) < 0 ? CodeFromErrno(errno) : 0;
}

uint16_t FileSize(Handle handle, uint32_t& size) {
  size = 0;
  const int fd = HostFd(handle);
  if (fd < 0) return 6;
  struct stat st;
  if (::fstat(fd, &st) != 0) return CodeFromErrno(errno);
  size = uint32_t(st.st_size);
  return 0;
}

uint16_t FileCommit(Handle handle) {
  const int fd = HostFd(handle);
  if (fd < 0) return 6;
  return ::fsync(fd) != 0 ? CodeFromErrno(errno) : 0;
}

uint16_t FileClose(Handle handle) {
  auto& f = Files().fds;
  auto it = f.find(handle);
  if (it == f.end()) return 6;
  const int rc = ::close(it->second);
  f.erase(it);
  return rc != 0 && errno != EINTR ? CodeFromErrno(errno) : 0;
}

uint16_t FileErase(std::string_view path) {
  CurrentMachine().SafePoint(false);
  const std::string host = HostPath(path);
  struct stat st;
  if (::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 5;
  return ::unlink(host.c_str()) != 0 ? CodeForPath(errno, host) : 0;
}

uint16_t FileRename(std::string_view from, std::string_view to) {
  CurrentMachine().SafePoint(false);
  const std::string a = HostPath(from), b = HostPath(to);
  if (::rename(a.c_str(), b.c_str()) != 0) return CodeForPath(errno, a);
  // Make the new name last: sync the folder that holds it.
  const std::string dir = b.substr(0, b.rfind('/'));
  const int dfd = ::open(dir.empty() ? "/" : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) { ::fsync(dfd); ::close(dfd); }
  return 0;
}

bool FileExists(std::string_view path) {
  struct stat st;
  return ::stat(HostPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st;
  return ::stat(HostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace pc
