// The run-time error report: its text, and programs that end through it, in
// a child process each, with standard output to a pipe. The lines must name
// the active routines through addr2line on this very executable.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "diag/error_report.h"
#include "platform/linux/linux.h"
#include "platform/pc.h"

namespace {

// ---- The text -----------------------------------------------------------------

TEST(ErrorReportText, HeaderThenOneLinePerRoutine) {
  pc::ExitState state;
  state.exitCode = 101;
  state.errorAddrSet = true;
  state.errorStackSize = 3;
  state.errorStack[0] = 0x0002A0F3;
  state.errorStack[1] = 0x12345678;
  state.errorStack[2] = 0x0000000F;
  char text[256];
  EXPECT_EQ(std::string(text, diag::FormatErrorReport(text, sizeof text, state)),
            "Runtime error 101. Stack dump:\r\n0002:A0F3\r\n1234:5678\r\n0000:000F\r\n");
  // A buffer too small is filled, never overrun.
  char small[20] = {};
  EXPECT_EQ(std::string(small, diag::FormatErrorReport(small, sizeof small, state)),
            "Runtime error 101. S");
}

TEST(ErrorReportText, TheOneLineMessageOfTheOtherPrograms) {
  pc::ExitState state;
  state.exitCode = 2;
  state.errorAddr = 0xBEEF0001;
  char text[64];
  EXPECT_EQ(std::string(text, pc::RunErrorLine(text, sizeof text, state)),
            "Runtime error 2 at BEEF:0001.\r\n");
}

// ---- Programs that end ----------------------------------------------------------

char g_arg0[] = "diag_test";
char* g_argv[] = {g_arg0, nullptr};
void (*g_body)() = nullptr;
bool g_report = true;  // false: a companion program, with the run time's own line
volatile int g_fail = 1, g_after = 0;

void ProgramMain() {
  if (g_report) diag::InstallErrorReport();
  g_body();
}

struct Ended {
  int status = -1;  // the exit code, or 128 + the signal that ended the child
  std::string out;  // its standard output
};

std::string ReadAll(int fd) {
  std::string got;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) got.append(buf, size_t(n));
  return got;
}

int StatusOf(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs body as the main program of a console program in a child process.
Ended RunProgram(void (*body)(), bool report = true) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    g_body = body;
    g_report = report;
    pc::RunOnLinux(1, g_argv, ProgramMain, {.program = pc::LinuxProgram::Console, .openLine = nullptr});
    _exit(255);
  }
  close(pipeFds[1]);
  Ended e;
  e.out = ReadAll(pipeFds[0]);
  close(pipeFds[0]);
  e.status = StatusOf(pid);
  return e;
}

// The function that addr2line names for each "SSSS:OOOO" line of a report.
std::vector<std::string> RoutinesOf(const std::string& report) {
  std::string command = "addr2line -f -C -e /proc/" + std::to_string(getpid()) + "/exe";
  std::istringstream lines(report);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) command += " 0x" + line.substr(0, 4) + line.substr(5, 4);
  std::vector<std::string> names;
  FILE* p = popen(command.c_str(), "r");
  char buf[1024];
  for (int i = 0; p && std::fgets(buf, sizeof buf, p); ++i) {
    const std::string name(buf);  // "(anonymous namespace)::Name()", then the file and line
    if (i % 2 == 0) names.push_back(name.substr(0, name.rfind('(')));
  }
  if (p) pclose(p);
  return names;
}

size_t LineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// Each calls the next and does something afterwards, so that no call is a
// jump that would leave its caller off the stack.
[[gnu::noinline]] void FailingRoutine() {
  if (g_fail) pc::RunError(201);
  g_after = g_after + 1;
}
[[gnu::noinline]] void MiddleRoutine() {
  FailingRoutine();
  g_after = g_after + 1;
}
[[gnu::noinline]] void ThreeDeepMain() {
  MiddleRoutine();
  g_after = g_after + 1;
}
[[gnu::noinline]] void FailingMain() {
  if (g_fail) pc::RunError(202);
  g_after = g_after + 1;
}
volatile int g_crashSignal = SIGSEGV;
[[gnu::noinline]] void CrashingRoutine() {
  if (g_crashSignal == SIGABRT) std::abort();
  if (g_fail) std::raise(g_crashSignal);
  g_after = g_after + 1;
}
[[gnu::noinline]] void CrashingMain() {
  CrashingRoutine();
  g_after = g_after + 1;
}

