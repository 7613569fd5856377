// The directory screens on a simulated PC: the screen toolkit and the
// default configuration and colours, directory files written and read back,
// and fake dialers that record what they were given.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/color_config.h"
#include "config/user_config.h"
#include "directory/browse_mode.h"
#include "directory/browser.h"
#include "directory/dirlist.h"
#include "forms/text.h"
#include "platform/sim/sim.h"
#include "support/boot.h"
#include "support/screen_expect.h"

namespace dirscreen_test {

using test_support::Texts;

// An entry as the editor leaves one: Number padded to 14, Name to 30.
inline directory::DirEntry Entry(std::string_view number, std::string_view name, uint8_t tagged = 0) {
  directory::DirEntry e = directory::NewDirEntry("8N1");
  e.Number = forms::PadTo(number, directory::kNumberCap);
  e.Name = forms::PadTo(name, directory::kNameCap);
  e.Tagged = tagged;
  return e;
}

// n entries numbered prefix01, prefix02, ... named "Board 1", "Board 2", ...
inline std::vector<directory::DirEntry> Numbered(int n, std::string_view prefix = "555-01") {
  std::vector<directory::DirEntry> out;
  for (int i = 1; i <= n; ++i)
    out.push_back(Entry(std::string(prefix) + (i < 10 ? "0" : "") + std::to_string(i), "Board " + std::to_string(i)));
  return out;
}

// What a fake dialer was given and what it answers.
struct FakeDialer {
  std::string answer;
  int calls = 0;
  std::string fileName;
  std::vector<std::string> tagged;  // Numbers of the tagged entries, in list order
  bool disconnects = true;
  int disconnectCalls = 0;
  std::function<void(directory::DirList&)> during;  // runs while the dialer has the list
};

class DirScreen : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }

  // Waiting for a key no one types ends a run after 10 s of virtual time,
  // longer than any message box stays.
  static sim::Options PcOptions() {
    sim::Options o;
    o.stallLimitMicros = 10'000'000;
    return o;
  }

  void Start(sim::Options options = PcOptions()) {
    pc_.reset();  // one simulated PC at a time
    pc_ = std::make_unique<sim::Pc>(options);
    test_support::StartScreenProgram();
    config::SetUserDefaults();
    config::Colors = config::ColorConfig{};
    autoDial_ = false;
    dialer_ = FakeDialer{};
    EXPECT_EQ(looksRun_, looksAdded_) << "looks at the screen that never ran";
    looksRun_ = looksAdded_ = 0;
  }

  // Runs look once the program has taken the keys before it and waits for
  // the next (keys reach the BIOS buffer ahead of the program, so a bare
  // check could come while they are still being acted on).
  void Then(std::function<void()> look) {
    ++looksAdded_;
    pc_->Pause(3000);
    pc_->Check([this, look = std::move(look)] {
      ++looksRun_;
      look();
    });
  }
  // A look the program never reached would pass unseen.
  void TearDown() override { EXPECT_EQ(looksRun_, looksAdded_) << "looks at the screen that never ran"; }

  void WriteDirectory(std::string_view name, uint16_t order, const std::vector<directory::DirEntry>& entries) {
    const directory::Record h = directory::EncodeHeader(directory::MakeHeader(order));
    std::string bytes(h.begin(), h.end());
    for (const directory::DirEntry& e : entries) {
      const directory::Record r = directory::EncodeEntry(e);
      bytes.append(r.begin(), r.end());
    }
    pc_->WriteFile(name, bytes);
  }

  // The entries of a directory file in file order.
  std::vector<directory::DirEntry> ReadDirectory(std::string_view name) const {
    const std::string bytes = pc_->ReadFile(name);
    std::vector<directory::DirEntry> out;
    for (size_t at = directory::kRecordSize; at + directory::kRecordSize <= bytes.size(); at += directory::kRecordSize)
      out.push_back(directory::DecodeEntry(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
    return out;
  }
  std::vector<std::string> FileNumbers(std::string_view name) const {
    std::vector<std::string> out;
    for (const directory::DirEntry& e : ReadDirectory(name)) out.push_back(forms::Trim(e.Number));
    return out;
  }
  uint16_t FileSortOrder(std::string_view name) const {
    return directory::DecodeHeader(reinterpret_cast<const uint8_t*>(pc_->ReadFile(name).data())).SortOrder;
  }

  // A mode whose Enter and H go to dialer_.
  directory::BrowseMode Mode(int mode, std::string listName, std::string title) {
    directory::BrowseMode m;
    m.Mode = mode;
    m.ListName = std::move(listName);
    m.Title = std::move(title);
    m.Dial = [this](std::string_view fileName, directory::DirList& list) {
      ++dialer_.calls;
      dialer_.fileName = std::string(fileName);
      dialer_.tagged.clear();
      const directory::DirNode* n = list.Head;
      do {
        if (n->Entry.Tagged) dialer_.tagged.push_back(forms::Trim(n->Entry.Number));
        n = n->Next;
      } while (n != list.Head);
      if (dialer_.during) dialer_.during(list);
      return dialer_.answer;
    };
    m.Disconnect = [this] {
      ++dialer_.disconnectCalls;
      return dialer_.disconnects;
    };
    return m;
  }
  directory::BrowseMode CityMode() { return Mode(directory::kCityDialer, "city.lis", "City Dialer"); }
  directory::BrowseMode DirectMode() { return Mode(directory::kDirectConnectDialer, "DC.LIS", "Direct Connect Dialer"); }
  directory::BrowseMode BbsMode(std::string code = "CAPAL") {
    return Mode(directory::kBbsDialer, code, "BBS Dialer, City Code: " + code);
  }

  // Runs the browser on the scripted keys: its result, or nothing when it
  // still waits for a key (the screen then shows it waiting).
  std::optional<std::string> Browse(const directory::BrowseMode& mode) {
    try {
      return directory::Browse(mode, autoDial_);
    } catch (const sim::Stalled&) {
      return std::nullopt;
    }
  }

  size_t Beeps() const { return pc_->Tones().size(); }

  // Looks at the screen at every wait of the program until text shows
  // (CP437 bytes); seen tells whether it did.
  void WatchFor(std::string text, std::shared_ptr<bool> seen, int polls = 20000) {
    pc_->Check([this, text, seen, polls] {
      *seen = *seen || pc_->Screen().find(text) != std::string::npos;
      if (!*seen && polls > 0) WatchFor(text, seen, polls - 1);
    });
  }
  std::shared_ptr<bool> Watch(std::string text) {
    auto seen = std::make_shared<bool>(false);
    WatchFor(std::move(text), seen);
    return seen;
  }

  void ExpectScreen(int row, int col, const Texts& rows, test_support::Where at = test_support::Where::Here()) const {
    test_support::ExpectScreen(*pc_, row, col, rows, at);
  }
  void ExpectAttrs(int row, int col, const Texts& map, const test_support::AttrLegend& legend,
                   test_support::Where at = test_support::Where::Here()) const {
    test_support::ExpectAttrs(*pc_, row, col, map, legend, at);
  }
  std::string Row(int row) const { return pc_->Row(row); }

  std::unique_ptr<sim::Pc> pc_;
  FakeDialer dialer_;
  int looksAdded_ = 0, looksRun_ = 0;
  bool autoDial_ = false;
};

}  // namespace dirscreen_test
