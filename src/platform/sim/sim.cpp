/*
 * Plays the whole outside world for one pc::Machine in a test, so a run depends on the script and
 * not on the host's clock. SimBackend holds all the state: now_ is the single clock, and script_
 * is a queue that PollKey drains of keys and pauses while Idle takes the checks. An item at the
 * front therefore holds back everything behind it until the right one of the two calls comes. Pc
 * is the test's handle: it queues input and reads results straight from the backend's fields, and
 * takes the screen from the machine's memory.
 */
#include "platform/sim/sim.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace sim {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMicrosPerDay = 86'400'000'000ull;

// Turns a scripted key into the BIOS form, where an extended key has its scan code in the high
// byte: 0x013B becomes 0x3B00, while 0x41 stays 0x41.
uint16_t BiosCode(uint16_t key) {
  if (key >= 0x100) return uint16_t((key & 0xFF) << 8);  // extended: character 0
  return key;
}

}  // namespace

class SimBackend : public pc::Backend {
 public:
  explicit SimBackend(const Options& o) : options_(o) {
    std::tm tm{};
    tm.tm_year = o.year - 1900;
    tm.tm_mon = o.month - 1;
    tm.tm_mday = o.day;
    tm.tm_hour = 12;
    // timegm reads the fields as UTC, so the host's time zone cannot shift the date. The division
    // drops the noon: 15 June 1990 gives day 7470 since 1970.
    baseDays_ = uint64_t(timegm(&tm) / 86400);
    startOfDay_ = (uint64_t(o.hour) * 3600 + o.minute * 60 + o.second) * 1'000'000ull;
    // Under TMPDIR when it is set: long fuzz runs keep their files on tmpfs.
    std::error_code ec;
    const fs::path tmp = fs::temp_directory_path(ec);
    std::string tmpl = ((ec ? fs::path("/tmp") : tmp) / "zolt-sim-XXXXXX").string();
    // mkdtemp writes the final name into tmpl itself. If it fails, the shared /tmp serves instead,
    // which the destructor must not delete.
    dir_ = ::mkdtemp(tmpl.data()) ? tmpl : "/tmp";
  }
  ~SimBackend() override {
    std::error_code ec;
    if (dir_ != "/tmp") fs::remove_all(dir_, ec);
  }

  uint64_t MonotonicMicros() override { return now_; }
  uint64_t SafePointMicros() override { return now_; }

  // Asked at every safe point: the calendar date is worked out once a day.
  pc::LocalTime Now() override {
    // startOfDay_ is the clock time at now_ = 0, so the sum may pass midnight: a start at 20:00
    // plus five virtual hours gives one more day and 01:00.
    const uint64_t total = startOfDay_ + now_;
    const uint64_t days = baseDays_ + total / kMicrosPerDay;
    if (days != dateDays_) {
      std::time_t secs = std::time_t(days * 86400 + 43200);
      std::tm tm{};
      gmtime_r(&secs, &tm);
      date_.year = tm.tm_year + 1900;
      date_.month = tm.tm_mon + 1;
      date_.day = tm.tm_mday;
      date_.dayOfWeek = tm.tm_wday;
      dateDays_ = days;
    }
    pc::LocalTime t = date_;
    t.microsOfDay = total % kMicrosPerDay;
    return t;
  }

  // A pause is timed from the first poll that finds it at the front, not from when it was queued:
  // 500 ms first seen at 2,000,000 runs until 2,500,000. Elapsed pauses are dropped in the same
  // call, so the key behind them can be returned at once. A check at the front gives no key until
  // Idle has run it.
  std::optional<uint16_t> PollKey() override {
    if (inChild_) return std::nullopt;
    while (!script_.empty() && script_.front().kind == Item::Pause) {
      Item& p = script_.front();
      if (!p.pauseStarted) { p.pauseStarted = true; p.pauseUntil = now_ + p.pauseMicros; }
      if (now_ < p.pauseUntil) return std::nullopt;
      script_.pop_front();
    }
    if (script_.empty() || script_.front().kind != Item::Key) return std::nullopt;
    const uint16_t code = script_.front().bios;
    script_.pop_front();
    lastKeyAt_ = now_;
    return code;
  }

  uint8_t InitialVideoMode() override { return options_.videoMode; }
  void Present(const pc::Machine&, bool) override {}

  uint64_t PollWaitMicros() override { return pollWaitMicros_; }

