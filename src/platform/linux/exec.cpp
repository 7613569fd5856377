#include "platform/linux/exec.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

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

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

std::vector<std::string> ChildArguments(std::string_view program, std::string_view commandLine) {
  std::vector<std::string> argv{std::string(program)};
  std::string_view rest = TrimLeft(commandLine);
  if (rest.size() >= 2 && rest[0] == '/' && (rest[1] == 'C' || rest[1] == 'c') &&
      (rest.size() == 2 || rest[2] == ' ')) {
    argv.push_back("-c");
    argv.push_back(std::string(TrimLeft(rest.substr(2))));
    return argv;
  }
  while (!rest.empty()) {
    const size_t end = std::min(rest.find(' '), rest.size());
    argv.push_back(std::string(rest.substr(0, end)));
    rest = TrimLeft(rest.substr(end));
  }
  return argv;
}

int RunChild(const std::vector<std::string>& argv, int terminalFd) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigemptyset(&none);
  for (int s : kDefaultInChild) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  struct sigaction ignore{}, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (terminalFd >= 0)
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_adddup2(&files, terminalFd, fd);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, args[0], &files, &attr, args.data(), environ);
  const int code = failed ? -1 : WaitFor(pid);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  return code;
}

}  // namespace pc::host
