// The Linux backend under a machine: keys from a pseudo-terminal, idling in
// poll(), console text, programs, sound and the orderly end on a signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "linux_pty.h"
#include "platform/linux/exec.h"
#include "platform/linux/linux.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/signals.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "serial/replace_file.h"

namespace {

using namespace pc::host;

std::unique_ptr<LinuxBackend> ScreenBackend(Pty& pty) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  BackendSetup setup;
  setup.out = pty.out();
  setup.in = pty.in();
  setup.terminalType = "xterm-256color";
  setup.sound = "off";
  std::string error;
  auto backend = LinuxBackend::Create(setup, error);
  EXPECT_TRUE(backend) << error;
  return backend;
}

// A backend without a screen (a console program's), its serial ports opened
// by openLine (none when nullptr).
std::unique_ptr<LinuxBackend> ScreenlessBackend(pc::LineOpener openLine = nullptr) {
  BackendSetup setup;
  setup.screen = false;
  setup.openLine = openLine;
  std::string error;
  auto backend = LinuxBackend::Create(setup, error);
  EXPECT_TRUE(backend) << error;
  return backend;
}

// A key typed from another thread after a while.
std::thread TypeLater(Pty& pty, const char* keys, int ms) {
  return std::thread([&pty, keys, ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    pty.Type(keys);
  });
}

// A program that only waits for a key, by polling or blocked in the BIOS key
// read, sleeps until the key: no periodic wake-up meanwhile.
TEST(LinuxIdle, AProgramWaitingOnlyForAKeySleepsUntilTheKey) {
  Pty pty(80, 25);
  auto backend = ScreenBackend(pty);
  pc::Machine machine(*backend);
  std::thread typist = TypeLater(pty, "a", 300);
  while (!pc::KeyPressed()) {}
  typist.join();
  EXPECT_EQ(pc::ReadKey(), 'a');
  EXPECT_EQ(backend->idleStats().wokenByTimeout, 0u);
  EXPECT_EQ(backend->idleStats().longestMicros, UINT64_MAX);

  typist = TypeLater(pty, "k", 300);
  EXPECT_EQ(pc::ReadKey(), 'k');
  typist.join();
  EXPECT_EQ(backend->idleStats().wokenByTimeout, 0u);
  EXPECT_LE(backend->idleStats().sleeps, 4u);
}

// The BIOS tick count (INT 1Ah).
uint32_t BiosTicks() {
  pc::Regs r;
  pc::Intr(0x1A, r);
  return (uint32_t(r.cx) << 16) | r.dx;
}

// A wait for a time-out that polls the keyboard and the clock, as every wait
// of the programs does, for n ticks from start.
void WaitTicks(uint32_t start, uint32_t n) {
  while (BiosTicks() - start < n && !pc::KeyPressed()) {}
}