TEST(ErrorReportProgram, ANormalEndWritesNothingExtra) {
  Ended returned = RunProgram([] {});
  EXPECT_EQ(returned.status, 0);
  EXPECT_EQ(returned.out, "");
  Ended halted = RunProgram([] { pc::Halt(3); });
  EXPECT_EQ(halted.status, 3);
  EXPECT_EQ(halted.out, "");
}

TEST(ErrorReportProgram, AnErrorInTheMainProgramGivesOneLine) {
  const Ended e = RunProgram(FailingMain);
  EXPECT_EQ(e.status, 202);
  ASSERT_EQ(e.out.rfind("Runtime error 202. Stack dump:\n", 0), 0u) << e.out;
  EXPECT_EQ(LineCount(e.out), 2u) << e.out;
  EXPECT_EQ(RoutinesOf(e.out), std::vector<std::string>{"(anonymous namespace)::FailingMain"});
}

TEST(ErrorReportProgram, AnErrorThreeCallsDeepNamesTheThreeRoutines) {
  const Ended e = RunProgram(ThreeDeepMain);
  EXPECT_EQ(e.status, 201);
  EXPECT_EQ(e.out.find("Runtime error 201. Stack dump:\n"), 0u) << e.out;
  EXPECT_EQ(RoutinesOf(e.out),
            (std::vector<std::string>{"(anonymous namespace)::FailingRoutine",
                                      "(anonymous namespace)::MiddleRoutine",
                                      "(anonymous namespace)::ThreeDeepMain"}))
      << e.out;
}

// A run-time error and a crash alike.
TEST(ErrorReportProgram, WithoutTheReportOneLineNamesTheFailingRoutine) {
  g_crashSignal = SIGSEGV;
  const struct {
    void (*main)();
    int code;
    const char* routine;
  } kCases[] = {{ThreeDeepMain, 201, "(anonymous namespace)::FailingRoutine"},
                {CrashingMain, 216, "(anonymous namespace)::CrashingRoutine"}};
  for (const auto& c : kCases) {
    const Ended e = RunProgram(c.main, false);
    EXPECT_EQ(e.status, c.code);
    const std::string start = "Runtime error " + std::to_string(c.code) + " at ";
    ASSERT_EQ(e.out.rfind(start, 0), 0u) << e.out;
    ASSERT_EQ(LineCount(e.out), 1u) << e.out;
    const std::string address = e.out.substr(start.size(), 9);
    EXPECT_EQ(e.out, start + address + ".\n");
    EXPECT_EQ(RoutinesOf("header\n" + address + "\n"), std::vector<std::string>{c.routine});
  }
}

// Each crash signal has its run-time error number.
TEST(ErrorReportProgram, ACrashGoesThroughTheSameReport) {
  const struct {
    int signo, code;
  } kCases[] = {{SIGSEGV, 216}, {SIGBUS, 216}, {SIGILL, 216}, {SIGFPE, 200}, {SIGABRT, 217}};
  for (const auto& c : kCases) {
    g_crashSignal = c.signo;
    const Ended e = RunProgram(CrashingMain);
    EXPECT_EQ(e.status, c.code) << strsignal(c.signo);
    EXPECT_EQ(e.out.find("Runtime error " + std::to_string(c.code) + ". Stack dump:\n"), 0u) << e.out;
    EXPECT_EQ(RoutinesOf(e.out),
              (std::vector<std::string>{"(anonymous namespace)::CrashingRoutine",
                                        "(anonymous namespace)::CrashingMain"}))
        << e.out;
  }
}

// ---- A screen program on a terminal, its standard output to a file -----------

struct OnTerminal {
  int status = -1;
  std::string screen;  // what the terminal was sent
  std::string out;     // the file standard output went to
  bool modesKept = false;
};

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void (*g_ending)() = nullptr;

// Shows HELLO, waits for a key, then ends as g_ending says.
void ScreenMain() {
  diag::InstallErrorReport();
  const std::string hello = "HELLO";
  for (size_t i = 0; i < hello.size(); ++i) {
    pc::PokeB(0xB800, uint16_t(2 * i), uint8_t(hello[i]));
    pc::PokeB(0xB800, uint16_t(2 * i + 1), 0x07);
  }
  pc::ReadKey();
  g_ending();
}