  void Idle(uint64_t maxMicros, const std::vector<int>&) override {
    if (maxMicros == UINT64_MAX) throw Stalled{now_};  // nothing would end this sleep
    // A sleep of zero still moves the clock by 1 microsecond, so a loop that keeps asking for no
    // wait makes progress.
    const uint64_t step = maxMicros == 0 ? 1 : maxMicros;
    now_ += step;
    ++sleeps_;
    if (inChild_) return;
    if (!script_.empty() && script_.front().kind == Item::Check) {
      // The check is taken off the script before it runs, so it may queue further items, and one
      // that throws is not run again. At most one check runs per sleep.
      const std::function<void()> check = std::move(script_.front().check);
      script_.pop_front();
      lastKeyAt_ = now_;
      check();
      return;
    }
    // Only keys hold off the stall; a pause or a check still queued behind a pause does not. The
    // wait is counted from the last key taken or check run.
    if (KeysLeft() == 0 && now_ - lastKeyAt_ > options_.stallLimitMicros) throw Stalled{now_};
  }

  // A new pitch ends the tone before it, so each change is a record of its own. The duration stays
  // 0 until CloseTone fills it in.
  void Sound(uint16_t hz) override {
    CloseTone();
    tones_.push_back({hz, now_, 0});
    sounding_ = true;
  }
  void NoSound() override { CloseTone(); }

  std::unique_ptr<pc::LineDevice> OpenLine(int com) override {
    auto line = lineFactory_ ? lineFactory_(com) : nullptr;
    // The mask keeps the index within the four entries; COM1 uses entry 0.
    lineMissing_[(com - 1) & 3] = !line;
    return line;
  }
  std::string LineOpenError(int com) override {
    return com >= 1 && com <= 4 && lineMissing_[com - 1] ? "COM" + std::to_string(com) + ": no line in this test" : "";
  }

  std::string CurrentDirectory() override { return dir_; }
  std::string RootDirectory() override { return dir_; }
  int MaxOpenFiles() override { return maxOpenFiles_; }
  std::vector<std::string> Args() override { return options_.args; }
  std::string GetEnv(std::string_view name) override {
    const auto it = env_.find(name);
    return it == env_.end() ? std::string() : it->second;
  }
  int Exec(std::string_view program, std::string_view commandLine) override {
    execCalls_.push_back({std::string(program), std::string(commandLine)});
    const int code = execHook_ ? execHook_(execCalls_.back()) : -1;
    // Any negative code counts as a program that could not run; a later successful call clears the
    // error again.
    execError_ = code < 0 ? kFileNotFound : 0;
    return code;
  }
  uint16_t ExecError() override { return execError_; }
  void ConsoleWrite(std::string_view text) override { console_.append(text); }
  void FileRefused(const std::string& why) override { refusedFiles_.push_back(why); }
  // The attempt is counted and its arguments kept even when startError refuses it. The start time
  // and wordsGiven_ are reset, so a second start plays the words from the beginning.
  uint16_t StartDownload(int com, std::string_view folder, const std::vector<std::string>& ownNames) override {
    if (!download_) return kFileNotFound;
    ++download_->starts;
    download_->com = com;
    download_->folder = std::string(folder);
    download_->ownNames = ownNames;
    downloadStart_ = now_;
    wordsGiven_ = 0;
    downloading_ = download_->startError == 0;
    return download_->startError;
  }
  // exitCode is filled in while the download still runs, so it means something only once this
  // returns false. With endsAfterMs 1500 and a start at 2,000,000, the end comes at 3,500,000.
  bool DownloadRunning(int& exitCode, bool& moved) override {
    moved = false;
    exitCode = download_ ? download_->exitCode : -1;
    const uint64_t ms = (now_ - downloadStart_) / 1000;
    if (downloading_ && download_->endsAfterMs != UINT64_MAX && ms >= download_->endsAfterMs) downloading_ = false;
    return downloading_;
  }
  std::string TakeDownloadText() override {
    std::string text;
    const uint64_t ms = (now_ - downloadStart_) / 1000;
    // The loop stops at the first piece not yet due, so words must be in order of time.
    // wordsGiven_ lasts between calls, which hands out each piece once, and pieces that are due
    // can still be fetched after the end.
    for (; download_ && wordsGiven_ < download_->words.size() && download_->words[wordsGiven_].first <= ms; ++wordsGiven_)
      text += download_->words[wordsGiven_].second;
    return text;
  }
  void StopDownload() override {
    if (downloading_) download_->stopped = true;
    downloading_ = false;
  }
  void ErrorWrite(std::string_view text) override { errors_.append(text); }
  [[noreturn]] void Terminate(int exitCode) override { throw pc::ProgramEnded{exitCode}; }

