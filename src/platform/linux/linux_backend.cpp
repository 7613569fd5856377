#include "platform/linux/linux_backend.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "codec/cp437_text.h"
#include "codec/visible.h"
#include "platform/linux/exec.h"
#include "platform/linux/host_line.h"
#include "platform/linux/signals.h"
#include "platform/linux/unwind.h"
#include "platform/machine.h"

namespace pc::host {

std::unique_ptr<LinuxBackend> LinuxBackend::Create(BackendSetup setup, std::string& error) {
  std::unique_ptr<LinuxBackend> b(new LinuxBackend(std::move(setup)));
  LinuxBackend* self = b.get();
  // Made first, so that a wrong setting is told before the terminal is taken.
  b->speaker_ = MakeSpeaker(b->setup_.sound, [self] {
    if (self->presenter_) self->presenter_->Bell();
    else self->WriteConsole("\a");
  });
  if (!b->speaker_) {
    error = "ZOLT206_SOUND is \"" + b->setup_.sound + "\": use pcm, bell or off";
    return nullptr;
  }
  if (b->setup_.screen) {
    b->presenter_ = Presenter::Open(b->setup_.out, b->setup_.in, b->setup_.terminalType, error);
    if (!b->presenter_) return nullptr;
  }
  SetRestoreSequence(b->presenter_ ? b->presenter_->RestoreSequence() : "");
  // The first frame comes a frame's time after the start, or as soon as the
  // program waits: the first screen it draws, not the blank one before it.
  b->lastPaint_ = b->MonotonicMicros();
  return b;
}

LinuxBackend::~LinuxBackend() { Restore(); }

uint64_t LinuxBackend::MonotonicMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  lastMonotonic_ = uint64_t(ts.tv_sec) * 1'000'000u + uint64_t(ts.tv_nsec) / 1000u;
  return lastMonotonic_;
}

uint64_t LinuxBackend::SafePointMicros() {
  if (++safePointsSinceClock_ < kSafePointsPerClockRead) return lastMonotonic_;
  safePointsSinceClock_ = 0;
  return MonotonicMicros();
}

// Asked at every safe point: the local calendar is worked out once a second.
LocalTime LinuxBackend::Now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec != nowSecond_) {
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    nowSecond_ = ts.tv_sec;
    now_.year = tm.tm_year + 1900;
    now_.month = tm.tm_mon + 1;
    now_.day = tm.tm_mday;
    now_.dayOfWeek = tm.tm_wday;
    secondMicros_ = (uint64_t(tm.tm_hour) * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1'000'000u;
  }
  LocalTime t = now_;
  t.microsOfDay = secondMicros_ + uint64_t(ts.tv_nsec) / 1000u;
  return t;
}

// ---- Keys ---------------------------------------------------------------------

// Asked at every safe point, just after the machine read the clock.
void LinuxBackend::ReadTerminal() {
  const uint64_t now = lastMonotonic_;
  if (!inputReady_ && now - lastKeyRead_ < kKeyPollMicros) return;
  lastKeyRead_ = now;
  inputReady_ = false;
  const bool resized = DecodeKeys(
      [this] { return keys_.size() < kMaxPendingKeys ? presenter_->ReadEvent() : KeyEvent{}; },
      keys_);
  if (resized) presenter_->NoteResize();
  if (presenter_->TooSmall()) TakeTooSmallKeys();
}

// The program's screen cannot be seen: its keys are not passed on, and q,
// Esc or Ctrl-C ends the program as a request from outside does, with exit
// status 1 and the reason told at the end.
void LinuxBackend::TakeTooSmallKeys() {
  if (std::any_of(keys_.begin(), keys_.end(), LeavesTooSmallTerminal) && tooSmallEnd_.empty())
    tooSmallEnd_ = presenter_->TooSmallReason();
  keys_.clear();
}

std::optional<uint16_t> LinuxBackend::PollKey() {
  if (childRunning_) return std::nullopt;  // the terminal is the child's
  if (keys_.empty() && presenter_) ReadTerminal();
  if (keys_.empty()) return std::nullopt;
  const uint16_t key = keys_.front();
  keys_.pop_front();
  return key;
}

// ---- Screen ---------------------------------------------------------------------

uint8_t LinuxBackend::InitialVideoMode() {
  const bool mono = setup_.mono || (presenter_ && !presenter_->HasColours());
  return mono ? 7 : 3;
}

void LinuxBackend::Paint(const Machine& machine) {
  lastPaint_ = MonotonicMicros();
  unpainted_ = nullptr;
  presenter_->Draw(FrameOf(machine));
}

// A frame at most every kFrameMicros while the program runs, and at once when
// it is about to wait for something other than the line's next bytes (force).
void LinuxBackend::Present(const Machine& machine, bool force) {
  if (!presenter_ || childRunning_) return;
  if (force || lastMonotonic_ - lastPaint_ >= kFrameMicros) Paint(machine);
  else unpainted_ = &machine;
}

// ---- Idle -------------------------------------------------------------------------

