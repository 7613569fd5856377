// The Linux platform under the emulated PC: the real clock, the terminal
// (ncursesw) or plain standard output, the speaker, line devices and
// programs.
#pragma once

#include <poll.h>

#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/linux/capture.h"
#include "platform/linux/download.h"
#include "platform/linux/host_line.h"
#include "platform/linux/linux.h"
#include "platform/linux/presenter.h"
#include "platform/linux/sound.h"

namespace pc::host {

struct BackendSetup {
  bool screen = true;              // false: a console program (no curses)
  LineOpener openLine = nullptr;   // nullptr: no serial ports
  std::vector<std::string> args;   // the command line without the program name
  std::string sound;               // ZOLT206_SOUND
  bool mono = false;               // ZOLT206_MONO=1
  FILE* out = stdout;              // the terminal the screen is drawn on
  FILE* in = stdin;
  FILE* console = stdout;          // where console text goes
  const char* terminalType = nullptr;  // nullptr: $TERM
  std::shared_ptr<Capture> capture;    // --log: what the lines bring
};

// How often Idle slept and why it woke (a test's view of the idle loop).
struct IdleStats {
  uint64_t sleeps = 0, wokenByInput = 0, wokenByTimeout = 0;
  uint64_t longestMicros = 0;  // the longest sleep asked for
};

class LinuxBackend : public Backend {
 public:
  static constexpr uint64_t kFrameMicros = 40'000;  // at most 25 frames a second
  static constexpr uint64_t kKeyPollMicros = 1000;  // the terminal is read at most once a ms
  static constexpr size_t kMaxPendingKeys = 32;
  static constexpr uint64_t kLinePollMicros = 1000;  // a silent line is read at most once a ms
  // Safe points come every few hundred instructions; the clock is read at
  // one in this many (and at the first after a sleep).
  static constexpr int kSafePointsPerClockRead = 16;

  // Returns nullptr and an explanation when the terminal cannot be used.
  static std::unique_ptr<LinuxBackend> Create(BackendSetup setup, std::string& error);
  ~LinuxBackend() override;

  uint64_t MonotonicMicros() override;
  uint64_t SafePointMicros() override;
  LocalTime Now() override;
  std::optional<uint16_t> PollKey() override;
  uint8_t InitialVideoMode() override;
  void Present(const Machine& machine, bool force) override;
  void Idle(uint64_t maxMicros, const std::vector<int>& fds) override;
  void Sound(uint16_t hz) override { speaker_->Tone(hz); }
  void NoSound() override { speaker_->Tone(0); }
  std::unique_ptr<LineDevice> OpenLine(int com) override;
  void LineLost(int com, const std::string& why) override;
  std::string LineOpenError(int com) override;
  void FileRefused(const std::string& why) override;
  std::string CurrentDirectory() override;
  std::string RootDirectory() override { return "/"; }
  std::vector<std::string> Args() override { return setup_.args; }
  std::string GetEnv(std::string_view name) override;
  int Exec(std::string_view program, std::string_view commandLine) override;
  uint16_t ExecError() override { return execError_; }
  void ConsoleWrite(std::string_view text) override;
  uint16_t StartDownload(int com, std::string_view folder, const std::vector<std::string>& ownNames) override;
  bool DownloadRunning(int& exitCode, bool& moved) override;
  std::string TakeDownloadText() override;
  void StopDownload() override;
  void ErrorWrite(std::string_view text) override;
  int TakeHaltRequest() override;
  // An idle program sleeps until a key, a byte or a due event wakes it.
  uint64_t KeyWaitMicros() override { return UINT64_MAX; }
  uint64_t PollWaitMicros() override { return UINT64_MAX; }
  uint64_t ServiceMicros() override { return kKeyPollMicros; }
  uint64_t LinePollMicros() override { return kLinePollMicros; }
  size_t WalkStack(const void* from, uint32_t* out, size_t max) override;
  [[noreturn]] void Terminate(int exitCode) override;

  // Gives the terminal back (idempotent): what Terminate does before exit.
  void Restore();
  Presenter* presenter() { return presenter_.get(); }
  const Speaker& speaker() const { return *speaker_; }
  const IdleStats& idleStats() const { return idleStats_; }

 private:
  explicit LinuxBackend(BackendSetup setup) : setup_(std::move(setup)) {}
  void ReadTerminal();
  void TakeTooSmallKeys();
  std::string LineReport(int com) const;
  bool TooSmallEndWaiting() const { return !tooSmallEnd_.empty() && !tooSmallEndTaken_; }
  void Paint(const Machine& machine);
  void WriteConsole(std::string_view text);
  void FlushConsole();

  BackendSetup setup_;
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<Speaker> speaker_;
  std::deque<uint16_t> keys_;
  bool inputReady_ = true;
  uint64_t lastKeyRead_ = 0, lastPaint_ = 0;
  uint64_t lastMonotonic_ = 0;  // the latest MonotonicMicros reading
  int safePointsSinceClock_ = kSafePointsPerClockRead;
  time_t nowSecond_ = -1;     // the second now_ and secondMicros_ belong to
  LocalTime now_;
  uint64_t secondMicros_ = 0;  // that second's start, in microseconds of the day
  const Machine* unpainted_ = nullptr;  // a frame skipped by the frame rate
  std::vector<pollfd> polled_;          // what a sleep waits on, kept between sleeps
  std::string heldConsole_;             // console text written while curses owns the screen
  std::string heldErrors_;               // error text written meanwhile
  bool pendingCr_ = false, errorPendingCr_ = false;
  std::string lineNames_[4];   // the devices COM1..COM4 were opened on
  std::string lineErrors_[4];  // why COM1..COM4 could not be opened or were lost, told at the end
  HostLine* lines_[4] = {};    // the lines open now
  std::unique_ptr<Download> download_;  // the last download, until the next one
  std::string tooSmallEnd_;  // why the program was left from a terminal too small
  bool tooSmallEndTaken_ = false;
  std::vector<std::string> refusedFiles_;  // why files were not used, told at the end
  IdleStats idleStats_;
  bool childRunning_ = false;  // Exec's child has the terminal
  bool terminalGone_ = false;  // it hung up: no keys will come from it
  int childEndFd_ = -1;        // readable once that child has ended
  uint16_t execError_ = 0;
};

}  // namespace pc::host
