/*
 * Puts a simulated serial line under the dialers and records what passes over it, so that tests
 * can check a whole run afterwards. A line is either the simulated network or a list of scripted
 * replies, and in both cases a recorder sits around it and writes bytes, times, breaks, settings
 * and message rows into a shared log. UseWorld or UseScript only installs a factory, so it must
 * come before OpenLine, ReachTelenet or ReachCity, which open the port. SentText, Shown and Alarms
 * then turn the log and the PC's tones into forms that are easy to compare, while Entry, Fill and
 * Find build and search the directory lists.
 */
#include "dial_fixture.h"
#include "reach_telenet.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <sstream>

#include "config/user_config.h"
#include "dialers/city_dialer.h"
#include "forms/text.h"
#include "platform/pc.h"
#include "platform/sim/netsim_line.h"
#include "screen/video.h"
#include "serial/keys.h"
#include "serial/ticks.h"
#include "serial/driver.h"
#include "serial/reply.h"
#include "../support/boot.h"

namespace dialers::testing {

namespace {

// Screen rows counted from 1; a message shown outside them is not seen by Shown.
constexpr int kFirstBoxRow = 11, kLastBoxRow = 13;
// 80 columns of two bytes each, the character and its attribute.
constexpr size_t kRowBytes = 160;
// Frame characters of the windows, and the blank.
constexpr const char* kFrameAndBlank = " \xB3\xBA\xC4\xCD\xDA\xBF\xC0\xD9\xC9\xBB\xC8\xBC\xD5\xB8\xD4\xBE\xD6\xB7\xD3\xBD";

// Plays the rules strictly in order, each once: a later rule can't fire before the ones ahead of
// it, and when none is left the line accepts everything and stays silent.
class ScriptedLine : public pc::LineDevice {
 public:
  explicit ScriptedLine(std::vector<Rule> rules) : rules_(rules.begin(), rules.end()) {}
  void Configure(const pc::LineSettings&) override {}
  void SetDtr(bool) override {}
  void SetRts(bool) override {}
  void SetBreak(bool on) override {
    if (on) ++breaks_;
  }
  // Carrier is up from the start, so no modem has to be dialled first.
  bool Carrier() override { return true; }
  size_t Read(uint8_t* buffer, size_t max) override {
    size_t n = 0;
    for (; n < max && !incoming_.empty(); ++n) {
      buffer[n] = uint8_t(incoming_.front());
      incoming_.pop_front();
    }
    return n;
  }
  size_t Write(const uint8_t* data, size_t count) override {
    sent_.append(reinterpret_cast<const char*>(data), count);
    // Compared with the end of all that was sent so far, so a trigger may be spread over several
    // writes, but the last of them must end exactly with it. At most one rule fires per write.
    if (!rules_.empty() && breaks_ >= rules_.front().afterBreaks && sent_.ends_with(rules_.front().trigger)) {
      incoming_.insert(incoming_.end(), rules_.front().reply.begin(), rules_.front().reply.end());
      rules_.pop_front();
    }
    return count;
  }

