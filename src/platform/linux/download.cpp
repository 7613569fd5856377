/*
 * Runs rz in a private folder inside the download folder and moves its files out once it has
 * ended. Start fills that folder with empty placeholders for the taken names, spawns rz and then
 * borrows the line. The caller must keep calling Pump, which relays bytes both ways through toRz_
 * and toLine_, gathers rz's words in text_ and notices its end. Ended then drains what is left,
 * lets Keep move the files and gives the line back, while Stop kills rz and discards them.
 * running_ is true only between Spawn and one of those two.
 */
#include "platform/linux/download.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <strings.h>

#include <cstring>
#include <ctime>
#include <utility>

extern char** environ;

namespace pc::host {

namespace {

constexpr size_t kChunk = 4096;
// The limit is tested before a read, so a buffer can reach 65535 + 4096 = 69631 bytes; a full one
// stops the reading and so holds its sender back.
constexpr size_t kMaxHeld = 64 * 1024;  // bytes held for a side that does not take them
constexpr size_t kMaxText = 16 * 1024;  // words not yet taken; older ones go
constexpr int kStopWaits = 50;          // 10 ms each before rz is killed
// rz as restricted as it goes: no absolute names, no "..", no folders or
// names with a leading dot made, no file that exists touched; its progress
// on standard error.
const char* const kRz[] = {"rz", "--restricted", "--restricted", "-vv", nullptr};

uint16_t FolderError(int e) { return e == ENOENT || e == ENOTDIR ? 3 : 5; }

// The names of folder (a folder's own, "." and "..", left out).
std::vector<std::string> NamesIn(const std::string& folder) {
  // The names are collected first, so that Keep and ClearWork can rename and unlink without
  // changing a folder that is still being read.
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Writes what the descriptor takes now; false when nothing went.
bool Flush(int fd, std::string& pending) {
  if (fd < 0 || pending.empty()) return false;
  // MSG_NOSIGNAL turns a write to an rz that has gone into an error; a SIGPIPE could end the whole
  // program. send works here because relay_ is a socket, not a pipe.
  const ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n <= 0) return false;
  pending.erase(0, size_t(n));
  return true;
}

mode_t FileMode() {
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

bool EndsWithIgnoringCase(const std::string& name, const std::string& end) {
  return name.size() >= end.size() && ::strcasecmp(name.c_str() + name.size() - end.size(), end.c_str()) == 0;
}

}  // namespace

std::unique_ptr<Download> Download::Start(const std::string& folder, const std::vector<std::string>& ownNames,
                                          HostLine& line, uint16_t& error) {
  const std::string where = folder.empty() ? "." : folder;
  struct stat st{};
  if (::stat(where.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    // The second stat tells a failed lookup, whose errno picks the code, from a path that exists
    // but is no folder, which is 3.
    error = ::stat(where.c_str(), &st) != 0 ? FolderError(errno) : 3;
    return nullptr;
  }
  // Lying inside the download folder, the work folder is on the same file system, which the rename
  // in Keep needs. mkdtemp replaces the X's in place, so work then holds the real name.
  std::string work = where + "/.zolt206-rz-XXXXXX";
  if (!::mkdtemp(work.data())) {
    error = FolderError(errno);
    return nullptr;
  }
  // From here on the object owns the work folder: each failure below destroys d, and the
  // destructor removes the folder.
  std::unique_ptr<Download> d(new Download(line, where, work, ownNames));
  if (!d->PlaceNames()) {
    error = 5;
    return nullptr;
  }
  if (!d->Spawn(error)) return nullptr;
  line.Lend(true);
  return d;
}

Download::~Download() {
  if (running_) Stop();
  if (relay_ >= 0) ::close(relay_);
  if (words_ >= 0) ::close(words_);
  ClearWork();
  line_.Lend(false);
}

bool Download::PlaceNames() {
  // The work folder is itself listed in folder_, so its last path component is left out below.
  const std::string work = work_.substr(work_.rfind('/') + 1);
  for (const std::string& name : NamesIn(folder_))
    if (name != work && !Place(name)) return false;
  // A "*.EXT" pattern cannot be placed as a file and is left to Refused. Names already placed are
  // skipped because O_EXCL would fail on them and Start would give up.
  for (const std::string& name : ownNames_)
    if (name[0] != '*' && !placed_.count(name) && !Place(name)) return false;
  return true;
}

bool Download::Place(const std::string& name) {
  const int fd = ::open((work_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  placed_.insert(name);
  return true;
}

// Why a file rz received is not kept, or nullptr: DOS names ignore letter
// case, so a name the folder or the program has in another case is theirs.
const char* Download::Refused(const std::string& name) const {
  // For "*.EXT" the part after the star is compared, so "game.ext" is refused.
  for (const std::string& own : ownNames_)
    if (own[0] == '*' ? EndsWithIgnoringCase(name, own.substr(1)) : ::strcasecmp(name.c_str(), own.c_str()) == 0)
      return "the program's own files have that name";
  for (const std::string& there : placed_)
    if (::strcasecmp(name.c_str(), there.c_str()) == 0) return "the folder has a file of that name";
  return nullptr;
}

bool Download::Spawn(uint16_t& error) {
  int pair[2], pipe[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return error = 4, false;
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    ::close(pair[0]), ::close(pair[1]);
    return error = 4, false;
  }
  posix_spawn_file_actions_t files;
  ::posix_spawn_file_actions_init(&files);
  ::posix_spawn_file_actions_adddup2(&files, pair[1], 0);
  ::posix_spawn_file_actions_adddup2(&files, pair[1], 1);
  ::posix_spawn_file_actions_adddup2(&files, pipe[1], 2);
  ::posix_spawn_file_actions_addchdir_np(&files, work_.c_str());
  posix_spawnattr_t attr;
  ::posix_spawnattr_init(&attr);
  // Blocked and ignored signals are inherited through exec. With both reset, the SIGTERM from Stop
  // reaches rz whatever this program has set for itself.
  sigset_t none, all;
  ::sigemptyset(&none);
  ::sigfillset(&all);
  ::posix_spawnattr_setsigmask(&attr, &none);
  ::posix_spawnattr_setsigdefault(&attr, &all);
  ::posix_spawnattr_setpgroup(&attr, 0);  // the terminal's signals are not rz's
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  const int rc = ::posix_spawnp(&pid_, kRz[0], &files, &attr, const_cast<char* const*>(kRz), environ);
  ::posix_spawn_file_actions_destroy(&files);
  ::posix_spawnattr_destroy(&attr);
  ::close(pair[1]);
  ::close(pipe[1]);
  // Stored before rc is looked at, so that the destructor closes them when the spawn failed.
  relay_ = pair[0];
  words_ = pipe[0];
  if (rc != 0) {
    error = rc == ENOENT ? 2 : 5;
    return false;
  }
  running_ = true;
  SetNonBlocking(relay_);
  SetNonBlocking(words_);
  return true;
}

bool Download::FromLine() {
  bool moved = false;
  if (toRz_.size() < kMaxHeld) {
    uint8_t buffer[kChunk];
    const size_t n = line_.ReadLine(buffer, sizeof buffer);
    toRz_.append(reinterpret_cast<char*>(buffer), n);
    moved = n > 0;
  }
  // Flush stands first so that it runs even when bytes were just read; the other way round, ||
  // would skip it. Pump orders its calls for the same reason.
  return Flush(relay_, toRz_) || moved;
}

bool Download::ToLine() {
  bool moved = false;
  if (toLine_.size() < kMaxHeld) {
    char buffer[kChunk];
    const ssize_t n = ::read(relay_, buffer, sizeof buffer);
    if (n > 0) toLine_.append(buffer, size_t(n)), moved = true;
  }
  if (!toLine_.empty()) {
    const size_t n = line_.WriteLine(reinterpret_cast<const uint8_t*>(toLine_.data()), toLine_.size());
    toLine_.erase(0, n);
    moved = moved || n > 0;
  }
  return moved;
}

bool Download::TakeWords() {
  char buffer[kChunk];
  const ssize_t n = words_ >= 0 ? ::read(words_, buffer, sizeof buffer) : 0;
  if (n <= 0) return false;
  text_.append(buffer, size_t(n));
  if (text_.size() > kMaxText) text_.erase(0, text_.size() - kMaxText);
  return true;
}

bool Download::Pump() {
  if (!running_) return false;
  bool moved = FromLine();
  moved = ToLine() || moved;
  moved = TakeWords() || moved;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) Ended(status);
  return moved;
}

// rz has ended: what it still said goes out and is told, then its files are
// kept.
void Download::Ended(int status) {
  running_ = false;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // rz is already reaped, but its last bytes may still sit in the socket and the pipe. Each loop
  // ends at the first pass that moves nothing.
  while (ToLine()) {
  }
  while (TakeWords()) {
  }
  Keep();
  line_.Lend(false);
}

bool Download::Running(int& exitCode) {
  exitCode = exitCode_;
  return running_;
}

std::string Download::TakeText() { return std::exchange(text_, {}); }

void Download::Stop() {
  if (!running_ || pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // After 50 pauses of 10 ms, about half a second, SIGKILL is sent once; the loop goes on until
  // waitpid has reaped rz, so no zombie stays behind.
  for (int waits = 0; ::waitpid(pid_, &status, WNOHANG) != pid_; ++waits) {
    if (waits == kStopWaits) ::kill(pid_, SIGKILL);
    const timespec pause{0, 10'000'000};
    ::nanosleep(&pause, nullptr);
  }
  running_ = false;
  exitCode_ = 128 + SIGTERM;
  ClearWork();
  line_.Lend(false);
}

void Download::CollectFds(std::vector<int>& fds) const {
  if (!running_) return;
  fds.push_back(relay_);
  fds.push_back(words_);
  if (line_.LineFd() >= 0) fds.push_back(line_.LineFd());
}

// Each file rz made moves into the download folder, readable and writable
// as the user's files are, but not executable.
void Download::Keep() {
  static const mode_t mode = FileMode();
  for (const std::string& name : NamesIn(work_)) {
    if (placed_.count(name)) continue;
    if (const char* why = Refused(name)) {
      text_ += "\nNot kept: " + name + ": " + why;
      continue;
    }
    const std::string from = work_ + "/" + name, to = folder_ + "/" + name;
    struct stat st{};
    // lstat does not follow a symbolic link, so a link fails the test and the chmod below cannot
    // reach its target.
    if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    ::chmod(from.c_str(), mode);
    // The test for an existing file and the move are one step, so a file that appears after
    // Refused has looked is not overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
      text_ += "\nKept " + name + " (" + std::to_string(st.st_size) + " bytes)";
    else
      text_ += "\nNot kept: " + name + ": " + (errno == EEXIST ? "a file of that name came meanwhile" : std::strerror(errno));
  }
  ClearWork();
}

void Download::ClearWork() {
  for (const std::string& name : NamesIn(work_)) ::unlink((work_ + "/" + name).c_str());
  ::rmdir(work_.c_str());
}

}  // namespace pc::host
