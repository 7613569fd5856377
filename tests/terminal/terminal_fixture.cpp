/*
 * Puts a logging loopback line under the simulated program and lets a test script arrivals and
 * read back what went out. The line device, the fixture and the scripted checks share one State
 * and one event log through shared pointers, which each boot replaces.
 */
#include "terminal_fixture.h"

namespace terminal::testing {

void LoggingLine::Configure(const pc::LineSettings& s) {
  TestLine::Configure(s);
  // 8 data bits, parity 'N', 2 stop bits at 1200 baud log as "8N2 1200".
  log_->push_back(std::to_string(s.dataBits) + s.parity + std::to_string(s.stopBits) + " " +
                  std::to_string(s.baud));
}

void LoggingLine::SetDtr(bool on) {
  TestLine::SetDtr(on);
  log_->push_back(on ? "DTR 1" : "DTR 0");
}

void LoggingLine::SetBreak(bool on) {
  TestLine::SetBreak(on);
  log_->push_back(on ? "BREAK 1" : "BREAK 0");
}

void TerminalTest::BootWithLine(std::vector<std::string> args, std::string comspec) {
  test_support::BootOptions o;
  o.pc.args = std::move(args);
  o.pc.stallLimitMicros = stallLimitMicros_;
  if (!comspec.empty()) o.env["COMSPEC"] = comspec;
  Boot(o);
  line_ = std::make_shared<sim::TestLine::State>();
  events_ = std::make_shared<std::vector<std::string>>();
  // The offsets index the new, empty logs; one left from an earlier boot could lie past the end
  // and make substr throw.
  sentTaken_ = eventsTaken_ = 0;
  pc().SetLineFactory([line = line_, log = events_](int com) -> std::unique_ptr<pc::LineDevice> {
    if (com != 1) return nullptr;
    return std::make_unique<LoggingLine>(line, log);
  });
}

void TerminalTest::BootIntoTerminal(std::vector<std::string> args, std::string comspec) {
  BootWithLine(std::move(args), std::move(comspec));
  pc().Key('T');
}

void TerminalTest::Arrive(std::string_view bytes) {
  // The check runs later, during the program's run, so it owns a copy of the bytes.
  pc().Check([line = line_, text = std::string(bytes)] {
    line->incoming.insert(line->incoming.end(), text.begin(), text.end());
  });
  // Seven bytes wait 170 ms.
  pc().Pause(uint32_t(100 + 10 * bytes.size()));  // about 9 ms a character at 1200 bit/s
}

std::string TerminalTest::TakeSent() {
  std::string s = line_->sent.substr(sentTaken_);
  sentTaken_ = line_->sent.size();
  return s;
}

std::vector<std::string> TerminalTest::TakeEvents() {
  std::vector<std::string> e(events_->begin() + long(eventsTaken_), events_->end());
  eventsTaken_ = events_->size();
  return e;
}

}  // namespace terminal::testing