 private:
  std::deque<Rule> rules_;
  std::string sent_;
  std::deque<char> incoming_;
  int breaks_ = 0;
};

// Passes everything to the real device and writes down what the tests look
// at. Writes leave at the time of the last safe point, which is when the
// UART hands them on.
class RecordingLine : public pc::LineDevice {
 public:
  RecordingLine(std::unique_ptr<pc::LineDevice> inner, std::shared_ptr<LineLog> log, const sim::Pc& pc)
      : inner_(std::move(inner)), log_(std::move(log)), pc_(pc) {}
  void Configure(const pc::LineSettings& s) override {
    log_->settings = s;
    inner_->Configure(s);
  }
  void SetDtr(bool on) override {
    // Counts changes from up to down; as dtr_ starts false, lowering it before it was ever raised
    // doesn't count.
    if (dtr_ && !on) ++log_->dtrDrops;
    dtr_ = on;
    inner_->SetDtr(on);
  }
  void SetRts(bool on) override { inner_->SetRts(on); }
  void SetBreak(bool on) override {
    if (on) {
      ++log_->breaks;
      // Logged among the sent pieces, so that SentText shows the break in its place between the
      // bytes.
      log_->sent.push_back({now_, "{BREAK}"});
    }
    inner_->SetBreak(on);
  }
  bool Carrier() override { return inner_->Carrier(); }
  size_t Read(uint8_t* buffer, size_t max) override {
    const size_t n = inner_->Read(buffer, max);
    log_->received.append(reinterpret_cast<const char*>(buffer), n);
    return n;
  }
  size_t Write(const uint8_t* data, size_t count) override {
    log_->sent.push_back({now_, std::string(reinterpret_cast<const char*>(data), count)});
    return inner_->Write(data, count);
  }
  void Advance(uint64_t nowMicros) override {
    // The time is set before the rest, as the writes and breaks that follow are stamped with it.
    now_ = nowMicros;
    SampleBoxes();
    inner_->Advance(nowMicros);
  }
  uint64_t MicrosToNextEvent(uint64_t nowMicros) override { return inner_->MicrosToNextEvent(nowMicros); }
  void Release(bool dtrUp) override { inner_->Release(dtrUp); }

 private:
  // Rows are compared as video memory first; a text is made only of a row
  // that changed.
  void SampleBoxes() {
    for (int row = kFirstBoxRow; row <= kLastBoxRow; ++row) {
      const uint8_t* cells = pc::Mem(screen::Video.BufferSegment, uint16_t((row - 1) * kRowBytes));
      std::string& last = rows_[row - kFirstBoxRow];
      if (last.size() == kRowBytes && std::equal(last.begin(), last.end(), cells)) continue;
      last.assign(reinterpret_cast<const char*>(cells), kRowBytes);
      const std::string text = pc_.Row(row);
      // Rows with nothing but frame and blanks are left out, so the log holds only rows with text.
      if (text.find_first_not_of(kFrameAndBlank) != std::string::npos) log_->shown.push_back(forms::Trim(text));
    }
  }

