/*
 * Turns a DOS-style command line into an argument vector, starts that program with posix_spawnp
 * and sees it through to its end. RunChild ignores SIGINT and SIGQUIT around the whole wait, while
 * the spawn attributes give the child default signals. It then waits in one of two ways, blocking
 * or polling with the caller's callback. Afterwards it takes the terminal back and restores the
 * two signal actions, in that order.
 */
#include "platform/linux/exec.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace pc::host {

namespace {

constexpr int kDefaultInChild[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGWINCH};

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// A child ended by SIGTERM (15) gives 143; a status that is neither an exit nor a signal gives -1.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

int WaitBlocking(pid_t pid) {
  int status = 0;
  // A signal handler running here can interrupt waitpid, which says nothing about the child, so
  // only other errors end the wait.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return ExitCodeOf(status);
}

// Polls for the child's end, letting the caller work in between; a pidfd
// wakes the caller's sleep as soon as the child is gone.
int WaitWorking(pid_t pid, const WhileChildRuns& whileRunning) {
  // Where the kernel lacks the call this yields -1, which goes to the callback as it is.
  const int endFd = int(syscall(SYS_pidfd_open, pid, 0));
  int status = 0, code = -1;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      code = ExitCodeOf(status);
      break;
    }
    if (r < 0 && errno != EINTR) break;
    // Reached while the child still runs. Any sleeping must happen inside the callback, since the
    // loop itself has no pause.
    whileRunning(endFd);
  }
  if (endFd >= 0) close(endFd);
  return code;
}

// A shell with job control that was killed may leave its own process group
// in the terminal's foreground; take the terminal back.
void ReclaimTerminal(int fd, pid_t ownGroup) {
  if (!isatty(fd) || tcgetpgrp(fd) == ownGroup) return;
  struct sigaction ignore{}, old{};
  // From a background group tcsetpgrp raises SIGTTOU, which would stop this process; while the
  // signal is ignored the call goes through.
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &old);
  tcsetpgrp(fd, ownGroup);
  sigaction(SIGTTOU, &old, nullptr);
}

// The child's signals: the default handling, none blocked.
void SetChildSignals(posix_spawnattr_t& attr) {
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigemptyset(&none);
  // Ignored signals stay ignored across exec, so without this the child would inherit RunChild's
  // ignored SIGINT and SIGQUIT.
  for (int s : kDefaultInChild) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

}  // namespace

std::vector<std::string> ChildArguments(std::string_view program, std::string_view commandLine) {
  std::vector<std::string> argv{std::string(program)};
  std::string_view rest = TrimLeft(commandLine);
  // "/C dir /w" gives "-c" and "dir /w" as one argument, leaving the splitting to the shell.
  // "/Cdir" does not match and is passed on as a plain word.
  if (rest.size() >= 2 && rest[0] == '/' && (rest[1] == 'C' || rest[1] == 'c') &&
      (rest.size() == 2 || rest[2] == ' ')) {
    argv.push_back("-c");
    argv.push_back(std::string(TrimLeft(rest.substr(2))));
    return argv;
  }
  while (!rest.empty()) {
    // The last word has no blank after it: find returns npos, which min cuts to the length.
    const size_t end = std::min(rest.find(' '), rest.size());
    argv.push_back(std::string(rest.substr(0, end)));
    rest = TrimLeft(rest.substr(end));
  }
  return argv;
}

int RunChild(const std::vector<std::string>& argv, int terminalFd, const WhileChildRuns& whileRunning,
             int* startError) {
  if (argv.empty() || argv[0].empty()) {
    if (startError) *startError = ENOENT;
    return -1;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  SetChildSignals(attr);
  struct sigaction ignore{}, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (terminalFd >= 0)
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_adddup2(&files, terminalFd, fd);
  const pid_t ownGroup = getpgrp();
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so errno is not consulted.
  const int failed = posix_spawnp(&pid, args[0], &files, &attr, args.data(), environ);
  if (failed && startError) *startError = failed;
  int code = -1;
  if (!failed) {
    code = whileRunning ? WaitWorking(pid, whileRunning) : WaitBlocking(pid);
    ReclaimTerminal(terminalFd >= 0 ? terminalFd : STDIN_FILENO, ownGroup);
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  return code;
}

}  // namespace pc::host