  // Test side.
  struct Item {
    // Key uses bios, Pause the three pause fields and Check the function. The Add methods fill
    // items by position, so the order of the fields matters.
    enum Kind : uint8_t { Key, Pause, Check } kind = Key;
    uint16_t bios = 0;
    uint64_t pauseMicros = 0;
    bool pauseStarted = false;
    uint64_t pauseUntil = 0;
    std::function<void()> check;
  };
  void AddKey(uint16_t key) { script_.push_back({Item::Key, BiosCode(key), 0, false, 0, {}}); }
  void AddPause(uint64_t micros) { script_.push_back({Item::Pause, 0, micros, false, 0, {}}); }
  void AddCheck(std::function<void()> check) {
    script_.push_back({Item::Check, 0, 0, false, 0, std::move(check)});
  }
  size_t Left(Item::Kind kind) const {
    size_t n = 0;
    for (const Item& i : script_) n += i.kind == kind;
    return n;
  }
  size_t KeysLeft() const { return Left(Item::Key); }
  // Unlike Idle, this runs no check, counts no sleep and cannot stall.
  void Advance(uint64_t micros) { now_ += micros; }
  // Shifts startOfDay_ and leaves now_ alone, so running waits and tones are undisturbed and the
  // date stays the same. The subtraction may wrap below zero; adding now_ back in Now undoes it.
  // With now_ at 14,000,000,000 and midnight asked for on the first day, the sum is 0 again.
  void SetTimeOfDay(uint64_t microsOfDay) {
    const uint64_t total = startOfDay_ + now_;
    const uint64_t today = total - total % kMicrosPerDay;
    startOfDay_ = today + microsOfDay - now_;
  }
  void CloseTone() {
    if (sounding_) tones_.back().durationMicros = now_ - tones_.back().startMicros;
    sounding_ = false;
  }

  Options options_;
  uint64_t baseDays_ = 0, startOfDay_ = 0, now_ = 0, lastKeyAt_ = 0;
  uint64_t dateDays_ = UINT64_MAX;  // the day date_ belongs to
  uint64_t sleeps_ = 0;
  uint64_t pollWaitMicros_ = 10'000;
  pc::LocalTime date_;
  std::deque<Item> script_;
  std::vector<Tone> tones_;
  bool sounding_ = false;
  std::string dir_;
  LineFactory lineFactory_;
  bool lineMissing_[4] = {};  // the last OpenLine of COM n gave no line
  int maxOpenFiles_ = 15;
  std::string console_, errors_;
  std::vector<std::string> refusedFiles_;
  std::map<std::string, std::string, std::less<>> env_;
  ExecHook execHook_;
  std::vector<ExecCall> execCalls_;
  static constexpr uint16_t kFileNotFound = 2;
  uint16_t execError_ = 0;
  bool inChild_ = false;  // a child program runs: no keys, no checks, no stall
  std::shared_ptr<SimDownload> download_;
  uint64_t downloadStart_ = 0;
  size_t wordsGiven_ = 0;
  bool downloading_ = false;
};

// The machine keeps using the backend, so backend_ must be built first, which its place before
// machine_ in the class ensures. A UART opens its line at the first port access, so a line factory
// set after construction still counts.
Pc::Pc(Options options)
    : backend_(std::make_unique<SimBackend>(options)),
      machine_(std::make_unique<pc::Machine>(*backend_)) {
  pc::SetCurrentMachine(machine_.get());
  pc::AttachUarts(*machine_);
}

Pc::~Pc() {
  machine_.reset();
  pc::SetCurrentMachine(nullptr);
}

void Pc::Key(uint16_t key) { backend_->AddKey(key); }
void Pc::Keys(std::initializer_list<uint16_t> keys) {
  for (uint16_t k : keys) backend_->AddKey(k);
}
void Pc::Type(std::string_view text) {
  // The unsigned type matters: a signed 0x84 would widen to 0xFF84, and BiosCode would take it for
  // an extended key.
  for (unsigned char c : text) backend_->AddKey(c);
}
void Pc::Pause(uint32_t ms) { backend_->AddPause(uint64_t(ms) * 1000); }
void Pc::Check(std::function<void()> check) { backend_->AddCheck(std::move(check)); }
size_t Pc::KeysLeft() const { return backend_->KeysLeft(); }
size_t Pc::ChecksLeft() const { return backend_->Left(SimBackend::Item::Check); }