  std::unique_ptr<pc::LineDevice> inner_;
  std::shared_ptr<LineLog> log_;
  const sim::Pc& pc_;
  uint64_t now_ = 0;
  bool dtr_ = false;
  std::string rows_[kLastBoxRow - kFirstBoxRow + 1];
};

// The tune a run of tones plays, told by its first tone.
int TuneOf(const sim::Tone& first) {
  if (first.hz == 300) return 4;
  if (first.hz == 349) return 3;
  if (first.hz == 900) return first.durationMicros > 30'000 ? 5 : 2;
  return 1;
}

}  // namespace

// The port runs at 57600 bit/s, so that a piece of a command leaves the
// UART as soon as it is sent and the pauses on the line are the program's.
DialTest::DialTest() {
  test_support::StartSerialLine();
  serial::BreakLength = 200;
  config::Cfg.Baud = 57600;
}

// The open line refers to the fixture's PC, so it is closed here, before the members are
// destroyed.
DialTest::~DialTest() { serial::ClosePort(true); }

void DialTest::UseWorld(netsim::Scenario scenario, LineWrap wrap) {
  world_ = std::make_shared<netsim::World>(std::move(scenario));
  pc_.SetLineFactory([this, wrap = std::move(wrap)](int) {
    std::unique_ptr<pc::LineDevice> line = std::make_unique<pc::NetsimLine>(world_);
    // The wrapper goes inside the recorder, so the log holds what the program sent, before the
    // wrapper could change it.
    if (wrap) line = wrap(std::move(line));
    return std::make_unique<RecordingLine>(std::move(line), log_, pc_);
  });
}

void DialTest::UseWorldFile(const std::string& tomlFile) {
  netsim::Scenario s;
  std::string error;
  std::ifstream in(tomlFile, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A failed ASSERT leaves this helper only, not the test that called it; no world is installed
  // then.
  ASSERT_TRUE(netsim::ParseScenario(text.str(), tomlFile, s, error)) << error;
  UseWorld(std::move(s));
}

void DialTest::UseScript(std::vector<Rule> rules) {
  // The rules are captured by value, so each opened line starts again with the full list.
  pc_.SetLineFactory([this, rules](int) {
    return std::make_unique<RecordingLine>(std::make_unique<ScriptedLine>(rules), log_, pc_);
  });
}

// Speed and format come from the configuration, so a test that changes them must do so before this
// call.
void DialTest::OpenLine() { ASSERT_TRUE(serial::OpenConfiguredPort()); }

void DialTest::ReachTelenet() {
  OpenLine();
  ASSERT_TRUE(ReachTelenetPrompt()) << log_->received;
}

void DialTest::ReachCity(const std::string& code) {
  ReachTelenet();
  directory::DirList list;
  Fill(list, {Entry(code, "City")});
  ASSERT_EQ(CityDialer(list, 0), code);
  // Drops what the city sent after the connection, which the next dialer could otherwise take for
  // an answer.
  serial::PurgeInput();
}

std::string DialTest::SentText(size_t from) const {
  std::string text;
  for (size_t i = from; i < log_->sent.size(); ++i) {
    if (i > from) {
      const uint64_t gapMs = (log_->sent[i].micros - log_->sent[i - 1].micros) / 1000;
      // Rounds to the nearest hundred: 1340 ms gives (1340 + 50) / 100 * 100 = 1300. Gaps under 50
      // ms leave no mark, so pieces sent back to back read as one text.
      if (gapMs >= 50) text += "{" + std::to_string((gapMs + 50) / 100 * 100) + "}";
    }
    text += log_->sent[i].bytes;
  }
  return text;
}

// Searches all rows recorded so far, so a message counts even if it has been overwritten since.
bool DialTest::Shown(std::string_view text) const {
  return std::any_of(log_->shown.begin(), log_->shown.end(),
                     [text](const std::string& s) { return s.find(text) != std::string::npos; });
}

std::vector<int> DialTest::Alarms() const {
  std::vector<int> tunes;
  const auto& tones = pc_.Tones();
  for (size_t i = 0; i < tones.size(); ++i) {
    // More than 300 ms of silence after the end of a tone starts a new tune. With a tone from 0 to
    // 50 ms, one at 200 ms still belongs to it and one at 400 ms begins the next.
    const bool startsRun = i == 0 || tones[i].startMicros - (tones[i - 1].startMicros + tones[i - 1].durationMicros) > 300'000;
    if (startsRun) tunes.push_back(TuneOf(tones[i]));
  }
  return tunes;
}

directory::DirEntry Entry(std::string_view number, std::string_view name, bool tagged,
                          std::string_view lineFormat, std::string_view script) {
  directory::DirEntry e = directory::NewDirEntry(lineFormat);
  // Kept as given, blanks included, since some tests depend on the padding.
  e.Number = std::string(number);
  e.Name = std::string(name);
  e.Tagged = tagged ? 1 : 0;
  e.Script = std::string(script);
  return e;
}

void Fill(directory::DirList& list, const std::vector<directory::DirEntry>& entries) {
  for (const directory::DirEntry& e : entries) {
    // Sorted by number, so the order in which a test lists its entries doesn't matter; the dialers
    // call them in this order.
    directory::InsertSorted(list, directory::SortKeyOf(e, directory::kSortByNumber), e);
    ++list.Count;
  }
}

// Compares trimmed numbers, so a padded entry is found by its bare code. The result is a reference
// into the list, through which a test can also change the entry.
directory::DirEntry& Find(directory::DirList& list, std::string_view number) {
  directory::DirNode* node = list.Head;
  for (int i = 0; i < list.Count && forms::Trim(node->Entry.Number) != number; ++i) node = node->Next;
  EXPECT_EQ(forms::Trim(node->Entry.Number), number);
  return node->Entry;
}

}  // namespace dialers::testing
