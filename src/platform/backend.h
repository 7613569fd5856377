// What a platform supplies below the emulated PC: time, keys, presentation,
// sound, line devices, programs. Implemented by platform/linux and platform/sim.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line.h"

namespace pc {

struct LocalTime {
  int year = 1990, month = 1, day = 1;  // date
  int dayOfWeek = 1;                     // 0 Sunday
  uint64_t microsOfDay = 0;              // microseconds since local midnight
};

class Machine;

class Backend {
 public:
  virtual ~Backend() = default;

  // Monotonic microseconds (the 8253's input and idle pacing).
  virtual uint64_t MonotonicMicros() = 0;
  // The time a safe point goes by: MonotonicMicros, or a reading of it a few
  // safe points old where a reading costs more than the safe point itself.
  virtual uint64_t SafePointMicros() { return MonotonicMicros(); }
  // Local date and time of day.
  virtual LocalTime Now() = 0;

  // A key waiting at the keyboard, as a BIOS code (high byte = scan code,
  // low byte = character, 0 for extended keys), or nothing.
  virtual std::optional<uint16_t> PollKey() = 0;

  // Video mode at power-on: 3 (colour) or 7 (monochrome).
  virtual uint8_t InitialVideoMode() { return 3; }

  // Shows video memory. force: the program is about to wait, paint now.
  virtual void Present(const Machine& machine, bool force) = 0;

  // Nothing happened for a while: wait up to maxMicros, or until one of the
  // descriptors is readable or a key is pressed. The simulation advances its
  // clock instead.
  virtual void Idle(uint64_t maxMicros, const std::vector<int>& fds) = 0;

  virtual void Sound(uint16_t hz) = 0;
  virtual void NoSound() = 0;

  // The line device of COM1..COM4, or nullptr when there is none.
  virtual std::unique_ptr<LineDevice> OpenLine(int com) = 0;
  // The device of COM1..COM4 stopped working while it was open, for this
  // reason; told to the user when the program has ended.
  virtual void LineLost(int com, const std::string& why) { (void)com; (void)why; }
  // Why COM1..COM4 has no line device, in CP437 (pc::LineOpenError).
  virtual std::string LineOpenError(int com) = 0;

  // A file the program asked for was refused (a named pipe, a device or a
  // folder where a file was expected); told to the user when the program
  // has ended.
  virtual void FileRefused(const std::string& why) { (void)why; }

  // The folder that DOS's current directory maps to, and the one the root of
  // every drive maps to.
  virtual std::string CurrentDirectory() = 0;
  virtual std::string RootDirectory() = 0;
  // How many files may be open at once (DOS FILES= less the standard five).
  virtual int MaxOpenFiles() { return 15; }

  virtual std::vector<std::string> Args() { return {}; }
  virtual std::string GetEnv(std::string_view name) = 0;
  // Runs a program with the real terminal given back for the time it runs,
  // the lines served meanwhile; its exit code, or -1 when it cannot run.
  virtual int Exec(std::string_view program, std::string_view commandLine) = 0;
  // DOS's error code of the last Exec that could not run; 0 after one that ran.
  virtual uint16_t ExecError() = 0;
  virtual void ConsoleWrite(std::string_view text) = 0;
  virtual void ErrorWrite(std::string_view text) = 0;

  // A ZMODEM download on COM com's line (see pc::StartDownload); without a
  // receiver, DOS's "file not found". DownloadRunning moves it on and says
  // whether bytes moved.
  virtual uint16_t StartDownload(int com, std::string_view folder, const std::vector<std::string>& ownNames) {
    (void)com, (void)folder, (void)ownNames;
    return 2;
  }
  virtual bool DownloadRunning(int& exitCode, bool& moved) { exitCode = -1, moved = false; return false; }
  virtual std::string TakeDownloadText() { return {}; }
  virtual void StopDownload() {}

  // The longest sleep while the program is blocked in a key read (it sees no
  // clock meanwhile); a key, a line descriptor or a device's next event ends
  // it sooner. UINT64_MAX: no limit.
  virtual uint64_t KeyWaitMicros() { return 10'000; }
  // The longest sleep of a program that polls while nothing happens; one
  // that reads the clock wakes at the next tick in any case.
  virtual uint64_t PollWaitMicros() { return 10'000; }
  // How often the machine presents the screen and looks for an outside
  // request to end while the program runs without a pause; UINT64_MAX: only
  // after it slept.
  virtual uint64_t ServiceMicros() { return UINT64_MAX; }
  // How long a line with nothing read from it is left before it is asked
  // again; 0: at every safe point.
  virtual uint64_t LinePollMicros() { return 0; }
  // A stream wakes a sleeping program at most once in this time and is taken
  // in batches (platform/receive_pace.h): a few wake-ups a second, whatever
  // the line's speed.
  virtual uint64_t LineBatchMicros() { return 150'000; }

  // The active routines, innermost first, from the frame whose return
  // address is from: code addresses as pc::ExitState holds them. The
  // simulation walks nothing.
  virtual size_t WalkStack(const void* from, uint32_t* out, size_t max) {
    (void)from, (void)out, (void)max;
    return 0;
  }

  // An outside request to end the program in order (a signal): its exit code,
  // given once; -1 when there is none. The machine then halts at its next safe
  // point with interrupts enabled, so the exit procedures run as usual.
  virtual int TakeHaltRequest() { return -1; }

  // The end of the program: give the terminal back and end the process with
  // exitCode (the simulation throws pc::ProgramEnded instead).
  [[noreturn]] virtual void Terminate(int exitCode) = 0;
};

// Thrown by the simulation's Terminate so that tests see the program end.
struct ProgramEnded {
  int exitCode;
};

}  // namespace pc
