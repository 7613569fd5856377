// The simulated PC of the tests: a virtual clock that moves only while the
// program waits, keys from a script, video memory read back as text and
// attributes, a speaker that records its tones, a temporary folder as the
// current directory, line devices supplied by the test, an environment the
// test sets and other programs (DOS Exec) played by a test function.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/machine.h"

namespace sim {

// Thrown when the program waits for a key and the script has none left.
struct Stalled {
  uint64_t atMicros;
};

struct Tone {
  uint16_t hz;
  uint64_t startMicros;
  uint64_t durationMicros;
};

struct Options {
  uint8_t videoMode = 3;  // 3 colour, 7 monochrome
  int year = 1990, month = 6, day = 15;
  int hour = 20, minute = 0, second = 0;
  std::vector<std::string> args;
  // Virtual time the program may wait for keys once the script is empty.
  uint64_t stallLimitMicros = 3'600'000'000ull;
};

using LineFactory = std::function<std::unique_ptr<pc::LineDevice>(int com)>;

// One call of pc::Exec: the program run and its command line.
struct ExecCall {
  std::string program;
  std::string commandLine;
  bool operator==(const ExecCall&) const = default;
};
// Plays the program run: returns its exit code, or -1 when it cannot run
// (pc::ExecError then tells DOS's file-not-found, 2).
using ExecHook = std::function<int(const ExecCall& call)>;

// A download the test plays (pc::StartDownload): the receiver's words at
// their times (virtual ms after the start), and its end. What the program
// asked for and whether it stopped the download are filled in.
struct SimDownload {
  uint16_t startError = 0;  // not 0: the download does not start (2: no receiver)
  std::vector<std::pair<uint64_t, std::string>> words;
  uint64_t endsAfterMs = 0;  // UINT64_MAX: runs until stopped
  int exitCode = 0;
  // Filled in.
  int starts = 0;
  int com = 0;
  std::string folder;
  std::vector<std::string> ownNames;
  bool stopped = false;
};

class SimBackend;

// One simulated PC, current for the pc:: calls while it lives.
class Pc {
 public:
  explicit Pc(Options options = {});
  ~Pc();
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  // Keys, in GetKey's form: 0x41 'A', 0x1B Esc, 0x013B F1, 0x0148 Up.
  void Key(uint16_t key);
  void Keys(std::initializer_list<uint16_t> keys);
  void Type(std::string_view text);
  // The next key comes only after this much virtual time.
  void Pause(uint32_t ms);
  // Runs check once the program has gone idle after the keys before it (the
  // screen is drawn by then); the keys after it come later.
  void Check(std::function<void()> check);
  size_t KeysLeft() const;
  size_t ChecksLeft() const;

  uint64_t Micros() const;
  // How often the machine has slept.
  uint64_t Sleeps() const;
  // The longest sleep of a program that polls while nothing happens (10 ms):
  // a scripted key or a test's line wakes no one, so they are looked at this
  // often. UINT64_MAX sleeps as the Linux platform does, until a line's
  // event, a tick or a wait's end; a sleep with none of those to end it is a
  // stall.
  void SetPollWaitMicros(uint64_t micros);
  void AdvanceMs(uint64_t ms);
  // Sets the wall clock (the virtual time keeps running from there).
  void SetTimeOfDay(int hour, int minute, int second, int ms = 0);

  // Screen, 1-based rows and columns, of the displayed page.
  int Rows() const;
  int Cols() const;
  std::string Row(int row) const;
  std::string Screen() const;  // all rows, each ending in '\n', trailing blanks cut
  uint8_t Char(int row, int col) const;
  uint8_t Attr(int row, int col) const;
  bool CursorVisible() const;
  int CursorRow() const;  // 1-based
  int CursorCol() const;

  const std::vector<Tone>& Tones() const;
  void ClearTones();

  const std::string& Dir() const;  // the current directory (a temporary folder)
  std::string Path(std::string_view name) const;
  void WriteFile(std::string_view name, std::string_view bytes);
  std::string ReadFile(std::string_view name) const;
  bool Exists(std::string_view name) const;

  void SetLineFactory(LineFactory factory);
  void SetMaxOpenFiles(int n);
  const std::string& Console() const;
  // What the platform told of files it refused (Backend::FileRefused).
  const std::vector<std::string>& RefusedFiles() const;
  const std::string& Errors() const;  // what pc::ErrorWrite wrote

  // The environment pc::GetEnv reads (COMSPEC, ...); unset names are empty.
  void SetEnv(std::string name, std::string value);
  // Who plays the programs pc::Exec runs; without one none can run (-1).
  // Every call is recorded, hook or not.
  void OnExec(ExecHook hook);
  const std::vector<ExecCall>& ExecCalls() const;
  // The downloads pc::StartDownload starts (none: no receiver installed).
  void SetDownload(std::shared_ptr<SimDownload> download);
  // Lets ms of virtual time pass while the program does not run (a child
  // program inside an exec hook): lines move and the serial interrupt
  // handler takes what arrives; no scripted key is read meanwhile.
  void ChildRuns(uint32_t ms);

  pc::Machine& machine() { return *machine_; }
  SimBackend& backend() { return *backend_; }

  // Runs body; returns the exit code if the program ended inside it.
  std::optional<int> Run(const std::function<void()>& body);

 private:
  std::unique_ptr<SimBackend> backend_;
  std::unique_ptr<pc::Machine> machine_;
};

// A loopback line for tests: what the program sends is kept, what the test
// queues is received, carrier and modem lines are set by the test.
class TestLine : public pc::LineDevice {
 public:
  struct State {
    std::string sent;
    std::deque<uint8_t> incoming;
    bool carrier = false, dtr = false, rts = false, brk = false;
    int breaks = 0;
    pc::LineSettings settings;
    bool released = false, releasedWithDtr = false;
  };
  explicit TestLine(std::shared_ptr<State> state) : s_(std::move(state)) {}
  void Configure(const pc::LineSettings& settings) override { s_->settings = settings; }
  void SetDtr(bool on) override { s_->dtr = on; }
  void SetRts(bool on) override { s_->rts = on; }
  void SetBreak(bool on) override {
    if (on && !s_->brk) ++s_->breaks;
    s_->brk = on;
  }
  bool Carrier() override { return s_->carrier; }
  size_t Read(uint8_t* buffer, size_t max) override;
  size_t Write(const uint8_t* data, size_t count) override {
    s_->sent.append(reinterpret_cast<const char*>(data), count);
    return count;
  }
  void Release(bool dtrUp) override {
    s_->released = true;
    s_->releasedWithDtr = dtrUp;
  }

 private:
  std::shared_ptr<State> s_;
};

}  // namespace sim