uint64_t Pc::Micros() const { return backend_->now_; }
uint64_t Pc::Sleeps() const { return backend_->sleeps_; }
void Pc::SetPollWaitMicros(uint64_t micros) { backend_->pollWaitMicros_ = micros; }
void Pc::AdvanceMs(uint64_t ms) { backend_->Advance(ms * 1000); }
void Pc::SetTimeOfDay(int hour, int minute, int second, int ms) {
  backend_->SetTimeOfDay((uint64_t(hour) * 3600 + minute * 60 + second) * 1'000'000ull + ms * 1000ull);
  machine_->ClockChanged();
}

int Pc::Rows() const { return machine_->Rows(); }
int Pc::Cols() const { return machine_->Cols(); }
// Each cell is two bytes, the character and then its attribute. On 80 columns, row 2, column 3 is
// at offset (80 + 2) * 2 = 164, its attribute at 165. Row and column are not checked.
uint8_t Pc::Char(int row, int col) const {
  const pc::Machine& m = *machine_;
  return m.memory()[pc::Linear(m.ActivePageSegment(), 0) + ((row - 1) * m.Cols() + (col - 1)) * 2];
}
uint8_t Pc::Attr(int row, int col) const {
  const pc::Machine& m = *machine_;
  return m.memory()[pc::Linear(m.ActivePageSegment(), 0) + ((row - 1) * m.Cols() + (col - 1)) * 2 + 1];
}
std::string Pc::Row(int row) const {
  std::string s;
  for (int c = 1; c <= machine_->Cols(); ++c) s += char(Char(row, c));
  return s;
}
std::string Pc::Screen() const {
  std::ostringstream out;
  for (int r = 1; r <= machine_->Rows(); ++r) {
    std::string line = Row(r);
    // In a row of blanks nothing is found, and npos + 1 wraps to 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
  }
  return out.str();
}
bool Pc::CursorVisible() const { return (machine_->CursorShape() & 0x6000) == 0; }
int Pc::CursorRow() const { return machine_->CursorRow() + 1; }
int Pc::CursorCol() const { return machine_->CursorCol() + 1; }

const std::vector<Tone>& Pc::Tones() const { return backend_->tones_; }
// sounding_ must be cleared with the list, or the next CloseTone would write to the last element
// of an empty vector.
void Pc::ClearTones() { backend_->tones_.clear(); backend_->sounding_ = false; }

const std::string& Pc::Dir() const { return backend_->dir_; }
std::string Pc::Path(std::string_view name) const { return backend_->dir_ + "/" + std::string(name); }
void Pc::WriteFile(std::string_view name, std::string_view bytes) {
  std::ofstream f(Path(name), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
}
// A file that cannot be opened reads as an empty string; Exists tells the two apart.
std::string Pc::ReadFile(std::string_view name) const {
  std::ifstream f(Path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
bool Pc::Exists(std::string_view name) const { return fs::exists(Path(name)); }

void Pc::SetLineFactory(LineFactory factory) { backend_->lineFactory_ = std::move(factory); }
void Pc::SetMaxOpenFiles(int n) { backend_->maxOpenFiles_ = n; }
const std::string& Pc::Console() const { return backend_->console_; }
const std::vector<std::string>& Pc::RefusedFiles() const { return backend_->refusedFiles_; }
const std::string& Pc::Errors() const { return backend_->errors_; }

void Pc::SetEnv(std::string name, std::string value) { backend_->env_[std::move(name)] = std::move(value); }
void Pc::OnExec(ExecHook hook) { backend_->execHook_ = std::move(hook); }
const std::vector<ExecCall>& Pc::ExecCalls() const { return backend_->execCalls_; }
void Pc::SetDownload(std::shared_ptr<SimDownload> download) { backend_->download_ = std::move(download); }
void Pc::ChildRuns(uint32_t ms) {
  backend_->inChild_ = true;
  // Clears the flag even when the delay ends in an exception, so scripted keys and checks work
  // again afterwards.
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{backend_->inChild_};
  machine_->Delay(ms);
}

// Catches what Terminate throws. Stalled and a check's own exceptions pass through to the test.
std::optional<int> Pc::Run(const std::function<void()>& body) {
  try {
    body();
  } catch (const pc::ProgramEnded& e) {
    return e.exitCode;
  }
  return std::nullopt;
}

// Hands over at most what is queued, oldest byte first, and returns 0 when nothing waits.
size_t TestLine::Read(uint8_t* buffer, size_t max) {
  std::deque<uint8_t>& in = s_->incoming;
  const size_t n = std::min(max, in.size());
  std::copy_n(in.begin(), n, buffer);
  in.erase(in.begin(), in.begin() + long(n));
  return n;
}

}  // namespace sim