// Sleeps in ppoll(). A signal that asks the program to end also makes a
// pipe the sleep watches readable, so that one arriving just before the
// sleep ends it too.
// A frame waiting is painted before a sleep when its time has come or when
// the sleep is long (the program waits for a key, the line is quiet); a short
// one (the line's next bytes) leaves it to a later wake-up, so that a
// steady stream is painted at the frame rate.
void LinuxBackend::Idle(uint64_t maxMicros, const std::vector<int>& fds) {
  if (unpainted_ && !childRunning_ &&
      (maxMicros >= kFrameMicros || MonotonicMicros() - lastPaint_ >= kFrameMicros))
    Paint(*unpainted_);
  if (maxMicros == 0) return;
  std::vector<pollfd>& polled = polled_;
  polled.clear();
  const bool watchTerminal =
      presenter_ && !childRunning_ && !terminalGone_ && keys_.size() < kMaxPendingKeys;
  if (watchTerminal) polled.push_back({presenter_->InputFd(), POLLIN, 0});
  for (int fd : fds) polled.push_back({fd, POLLIN, 0});
  if (download_) {
    std::vector<int> relay;
    download_->CollectFds(relay);
    for (int fd : relay) polled.push_back({fd, POLLIN, 0});
  }
  if (childEndFd_ >= 0) polled.push_back({childEndFd_, POLLIN, 0});
  if (HaltSignalFd() >= 0) polled.push_back({HaltSignalFd(), POLLIN, 0});
  const timespec timeout{time_t(maxMicros / 1'000'000), long(maxMicros % 1'000'000) * 1000};
  const bool endWaiting = HaltSignalWaiting() || TooSmallEndWaiting();
  const int n = endWaiting ? -1
                : ppoll(polled.data(), polled.size(), maxMicros == UINT64_MAX ? nullptr : &timeout, nullptr);
  safePointsSinceClock_ = kSafePointsPerClockRead;  // time has passed
  ++idleStats_.sleeps;
  idleStats_.longestMicros = std::max(idleStats_.longestMicros, maxMicros);
  // The terminal had nothing to read: the keys need no look for a while.
  const bool keyWaiting = watchTerminal && n > 0 && polled[0].revents;
  // A hung-up terminal is readable for ever: it ends the program instead.
  if (keyWaiting && (polled[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    terminalGone_ = true;
    NoteTerminalHangUp();
  }
  if (watchTerminal && n >= 0 && !keyWaiting) lastKeyRead_ = MonotonicMicros();
  if (n == 0) {
    ++idleStats_.wokenByTimeout;
    return;
  }
  ++idleStats_.wokenByInput;
  // A signal (a new terminal size) or the terminal: read the keys at once.
  if (n < 0 || keyWaiting) inputReady_ = true;
}

// ---- Lines, files, programs ---------------------------------------------------------

namespace {

// The device of a port whose ZOLT206_COMn is unset or empty: COM1 is the
// simulated world, so that a first start dials something that answers;
// COM2 to COM4 are the machine's serial ports 1 to 3.
std::string DefaultPortName(int com) { return com == 1 ? "sim:" : "/dev/ttyS" + std::to_string(com - 1); }

}  // namespace

std::unique_ptr<LineDevice> LinuxBackend::OpenLine(int com) {
  if (!setup_.openLine || com < 1 || com > 4) return nullptr;
  const std::string variable = "ZOLT206_COM" + std::to_string(com);
  std::string portName = GetEnv(variable);
  if (portName.empty()) portName = DefaultPortName(com);
  std::string error;
  std::unique_ptr<LineDevice> device = setup_.openLine(portName, error);
  lineNames_[com - 1] = portName;
  lineErrors_[com - 1] = device ? "" : "COM" + std::to_string(com) + " (" + portName + "): " + error;
  if (!device) return nullptr;
  auto line = std::make_unique<HostLine>(std::move(device), setup_.capture.get(), [this, com] {
    download_.reset();  // a download has the program's one line
    lines_[com - 1] = nullptr;
  });
  lines_[com - 1] = line.get();
  return line;
}

// ---- Downloads ------------------------------------------------------------------

uint16_t LinuxBackend::StartDownload(int com, std::string_view folder, const std::vector<std::string>& ownNames) {
  download_.reset();
  if (com < 1 || com > 4 || !lines_[com - 1]) return 6;
  uint16_t error = 0;
  download_ = Download::Start(std::string(folder), ownNames, *lines_[com - 1], error);
  return download_ ? 0 : error;
}

bool LinuxBackend::DownloadRunning(int& exitCode, bool& moved) {
  moved = download_ && download_->Pump();
  return download_ && download_->Running(exitCode);
}

std::string LinuxBackend::TakeDownloadText() { return download_ ? download_->TakeText() : std::string(); }

void LinuxBackend::StopDownload() {
  if (download_) download_->Stop();
}

void LinuxBackend::LineLost(int com, const std::string& why) {
  if (com < 1 || com > 4) return;
  lineErrors_[com - 1] = "COM" + std::to_string(com) + " (" + lineNames_[com - 1] + "): " + why;
}

// What the user is told of COM com's line, on the screen and at the end: the
// names and reasons come from outside, their control characters made visible.
std::string LinuxBackend::LineReport(int com) const { return codec::Visible(lineErrors_[com - 1]); }

std::string LinuxBackend::LineOpenError(int com) {
  std::string shown;
  if (com >= 1 && com <= 4) codec::AnyTextToCp437(LineReport(com), shown);
  return shown;
}

// Each file is told once, and a few of them are enough.
void LinuxBackend::FileRefused(const std::string& why) {
  constexpr size_t kMostTold = 8;
  if (refusedFiles_.size() < kMostTold && std::find(refusedFiles_.begin(), refusedFiles_.end(), why) == refusedFiles_.end())
    refusedFiles_.push_back(why);
}

std::string LinuxBackend::CurrentDirectory() {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) ? std::string(path) : std::string(".");
}

// COMSPEC names the command interpreter; Linux has none by that name, so it
// falls back to the user's shell.
std::string LinuxBackend::GetEnv(std::string_view name) {
  const std::string key(name);
  if (const char* value = std::getenv(key.c_str())) return value;
  if (key != "COMSPEC") return "";
  const char* shell = std::getenv("SHELL");
  return shell && *shell ? shell : "/bin/sh";
}

// While the child runs the machine keeps taking safe points with the keys
// and the screen left alone, so the serial interrupts go on filling the
// driver's buffer (and its XOFF holds the far end when it is full), as
// under DOS; the sleeps end when the child does.
int LinuxBackend::Exec(std::string_view program, std::string_view commandLine) {
  if (presenter_) presenter_->Suspend();
  FlushConsole();
  Machine& machine = CurrentMachine();
  const int terminalFd = presenter_ ? presenter_->InputFd() : -1;
  childRunning_ = true;
  int startError = 0;
  const int code = RunChild(ChildArguments(program, commandLine), terminalFd, [this, &machine](int endFd) {
    childEndFd_ = endFd;
    machine.SafePoint(true);
  }, &startError);
  childRunning_ = false;
  childEndFd_ = -1;
  execError_ = code < 0 ? CodeFromErrno(startError) : 0;
  if (presenter_) presenter_->Resume();
  inputReady_ = true;
  return code;
}

// ---- Console and the end ---------------------------------------------------------

namespace {

// Text goes out as the program wrote it, with DOS line ends made Linux ones;
// a carriage return at the end waits (pendingCr) for what follows it.
void WriteLines(FILE* to, std::string_view text, bool& pendingCr) {
  std::string out;
  for (char c : text) {
    if (pendingCr && c != '\n') out += '\r';
    pendingCr = c == '\r';
    if (!pendingCr) out += c;
  }
  std::fwrite(out.data(), 1, out.size(), to);
  std::fflush(to);
}

}  // namespace

void LinuxBackend::WriteConsole(std::string_view text) { WriteLines(setup_.console, text, pendingCr_); }

// Both are shown once curses has let go of the terminal.
void LinuxBackend::ConsoleWrite(std::string_view text) {
  if (presenter_) heldConsole_.append(text);
  else WriteConsole(text);
}

void LinuxBackend::ErrorWrite(std::string_view text) {
  if (presenter_) heldErrors_.append(text);
  else WriteLines(stderr, text, errorPendingCr_);
}

void LinuxBackend::FlushConsole() {
  WriteConsole(heldConsole_);
  heldConsole_.clear();
  if (pendingCr_) WriteConsole("\n");
  WriteLines(stderr, heldErrors_, errorPendingCr_);
  heldErrors_.clear();
  if (errorPendingCr_) WriteLines(stderr, "\n", errorPendingCr_);
}

size_t LinuxBackend::WalkStack(const void* from, uint32_t* out, size_t max) {
  return host::WalkStack(from, out, max);
}

// A signal that comes while a child runs is acted on once it has ended.
int LinuxBackend::TakeHaltRequest() {
  if (childRunning_) return -1;
  if (TooSmallEndWaiting()) {
    tooSmallEndTaken_ = true;
    return 1;
  }
  const int signo = TakeHaltSignal();
  return signo ? 128 + signo : -1;
}

void LinuxBackend::Restore() {
  download_.reset();  // rz stops, the line is the port's
  if (speaker_) speaker_->Stop();
  if (presenter_) presenter_->Close();
  FlushConsole();
  for (int com = 1; com <= 4; ++com) {
    if (!lineErrors_[com - 1].empty()) std::fprintf(stderr, "%s\n", LineReport(com).c_str());
    lineErrors_[com - 1].clear();
  }
  if (!tooSmallEnd_.empty()) std::fprintf(stderr, "%s\n", tooSmallEnd_.c_str());
  tooSmallEnd_.clear();
  if (setup_.capture && !setup_.capture->Stopped().empty())
    std::fprintf(stderr, "%s\n", codec::Visible(setup_.capture->Stopped()).c_str());
  setup_.capture.reset();
  for (const std::string& why : refusedFiles_) std::fprintf(stderr, "%s\n", codec::Visible(why).c_str());
  refusedFiles_.clear();
}

void LinuxBackend::Terminate(int exitCode) {
  Restore();
  std::exit(exitCode);
}

}  // namespace pc::host