std::string ReadUntil(int fd, const std::string& text) {
  std::string got;
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (got.find(text) == std::string::npos && poll(&p, 1, 10000) > 0) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, size_t(n));
  }
  return got;
}

// Runs ScreenMain in a child whose controlling terminal is a new pty and
// whose standard output is a file; end: a key, or a signal sent to it.
OnTerminal RunOnTerminal(void (*ending)(), int signalFromOutside = 0) {
  char outName[] = "/tmp/diag-out-XXXXXX";
  const int outFd = mkstemp(outName);
  int master = -1;
  int slave = -1;
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  openpty(&master, &slave, nullptr, nullptr, &ws);
  // The modes a new pty starts with, read before the child can change them.
  termios before{}, after{};
  tcgetattr(slave, &before);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    login_tty(slave);
    dup2(outFd, STDOUT_FILENO);
    setenv("TERM", "xterm-256color", 1);
    g_ending = ending;
    pc::RunOnLinux(1, g_argv, ScreenMain, {.program = pc::LinuxProgram::Screen, .openLine = nullptr});
    _exit(255);
  }
  OnTerminal t;
  t.screen = ReadUntil(master, "HELLO");
  if (signalFromOutside) kill(pid, signalFromOutside);
  else (void)!write(master, "k", 1);
  t.status = StatusOf(pid);
  t.screen += ReadUntil(master, "\x1b[?1049l");
  tcgetattr(slave, &after);
  t.modesKept = SameModes(before, after);
  close(slave);
  close(master);
  lseek(outFd, 0, SEEK_SET);
  t.out = ReadAll(outFd);
  close(outFd);
  unlink(outName);
  return t;
}

TEST(ErrorReportOnTerminal, TheScreenGoesToTheTerminalAndTheReportToStandardOutput) {
  const OnTerminal t = RunOnTerminal(ThreeDeepMain);
  EXPECT_EQ(t.status, 201);
  EXPECT_NE(t.screen.find("HELLO"), std::string::npos);
  EXPECT_EQ(t.screen.find("Runtime error"), std::string::npos);
  EXPECT_EQ(t.out.find("Runtime error 201. Stack dump:\n"), 0u) << t.out;
  EXPECT_EQ(t.out.find('\x1b'), std::string::npos) << "no screen in the file";
  EXPECT_EQ(RoutinesOf(t.out),
            (std::vector<std::string>{"(anonymous namespace)::FailingRoutine",
                                      "(anonymous namespace)::MiddleRoutine",
                                      "(anonymous namespace)::ThreeDeepMain",
                                      "(anonymous namespace)::ScreenMain"}))
      << t.out;
  EXPECT_TRUE(t.modesKept);
}

[[gnu::noinline]] void ReadPastTheEnd() {
  volatile char* p = new char[4];
  g_after = p[g_fail + 3];
  delete[] p;
}

[[gnu::noinline]] void OverflowAnInt() {
  volatile int big = INT_MAX;
  g_after = big + g_fail;
}

// Every way out gives the terminal its modes back and leaves the alternate
// screen; a sanitizer's report too (the test build has one).
TEST(ErrorReportOnTerminal, EveryEndGivesTheTerminalBack) {
  const struct {
    const char* name;
    void (*ending)();
    int signal;
    int status;
  } kCases[] = {
      {"return", [] {}, 0, 0},
      {"run-time error", FailingMain, 0, 202},
      {"SIGTERM", [] { for (;;) pc::KeyPressed(); }, SIGTERM, 128 + SIGTERM},
      {"SIGHUP", [] { for (;;) pc::KeyPressed(); }, SIGHUP, 128 + SIGHUP},
      {"SIGSEGV", CrashingMain, 0, 216},
      {"abort", [] { std::abort(); }, 0, 217},
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
      {"AddressSanitizer", ReadPastTheEnd, 0, 1},
#endif
#if __has_feature(undefined_behavior_sanitizer)
      {"UndefinedBehaviorSanitizer", OverflowAnInt, 0, 1},
#endif
#endif
  };
  g_crashSignal = SIGSEGV;
  for (const auto& c : kCases) {
    const OnTerminal t = RunOnTerminal(c.ending, c.signal);
    EXPECT_EQ(t.status, c.status) << c.name;
    EXPECT_TRUE(t.modesKept) << c.name;
    EXPECT_NE(t.screen.find("\x1b[?1049l"), std::string::npos) << c.name << ": the alternate screen is left";
  }
}

}  // namespace