// Such a wait wakes once a tick (when the count it reads can have moved) and
// never sleeps past the next tick.
TEST(LinuxIdle, AProgramWaitingForATimeOutWakesAtEachTick) {
  Pty pty(80, 25);
  auto backend = ScreenBackend(pty);
  pc::Machine machine(*backend);
  WaitTicks(BiosTicks(), 27);  // 1.5 s
  const IdleStats& stats = backend->idleStats();
  EXPECT_LE(stats.longestMicros, 54'926u);  // one tick
  EXPECT_GE(stats.sleeps, 20u);
  EXPECT_LE(stats.sleeps, 2 * 27u);
  EXPECT_EQ(stats.wokenByInput, 0u);
}

// The same wait, having told the machine the tick it ends at, sleeps a tick
// and then until the tick before its end: not once a tick.
TEST(LinuxIdle, AWaitThatToldItsEndSleepsUntilIt) {
  Pty pty(80, 25);
  auto backend = ScreenBackend(pty);
  pc::Machine machine(*backend);
  const uint32_t start = BiosTicks();
  EXPECT_EQ(pc::SetWaitTick(start + 27), pc::kNoWaitTick);
  WaitTicks(start, 27);
  EXPECT_EQ(pc::SetWaitTick(pc::kNoWaitTick), start + 27);
  EXPECT_LE(backend->idleStats().sleeps, 5u);
  EXPECT_EQ(backend->idleStats().wokenByInput, 0u);
}

// A signal asking the program to end, noted just before the sleep, ends it
// at once rather than after a key.
TEST(LinuxIdle, ANotedEndRequestEndsTheSleep) {
  auto backend = ScreenlessBackend();
  ASSERT_TRUE(backend);
  InstallSignalHandlers();
  raise(SIGHUP);
  backend->Idle(UINT64_MAX, {});
  EXPECT_EQ(backend->idleStats().wokenByInput, 1u);
  EXPECT_EQ(backend->TakeHaltRequest(), 128 + SIGHUP);
}

// A signal asking the program to end that another thread takes (as a sound
// library's thread may) still ends the sleep at once. In a fresh process
// (the death test's re-run): a request is noted once per process.
TEST(LinuxIdle, AnEndRequestTakenByAnotherThreadEndsTheSleep) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto backend = ScreenlessBackend();
        InstallSignalHandlers();
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &term, nullptr);  // this thread never takes it
        std::thread other([&term] {
          pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
          std::this_thread::sleep_for(std::chrono::milliseconds(50));  // while the sleep runs
          kill(getpid(), SIGTERM);
        });
        backend->Idle(10'000'000, {});
        other.join();
        const bool woken = backend->idleStats().wokenByInput == 1;
        std::exit(woken && backend->TakeHaltRequest() == 128 + SIGTERM ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(LinuxIdle, ALineDescriptorEndsTheSleep) {
  auto backend = ScreenlessBackend();
  ASSERT_TRUE(backend);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  backend->Idle(60'000'000, {fds[0]});
  EXPECT_EQ(backend->idleStats().wokenByInput, 1u);
  close(fds[0]);
  close(fds[1]);
}

// A line whose carrier is up and whose settings and modem lines go nowhere.
struct LineUp : pc::LineDevice {
  void Configure(const pc::LineSettings&) override {}
  void SetDtr(bool) override {}
  void SetRts(bool) override {}
  void SetBreak(bool) override {}
  bool Carrier() override { return true; }
};

// A backend without a screen whose serial ports are lines of the given kind.
template <class Line>
std::unique_ptr<LinuxBackend> LineBackend() {
  return ScreenlessBackend([](const std::string&, std::string&) -> std::unique_ptr<pc::LineDevice> {
    return std::make_unique<Line>();
  });
}

// A line that is one end of a pipe: what the test writes into the other end
// comes in, what the program sends is kept.
int g_pipeLineFd = -1;
std::string g_pipeLineSent;
struct PipeLine : LineUp {
  size_t Read(uint8_t* buffer, size_t max) override {
    const ssize_t n = read(g_pipeLineFd, buffer, max);
    return n > 0 ? size_t(n) : 0;
  }
  size_t Write(const uint8_t* data, size_t count) override {
    g_pipeLineSent.append(reinterpret_cast<const char*>(data), count);
    return count;
  }
  int Fd() const override { return g_pipeLineFd; }
};

// COM1's next received byte, read through the UART's registers; the program
// yields (and so sleeps) while none is there.
uint8_t ReceiveFromCom1() {
  while (!(pc::In(0x3FD) & 0x01)) pc::Yield();
  return pc::In(0x3F8);
}

// Bytes that come right after others wait for the next batch, but the answer
// to what the program has just sent is taken as soon as it comes: no sleep
// runs to its end in between.
TEST(LinuxIdle, TheAnswerToWhatTheProgramSentIsNotHeldForTheBatch) {
  int line[2];
  ASSERT_EQ(pipe2(line, O_NONBLOCK), 0);
  g_pipeLineFd = line[0];
  auto backend = LineBackend<PipeLine>();
  pc::Machine machine(*backend);
  pc::AttachUarts(machine);
  for (const auto& [port, value] : {std::pair{0x3FB, 0x80}, {0x3F8, 3}, {0x3F9, 0}, {0x3FB, 0x03}})
    pc::Out(uint16_t(port), uint8_t(value));  // 38400 bit/s, 8N1
  ASSERT_EQ(write(line[1], "abc", 3), 3);
  std::string received;
  for (int i = 0; i < 3; ++i) received += char(ReceiveFromCom1());
  pc::Out(0x3F8, 'x');
  ASSERT_EQ(write(line[1], "X", 1), 1);  // the echo, just after the bytes read
  const uint64_t timedOut = backend->idleStats().wokenByTimeout;
  received += char(ReceiveFromCom1());
  EXPECT_EQ(received, "abcX");
  EXPECT_EQ(g_pipeLineSent, "x");
  EXPECT_EQ(backend->idleStats().wokenByTimeout, timedOut);
  close(line[0]);
  close(line[1]);
}

// A line without a descriptor that says when its next byte comes (the
// simulated world's "sim:"): a stream of a byte every kGap microseconds from
// the first safe point on.
uint64_t g_streamStart = 0, g_streamNow = 0;
size_t g_streamRead = 0;
struct StreamLine : LineUp {
  static constexpr uint64_t kGap = 1000;
  void Advance(uint64_t now) override {
    if (!g_streamStart) g_streamStart = now;
    g_streamNow = now;
  }
  size_t Arrived() const { return size_t((g_streamNow - g_streamStart) / kGap); }
  size_t Read(uint8_t* buffer, size_t max) override {
    const size_t n = std::min(max, Arrived() - g_streamRead);
    std::fill_n(buffer, n, 'x');
    g_streamRead += n;
    return n;
  }
  size_t Write(const uint8_t*, size_t count) override { return count; }
  uint64_t MicrosToNextEvent(uint64_t now) override {
    const uint64_t next = g_streamStart + (g_streamRead + 1) * kGap;
    return next > now ? next - now : 0;
  }
};

// Such a line is paced as one with a descriptor: a stream wakes the program
// once a batch, not once a byte.
TEST(LinuxIdle, AStreamFromALineWithoutDescriptorWakesOnceABatch) {
  auto backend = LineBackend<StreamLine>();
  pc::Machine machine(*backend);
  pc::AttachUarts(machine);
  for (const auto& [port, value] : {std::pair{0x3FB, 0x80}, {0x3F8, 1}, {0x3F9, 0}, {0x3FB, 0x03}})
    pc::Out(uint16_t(port), uint8_t(value));  // 115200 bit/s, faster than the stream
  for (int i = 0; i < 600; ++i) ReceiveFromCom1();  // 0.6 s of the stream
  EXPECT_LE(backend->idleStats().sleeps, 8u);
}

// A frame is painted at once when the program is about to wait for
// something other than the line (force) or to wait long (for a key); one
// that waits for the line's next bytes waits for the frame rate, so a stream
// is painted a frame at a time.
TEST(LinuxIdle, AFrameWaitsForTheFrameRateUnlessForcedOrTheSleepIsLong) {
  Pty pty(80, 25);
  auto backend = ScreenBackend(pty);
  pc::Machine machine(*backend);
  int byte[2];
  ASSERT_EQ(pipe(byte), 0);
  ASSERT_EQ(write(byte[1], "x", 1), 1);  // a descriptor that ends the long sleep at once
  backend->Present(machine, true);
  backend->Idle(0, {});
  pc::PokeB(0xB800, 0, 0xDB);  // █
  backend->Present(machine, false);
  backend->Idle(UINT64_MAX, {byte[0]});
  pc::PokeB(0xB800, 2, 0xB0);  // ░
  backend->Present(machine, false);
  backend->Idle(1000, {});
  std::string out = pty.Output();
  EXPECT_NE(out.find("█"), std::string::npos);
  EXPECT_EQ(out.find("░"), std::string::npos);
  backend->Present(machine, true);
  out += pty.Output();
  EXPECT_NE(out.find("░"), std::string::npos);
  close(byte[0]);
  close(byte[1]);
}

// A terminal that goes away while the program sleeps, its hang-up signal
// taken by another process, asks the program to end as that signal would,
// instead of waking it again and again. In a fresh process (the death test's
// re-run): a request is noted once per process.
TEST(LinuxIdle, ATerminalThatHangsUpAsksTheProgramToEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Pty pty(80, 25);
        auto backend = ScreenBackend(pty);
        pc::Machine machine(*backend);
        pty.HangUp();
        backend->Idle(UINT64_MAX, {});
        _exit(backend->TakeHaltRequest() == 128 + SIGHUP ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(LinuxKeysOnATerminal, EscapeSequencesAndTypedText) {
  Pty pty(80, 25);
  auto backend = ScreenBackend(pty);
  pc::Machine machine(*backend);
  pty.Type("\x1bOP\x1b[A\x1b[6~" "\xc3\xa9" "\r\x7f" "\x1bx");  // F1 Up PgDn é Enter BS Alt-X
  pty.Type("\x1b");                                           // a bare Esc
  const uint16_t expected[] = {0x3B00, 0x4800, 0x5100, 0x0082, 0x000D, 0x0008, 0x2D00, 0x001B};
  for (uint16_t want : expected) {
    std::optional<uint16_t> key;
    while (!(key = backend->PollKey())) backend->Idle(1000, {});
    EXPECT_EQ(*key, want);
  }
}

// An unknown terminal, and one that cannot place the cursor, are refused
// with the reason before anything is drawn.
TEST(LinuxTerminal, AnUnusableTerminalIsToldNotUsed) {
  for (const char* type : {"zolt-no-such-terminal", "dumb"}) {
    Pty pty(80, 25);
    BackendSetup setup;
    setup.out = pty.out();
    setup.in = pty.in();
    setup.terminalType = type;
    std::string error;
    EXPECT_FALSE(LinuxBackend::Create(setup, error)) << type;
    EXPECT_EQ(error, std::string("cannot use the terminal \"") + type + "\"");
    EXPECT_EQ(pty.Output(), "") << type;
  }
}

TEST(LinuxConsole, DosLineEndsBecomeLinuxOnes) {
  FILE* out = std::tmpfile();
  ASSERT_TRUE(out);
  BackendSetup setup;
  setup.screen = false;
  setup.console = out;
  std::string error;
  auto backend = LinuxBackend::Create(setup, error);
  backend->ConsoleWrite("Converting...");
  backend->ConsoleWrite("OLD.DIR\r");
  backend->ConsoleWrite("\nDone\r\n50%\r75%\r\n");
  std::rewind(out);
  char buf[128] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, out);
  EXPECT_EQ(std::string(buf, n), "Converting...OLD.DIR\nDone\n50%\r75%\n");
  std::fclose(out);
}

TEST(LinuxExec, DosCommandLinesBecomeArgumentVectors) {
  using V = std::vector<std::string>;
  EXPECT_EQ(ChildArguments("/bin/sh", ""), V{"/bin/sh"});
  EXPECT_EQ(ChildArguments("/bin/sh", "/C ls -l"), (V{"/bin/sh", "-c", "ls -l"}));
  EXPECT_EQ(ChildArguments("/bin/sh", " /c  exit 3"), (V{"/bin/sh", "-c", "exit 3"}));
  EXPECT_EQ(ChildArguments("prog", "a  b"), (V{"prog", "a", "b"}));
  EXPECT_EQ(ChildArguments("prog", "/Cat"), (V{"prog", "/Cat"}));
}

// With standard output redirected, a program run from the screen still
// talks to the terminal.
TEST(LinuxExec, TheChildGetsTheTerminalNotStandardOutput) {
  Pty pty(80, 25);
  FILE* console = std::tmpfile();
  ASSERT_TRUE(console);
  BackendSetup setup;
  setup.out = pty.out();
  setup.in = pty.in();
  setup.console = console;
  setup.terminalType = "xterm-256color";
  setup.sound = "off";
  std::string error;
  auto backend = LinuxBackend::Create(setup, error);
  ASSERT_TRUE(backend) << error;
  pc::Machine machine(*backend);  // whose lines are served while the child runs
  EXPECT_EQ(backend->Exec("/bin/sh", "/C echo on-the-terminal; echo to-stderr >&2"), 0);
  const std::string shown = pty.Output();
  EXPECT_NE(shown.find("on-the-terminal"), std::string::npos) << shown;
  EXPECT_NE(shown.find("to-stderr"), std::string::npos) << shown;
  EXPECT_EQ(std::ftell(console), 0L);
  backend.reset();
  std::fclose(console);
}

TEST(LinuxExec, ExitCodesAndProgramsThatDoNotExist) {
  EXPECT_EQ(RunChild({"/bin/sh", "-c", "exit 3"}), 3);
  EXPECT_EQ(RunChild({"/bin/sh", "-c", "kill -TERM $$"}), 128 + SIGTERM);
  EXPECT_EQ(RunChild({"/nonexistent/zolt-shell"}), -1);
}

TEST(LinuxExec, TheCallerWorksWhileTheChildRunsAndHearsWhyOneCannotStart) {
  int calls = 0, endFd = -1;
  EXPECT_EQ(RunChild({"/bin/sh", "-c", "sleep 0.1; exit 4"}, -1, [&](int fd) { ++calls, endFd = fd; }), 4);
  EXPECT_GT(calls, 0);
  EXPECT_GE(endFd, 0) << "a descriptor that wakes the caller when the child ends";
  int error = 0;
  EXPECT_EQ(RunChild({"/nonexistent/zolt-shell"}, -1, nullptr, &error), -1);
  EXPECT_EQ(error, ENOENT);
}

// A line that counts the safe points it is given.
int g_lineAdvances = 0;
struct CountingLine : LineUp {
  size_t Read(uint8_t*, size_t) override { return 0; }
  size_t Write(const uint8_t*, size_t count) override { return count; }
  void Advance(uint64_t) override { ++g_lineAdvances; }
  // Something is due every millisecond, so the platform keeps looking.
  uint64_t MicrosToNextEvent(uint64_t) override { return 1000; }
};

TEST(LinuxExec, TheLinesAreServedWhileTheChildRunsAndAFailedStartHasItsDosCode) {
  auto backend = LineBackend<CountingLine>();
  pc::Machine machine(*backend);
  pc::AttachUarts(machine);
  pc::In(0x3FA);  // COM1's line opens at its first access
  const int before = g_lineAdvances;
  EXPECT_EQ(pc::Exec("/bin/sh", "/C sleep 0.2"), 0);
  EXPECT_EQ(pc::ExecError(), 0);
  EXPECT_GT(g_lineAdvances, before + 1);
  EXPECT_EQ(pc::Exec("/nonexistent/zolt-shell", ""), -1);
  EXPECT_EQ(pc::ExecError(), 2);
  EXPECT_EQ(pc::Exec("/etc/passwd", ""), -1);
  EXPECT_EQ(pc::ExecError(), 5);
}

TEST(LinuxEnvironment, ComspecFallsBackToTheShell) {
  auto backend = ScreenlessBackend();
  unsetenv("COMSPEC");
  setenv("SHELL", "/bin/zoltsh", 1);
  EXPECT_EQ(backend->GetEnv("COMSPEC"), "/bin/zoltsh");
  setenv("COMSPEC", "/bin/sh", 1);
  EXPECT_EQ(backend->GetEnv("COMSPEC"), "/bin/sh");
  unsetenv("COMSPEC");
  EXPECT_EQ(backend->GetEnv("ZOLT206_NO_SUCH_VARIABLE"), "");
  EXPECT_EQ(backend->RootDirectory(), "/");
}

// ---- Line devices ------------------------------------------------------------

std::vector<std::string> g_portsAsked;
std::unique_ptr<pc::LineDevice> RecordPortName(const std::string& portName, std::string& error) {
  g_portsAsked.push_back(portName);
  error = "not opened in this test";
  return nullptr;
}

// Unset or empty, COM1 is the built-in world and COM2 to COM4 the machine's
// serial ports 1 to 3; ZOLT206_COMn names another device.
TEST(LinuxLines, DefaultDevicesOfThePorts) {
  auto backend = ScreenlessBackend(RecordPortName);
  for (const char* name : {"ZOLT206_COM1", "ZOLT206_COM2", "ZOLT206_COM3", "ZOLT206_COM4"}) unsetenv(name);
  setenv("ZOLT206_COM3", "", 1);
  g_portsAsked.clear();
  for (int com = 1; com <= 4; ++com) EXPECT_EQ(backend->OpenLine(com), nullptr);
  EXPECT_EQ(g_portsAsked, (std::vector<std::string>{"sim:", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"}));
  setenv("ZOLT206_COM1", "/dev/ttyUSB0", 1);
  EXPECT_EQ(backend->OpenLine(1), nullptr);
  EXPECT_EQ(g_portsAsked.back(), "/dev/ttyUSB0");
  unsetenv("ZOLT206_COM1");
  unsetenv("ZOLT206_COM3");
}

// In a child whose controlling terminal is a new pty: that pty and /dev/tty
// are refused as serial ports, another pty is not.
TEST(LinuxLines, TheProgramsOwnTerminalIsNoSerialPort) {
  int master = -1, otherMaster = -1, otherSlave = -1;
  char other[64];
  ASSERT_EQ(openpty(&otherMaster, &otherSlave, other, nullptr, nullptr), 0);
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    const std::string own = ttyname(STDIN_FILENO);
    int failures = 0;
    for (const std::string& name : {own, std::string("/dev/tty")}) {
      std::string error;
      failures += pc::OpenLineDevice(name, error) != nullptr;
      failures += error != name + ": the terminal this program runs on, not a serial port";
    }
    std::string error;
    failures += pc::OpenLineDevice(other, error) == nullptr;
    _exit(failures);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(master);
  close(otherMaster);
  close(otherSlave);
}

// ---- The end of a program, in a child process each ---------------------------

char g_arg0[] = "linux_test";
char* g_argv[] = {g_arg0, nullptr};

void ReportExitProc() { std::fprintf(stderr, "exit procedure ran\n"); }

int RunConsoleProgram(void (*body)()) {
  return pc::RunOnLinux(1, g_argv, body,
                        {.program = pc::LinuxProgram::Console, .openLine = nullptr});
}

TEST(LinuxEnd, ReturningFromMainRunsTheExitProceduresAndExitsWithZero) {
  EXPECT_EXIT(RunConsoleProgram([] { pc::AddExitProc(ReportExitProc); }),
              ::testing::ExitedWithCode(0), "exit procedure ran");
}

TEST(LinuxEnd, HaltEndsWithItsExitCode) {
  EXPECT_EXIT(RunConsoleProgram([] {
                pc::AddExitProc(ReportExitProc);
                pc::Halt(7);
              }),
              ::testing::ExitedWithCode(7), "exit procedure ran");
}

TEST(LinuxEnd, SigtermHaltsAtTheNextSafePointAfterTheExitProcedures) {
  EXPECT_EXIT(RunConsoleProgram([] {
                pc::AddExitProc(ReportExitProc);
                std::raise(SIGTERM);
                std::fprintf(stderr, "still running;");
                for (;;) pc::KeyPressed();
              }),
              ::testing::ExitedWithCode(128 + SIGTERM), "still running;exit procedure ran");
}

// A long load reads on and on without a key or a wait: each read is a safe
// point, so the request is taken during the load, not after it.
TEST(LinuxEnd, SigtermEndsALongLoad) {
  EXPECT_EXIT(RunConsoleProgram([] {
                pc::AddExitProc(ReportExitProc);
                pc::Handle h;
                if (pc::FileOpen("/proc/self/exe", pc::OpenMode::Read, h) != 0) return;
                std::raise(SIGTERM);
                char block[151];
                for (size_t got = 1; got > 0;) pc::FileRead(h, block, sizeof block, got);
                std::fprintf(stderr, "read to the end;");
                for (;;) pc::KeyPressed();
              }),
              ::testing::ExitedWithCode(128 + SIGTERM), "^exit procedure ran");
}

// A long copy into a file being replaced: its reads and writes are safe
// points too, but the request waits for the replacement, so that the file
// is whole when the program ends, at once after it.
TEST(LinuxEnd, SigtermDuringALongCopyEndsWithTheFileWhole) {
  const std::string folder = ::testing::TempDir() + "zolt-long-copy";
  std::filesystem::create_directories(folder);
  const std::string copy = folder + "/COPY.BIN";
  EXPECT_EXIT(RunConsoleProgram([] {
                pc::AddExitProc(ReportExitProc);
                pc::Handle source;
                if (pc::FileOpen("/proc/self/exe", pc::OpenMode::Read, source) != 0) return;
                serial::Replacement file;
                serial::BeginReplace(::testing::TempDir() + "zolt-long-copy/COPY.BIN", file);
                std::raise(SIGTERM);
                char block[2048];
                for (size_t got = 1; got > 0;) {
                  pc::FileRead(source, block, sizeof block, got);
                  serial::WriteReplace(file, block, got);
                }
                serial::FinishReplace(file);
                std::fprintf(stderr, "copied;");
                for (;;) pc::KeyPressed();
              }),
              ::testing::ExitedWithCode(128 + SIGTERM), "^copied;exit procedure ran");
  EXPECT_EQ(std::filesystem::file_size(copy), std::filesystem::file_size("/proc/self/exe"));
  std::filesystem::remove_all(folder);
}

TEST(LinuxEnd, NoHaltWhileInterruptsAreDisabled) {
  EXPECT_EXIT(RunConsoleProgram([] {
                pc::AddExitProc(ReportExitProc);
                pc::DisableInterrupts();
                std::raise(SIGHUP);
                for (int i = 0; i < 100; ++i) pc::KeyPressed();
                std::fprintf(stderr, "critical section done;");
                pc::EnableInterrupts();
                for (;;) pc::KeyPressed();
              }),
              ::testing::ExitedWithCode(128 + SIGHUP), "critical section done;exit procedure ran");
}

TEST(LinuxEnd, ASecondSignalEndsAtOnce) {
  EXPECT_EXIT(RunConsoleProgram([] {
                pc::AddExitProc([] {
                  std::raise(SIGINT);  // the exit procedure hangs; the user asks again
                  for (;;) pc::KeyPressed();
                });
                std::raise(SIGINT);
                for (;;) pc::KeyPressed();
              }),
              ::testing::ExitedWithCode(128 + SIGINT), "");
}

TEST(LinuxEnd, ARequestWaitsWhileHeldThenRunsTheEndProcedure) {
  EXPECT_EXIT(RunConsoleProgram([] {
                pc::AddExitProc(ReportExitProc);
                pc::SetEndRequestProc([] {
                  std::fprintf(stderr, "end procedure;");
                  pc::Halt(0);
                });
                pc::HoldEndRequests();
                std::raise(SIGTERM);
                pc::KeyPressed();
                pc::KeyPressed();
                std::fprintf(stderr, "file replaced;");
                pc::ReleaseEndRequests();
                for (;;) pc::KeyPressed();
              }),
              ::testing::ExitedWithCode(128 + SIGTERM), "file replaced;end procedure;exit procedure ran");
}

}  // namespace
