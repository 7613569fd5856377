#include "platform/linux/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/lines/internal.h"
#include "platform/linux/unwind.h"
#include "platform/pc.h"

// A sanitizer's runtime, when the program is built with one.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace pc::host {

namespace {

struct SavedModes {
  int fd = -1;
  termios modes{};
};
SavedModes g_terminal;
char g_sequence[256];
size_t g_sequenceLength = 0;

volatile sig_atomic_t g_haltSignal = 0;
volatile sig_atomic_t g_haltTaken = 0;
// A halt signal writes a byte here, so that a sleep about to begin on the
// read end ends at once.
int g_haltPipe[2] = {-1, -1};

constexpr int kHaltSignals[] = {SIGINT, SIGTERM, SIGHUP};
alignas(16) char g_altStack[64 * 1024];

ExitState g_crash;  // the crash report's state, apart from the program's
char g_report[4096];

void OnHaltSignal(int signo) {
  if (g_haltSignal != 0) {  // asked twice: do not wait for the program
    EmergencyRestore();
    _exit(128 + signo);
  }
  g_haltSignal = signo;
  if (g_haltPipe[1] >= 0) {
    const int saved = errno;
    ssize_t ignored = write(g_haltPipe[1], "!", 1);
    (void)ignored;
    errno = saved;
  }
}

// Standard output gets the report with Linux line ends, as console text.
void WriteReport(const char* text, size_t length) {
  size_t from = 0;
  for (size_t i = 0; i <= length; ++i) {
    const bool cut = i == length || (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n');
    if (!cut) continue;
    for (size_t at = from; at < i;) {
      const ssize_t n = write(STDOUT_FILENO, text + at, i - at);
      if (n <= 0) return;
      at += size_t(n);
    }
    from = i + 1;
  }
}

int CrashCode(int signo) {
  for (const CrashError& e : kCrashErrors)
    if (e.signo == signo) return e.code;
  return 216;
}

void OnCrashSignal(int signo, siginfo_t*, void*) {
  EmergencyRestore();
  lines::KeepSerialPortsUp();
  g_crash.exitCode = CrashCode(signo);
  g_crash.errorAddrSet = true;
  g_crash.errorStackSize = WalkStack(nullptr, g_crash.errorStack, kMaxErrorStack);
  g_crash.errorAddr = g_crash.errorStackSize > 0 ? g_crash.errorStack[0] : 0;
  WriteReport(g_report, CrashReportFormat()(g_report, sizeof g_report, g_crash));
  _exit(g_crash.exitCode);
}

void OnQuitSignal(int signo) {
  EmergencyRestore();
  signal(signo, SIG_DFL);
  raise(signo);
}

// The sanitizer has written its report and is about to end the process.
void OnSanitizerDeath() {
  EmergencyRestore();
  lines::KeepSerialPortsUp();
}

void UseAlternateStack() {
  stack_t stack{};
  if (sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE)) {
    stack.ss_sp = g_altStack;  // room to report after a stack overflow
    stack.ss_size = sizeof g_altStack;
    stack.ss_flags = 0;
    sigaltstack(&stack, nullptr);
  }
}

}  // namespace

void SaveTerminalModes(int terminalFd) {
  g_terminal.fd = -1;
  if (isatty(terminalFd) && tcgetattr(terminalFd, &g_terminal.modes) == 0) g_terminal.fd = terminalFd;
}

void SetRestoreSequence(const std::string& sequence) {
  g_sequenceLength = std::min(sequence.size(), sizeof g_sequence);
  std::memcpy(g_sequence, sequence.data(), g_sequenceLength);
}

void EmergencyRestore() {
  if (g_terminal.fd < 0) return;
  tcsetattr(g_terminal.fd, TCSANOW, &g_terminal.modes);
  if (g_sequenceLength > 0) {
    ssize_t ignored = write(g_terminal.fd, g_sequence, g_sequenceLength);
    (void)ignored;
  }
}

void InstallSignalHandlers() {
  NoteProgramImage();
  UseAlternateStack();

  if (g_haltPipe[0] < 0 && pipe2(g_haltPipe, O_CLOEXEC | O_NONBLOCK) != 0) g_haltPipe[0] = g_haltPipe[1] = -1;
  struct sigaction halt{};
  halt.sa_handler = OnHaltSignal;
  sigemptyset(&halt.sa_mask);
  for (int s : kHaltSignals) sigaction(s, &halt, nullptr);

  // A fault inside the handler itself meets the default action.
  struct sigaction crash{};
  crash.sa_sigaction = OnCrashSignal;
  crash.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&crash.sa_mask);
  for (const CrashError& e : kCrashErrors) sigaction(e.signo, &crash, nullptr);

  signal(SIGQUIT, OnQuitSignal);
  signal(SIGPIPE, SIG_IGN);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(OnSanitizerDeath);
}

void NoteTerminalHangUp() {
  if (g_haltSignal == 0) g_haltSignal = SIGHUP;
}

bool HaltSignalWaiting() { return g_haltSignal != 0 && !g_haltTaken; }

int HaltSignalFd() { return g_haltPipe[0]; }

int TakeHaltSignal() {
  if (g_haltSignal == 0 || g_haltTaken) return 0;
  g_haltTaken = 1;
  char bytes[16];
  while (g_haltPipe[0] >= 0 && read(g_haltPipe[0], bytes, sizeof bytes) > 0) {}
  return g_haltSignal;
}

}  // namespace pc::host

// A sanitizer found an error and is about to write its report: the terminal
// is given back first, so that the report can be read. The build makes every
// report fatal (-fno-sanitize-recover), so the program does not go on.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
extern "C" void __asan_on_error() { pc::host::EmergencyRestore(); }
#endif
#if __has_feature(undefined_behavior_sanitizer)
extern "C" void __ubsan_on_report() { pc::host::EmergencyRestore(); }
#endif
#endif
