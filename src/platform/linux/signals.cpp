#include "platform/linux/signals.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace pc::host {

namespace {

struct SavedModes {
  int fd = -1;
  termios modes{};
};
SavedModes g_saved[2];
int g_outFd = -1;
char g_sequence[256];
size_t g_sequenceLength = 0;

volatile sig_atomic_t g_haltSignal = 0;
volatile sig_atomic_t g_haltTaken = 0;

constexpr int kHaltSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction g_previous[NSIG];
alignas(16) char g_altStack[64 * 1024];

void OnHaltSignal(int signo) {
  if (g_haltSignal != 0) {  // asked twice: do not wait for the program
    EmergencyRestore();
    _exit(128 + signo);
  }
  g_haltSignal = signo;
}

void OnCrashSignal(int signo, siginfo_t* info, void* context) {
  EmergencyRestore();
  sigaction(signo, &g_previous[signo], nullptr);
  const struct sigaction& before = g_previous[signo];
  if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction) {
    before.sa_sigaction(signo, info, context);
    return;
  }
  // A fault returns to the faulting instruction and meets the previous
  // handler there; a sent signal is sent again.
  if (info->si_code <= 0 || signo == SIGABRT || signo == SIGQUIT) raise(signo);
}

}  // namespace

void SaveTerminalModes(int inFd, int outFd) {
  const int fds[2] = {inFd, outFd};
  for (int i = 0; i < 2; ++i) {
    g_saved[i].fd = -1;
    if (isatty(fds[i]) && tcgetattr(fds[i], &g_saved[i].modes) == 0) g_saved[i].fd = fds[i];
  }
  g_outFd = outFd;
}

void SetRestoreSequence(const std::string& sequence) {
  g_sequenceLength = std::min(sequence.size(), sizeof g_sequence);
  std::memcpy(g_sequence, sequence.data(), g_sequenceLength);
}

void EmergencyRestore() {
  for (const SavedModes& s : g_saved)
    if (s.fd >= 0) tcsetattr(s.fd, TCSANOW, &s.modes);
  if (g_outFd >= 0 && g_sequenceLength > 0) {
    ssize_t ignored = write(g_outFd, g_sequence, g_sequenceLength);
    (void)ignored;
  }
}

void InstallSignalHandlers() {
  stack_t stack{};
  if (sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE)) {
    stack.ss_sp = g_altStack;  // room to restore the terminal after a stack overflow
    stack.ss_size = sizeof g_altStack;
    stack.ss_flags = 0;
    sigaltstack(&stack, nullptr);
  }

  struct sigaction halt{};
  halt.sa_handler = OnHaltSignal;
  sigemptyset(&halt.sa_mask);
  for (int s : kHaltSignals) sigaction(s, &halt, nullptr);

  struct sigaction crash{};
  crash.sa_sigaction = OnCrashSignal;
  crash.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&crash.sa_mask);
  for (int s : kCrashSignals) sigaction(s, &crash, &g_previous[s]);

  signal(SIGPIPE, SIG_IGN);
}

int TakeHaltSignal() {
  if (g_haltSignal == 0 || g_haltTaken) return 0;
  g_haltTaken = 1;
  return g_haltSignal;
}

}  // namespace pc::host
