// The dialers on a simulated PC whose COM1 reaches a simulated world (or a
// scripted line), with what the tests look at: the bytes sent with their
// pauses, the texts that boxes showed on rows 11 to 13, the alarms played,
// the line settings, and the files of the current folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "directory/dirlist.h"
#include "netsim/scenario.h"
#include "netsim/world.h"
#include "platform/sim/sim.h"

namespace dialers::testing {

// One write to the line, at the virtual time it left the UART.
struct Sent {
  uint64_t micros;
  std::string bytes;
};

// What every line device of a test reports.
struct LineLog {
  std::vector<Sent> sent;
  std::string received;  // every byte that reached the UART
  int breaks = 0;
  int dtrDrops = 0;  // DTR lowered while it was up
  pc::LineSettings settings;
  std::vector<std::string> shown;  // box rows as they changed, trimmed
};

// A line that says nothing until the bytes sent end with a trigger, then
// answers it (each rule once, in order); carrier is always up.
struct Rule {
  std::string trigger;
  std::string reply;
  int afterBreaks = 0;  // the rule waits for this many BREAKs
};

class DialTest : public ::testing::Test {
 protected:
  DialTest();
  ~DialTest() override;

  // What a test puts between the port and the world (a fault on the line).
  using LineWrap = std::function<std::unique_ptr<pc::LineDevice>(std::unique_ptr<pc::LineDevice>)>;

  // COM1 reaches a world of this scenario (the built-in one by default),
  // through wrap when one is given.
  void UseWorld(netsim::Scenario scenario, LineWrap wrap = nullptr);
  void UseWorldFile(const std::string& tomlFile);
  // COM1 is a scripted line.
  void UseScript(std::vector<Rule> rules);
  // Opens COM1 with the configuration (after UseWorld or UseScript).
  void OpenLine();
  // Dials Telenet and stops at its "@" prompt, the input purged.
  void ReachTelenet();
  // ReachTelenet, then the City Dialer to city code (queued alone).
  void ReachCity(const std::string& code);

  // The bytes sent from the index'th write on, with "{N}" for each pause of
  // N milliseconds (rounded to 100: a wait ends on a clock tick; pauses
  // under 50 ms are left out) and
  // "{BREAK}" where the line was held in BREAK.
  std::string SentText(size_t from = 0) const;
  size_t SentMark() const { return log_->sent.size(); }
  // Did a box show text (anywhere on rows 11 to 13)?
  bool Shown(std::string_view text) const;
  void ClearShown() { log_->shown.clear(); }
  // The alarms played, as tune numbers, in order.
  std::vector<int> Alarms() const;

  sim::Pc pc_;
  std::shared_ptr<LineLog> log_ = std::make_shared<LineLog>();
  std::shared_ptr<netsim::World> world_;
};

// A city entry: Number and Name as stored, queued or not, line format.
directory::DirEntry Entry(std::string_view number, std::string_view name, bool tagged = true,
                          std::string_view lineFormat = "8N1", std::string_view script = "None");
// A list of these entries, sorted by Number.
void Fill(directory::DirList& list, const std::vector<directory::DirEntry>& entries);
// The entry whose trimmed Number is number.
directory::DirEntry& Find(directory::DirList& list, std::string_view number);

}  // namespace dialers::testing
