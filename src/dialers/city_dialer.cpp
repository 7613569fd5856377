#include "dialers/city_dialer.h"

#include "config/user_config.h"
#include "dialers/bbs_dialer.h"
#include "dialers/dial_queue.h"
#include "dialers/dial_windows.h"
#include "dialers/handoff.h"
#include "dialers/line_format.h"
#include "forms/text.h"
#include "serial/ticks.h"
#include "serial/driver.h"
#include "serial/reply.h"
#include "shell/flags.h"

namespace dialers {

namespace {

constexpr int kStatsId = 3;
constexpr DialWindows kWindows{5, kStatsId, {"City code:", "City name:", "Trial    :"},
                               6, 20, "[ESC]=abort dialing", 13};

const std::string kFirstTargets[] = {"PEND", "STILL", "PASS"};
const std::string kVerdictTargets[] = {"BUSY", "REJE", "ECTED", "NOT", "BAD"};
const std::string kDisconnectTargets[] = {"isconn", "abort", "not"};

// What Telenet's verdict after the password (target 1..5) leads to; Esc
// stops.
struct Verdict {
  int16_t answer;
  Failure failure;
  Step step;
};
constexpr Verdict kVerdicts[] = {
    {1, {false, 0, nullptr, 0}, Step::Next},
    {2, {true, 5, " Target is rejecting connection, removing from queue...", 7}, Step::Untag},
    {3, {false, 0, nullptr, 0}, Step::Connected},
    {4, {true, 5, " Target is not operating, dialing next...", 7}, Step::Next},
    {5, {true, 4, " Your id or password is invalid, check in user configuration...", 7}, Step::Stop},
};
constexpr Failure kVerdictTimeout{true, 5, " Timed out waiting for response, recovering...", 3};
constexpr Failure kFirstTimeout{false, 4, " Timed out while waiting for response, trying to recover...", 3};
constexpr Failure kPending{false, 5, "Connection Pending on previous city, disconnecting and continuing.", 5};
constexpr Failure kStill{false, 5, "Still connected to a city, disconnecting first...", 3};
constexpr Failure kNotRecovered{false, 4, "Could not recover, exiting dialer", 3};

// Settling before a call: in steps of 10 ms the receive buffer is looked at
// (nothing is read); the wait ends once its count has stayed the same for a
// second, and ten seconds after it began in any case. The time is the DOS
// clock's, so a step that lasts a whole clock tick does not stretch either
// limit.
void SettleLine() {
  const uint32_t start = serial::HundredthsSinceMidnight();
  uint32_t lastChange = start;
  int count = serial::ReceivedCount();
  for (;;) {
    serial::WaitMs(10);
    const uint32_t now = serial::HundredthsSinceMidnight();
    if (serial::ReceivedCount() != count) {
      count = serial::ReceivedCount();
      lastChange = now;
    }
    if (serial::HundredthsDiff(lastChange, now) >= 100 || serial::HundredthsDiff(start, now) >= 1000) return;
  }
}

// After a time-out: a carriage return must bring Telenet's "@" back within
// five seconds, else dialing ends.
Step Recover(bool toAnsi) {
  serial::SendChar('\r');
  if (serial::WaitForText("@", 5, toAnsi) == 1) {
    serial::PurgeInput();
    return Step::Next;
  }
  Report(kNotRecovered);
  return Step::Stop;
}

void SendConnectCommand(const directory::DirEntry& e, bool direct) {
  serial::SendString(direct ? "C " : "C D/");
  serial::SendString(forms::Trim(e.Number));
  serial::WaitMs(100);
  if (!direct) serial::SendString(e.Name.starts_with('#') ? "/24" : "/12");
  serial::WaitMs(200);
}

// The password (unless the entry is PURSUIT) and Telenet's verdict.
Step AwaitVerdict(bool pursuit) {
  if (!pursuit) {
    serial::SendString(forms::Trim(config::Cfg.Password));
    serial::WaitMs(200);
  }
  serial::SendChar('\r');
  const int16_t answer = serial::WaitFor(kVerdictTargets, 5, 20, false, false);
  if (answer == -1) {
    Report(kVerdictTimeout);
    return Recover(true);
  }
  for (const Verdict& v : kVerdicts) {
    if (v.answer != answer) continue;
    Report(v.failure);
    return v.step;
  }
  return Step::Stop;  // Esc
}

// A connection still pending or still up: Telenet's disconnect, then the
// same entry again.
Step DisconnectAndRetry(const Failure& failure) {
  Report(failure);
  serial::SendString("D\r");
  return Step::Again;
}

// A direct entry is an address reached on Telenet itself, without PC Pursuit.
bool IsDirect(const directory::DirEntry& e, int mode) { return e.Name.starts_with('*') || mode == 1; }

Step DialCity(directory::DirEntry& e, int mode) {
  ShowStatistics(kStatsId, {forms::PadTo(e.Number, 30), forms::PadTo(e.Name, 30), forms::IntToStrPadded(e.Trials, 3)});
  const bool direct = IsDirect(e, mode);
  SettleLine();
  serial::WaitMs(200);
  SendConnectCommand(e, direct);
  const bool pursuit = forms::Trim(e.Number) == "PURSUIT";
  int16_t first = 3;
  if (!pursuit) {
    serial::SendString("," + forms::Trim(config::Cfg.UserId) + "\r");
    serial::WaitMs(200);
    first = serial::WaitFor(kFirstTargets, 3, 5, false, false);
  }
  switch (first) {
    case 3: return AwaitVerdict(pursuit);
    case 1: return DisconnectAndRetry(kPending);
    case 2: return DisconnectAndRetry(kStill);
    case -1: Report(kFirstTimeout); return Recover(false);
    default: return Step::Stop;  // Esc
  }
}

// Telenet's "@" must answer a carriage return; otherwise the line is either
// not at Telenet at all (no carrier) or still connected somewhere, which is
// disconnected first. False when dialing cannot start.
bool AtNetworkPrompt() {
  serial::SendChar('\r');
  if (serial::WaitForText("@", 2, false) == 1) return true;
  OpenNotice();
  const bool reachable = serial::CarrierPresent() || shell::IgnoreCarrier;
  const bool goOn = reachable && DisconnectCity();
  if (!reachable) WriteLines(kNotConnected);
  else if (!goOn) WriteLines({"Could not disconnect from current connection...", "Press any key"});
  serial::PurgeInput();
  CloseNotice(!goOn);
  return goOn;
}

// Passes the line through: Telenet's PAD takes the user's SET sequence, and
// the line takes the entry's format.
void FinishConnection(directory::DirEntry& e, bool direct) {
  WriteLastCity(forms::Trim(e.Number));
  StampLastConnect(e);
  const std::string& set = config::Cfg.SetSequence;
  if (!direct) {
    serial::SendString("@\r");
    serial::WaitMs(700);
    serial::SendString(set + "\r");
    serial::WaitMs(700);
    serial::SendString("CONT\r");
  }
  SetEntryLine(e.LineFormat);
  Alarm(uint16_t(config::Cfg.AlarmNumber));
  if (!direct) serial::SendString(set);
  e.Tagged = 0;
}

}  // namespace

std::string CityDialer(directory::DirList& list, int mode) {
  serial::SevenBitMask = true;
  ResetTrials(list);
  OpenDialWindows(kWindows);
  directory::DirNode* connected = nullptr;
  if (AtNetworkPrompt())
    connected = DialQueue(list, [mode](directory::DirEntry& e) { return DialCity(e, mode); });
  CloseDialWindows();
  std::string result;
  if (connected) {
    directory::DirEntry& e = connected->Entry;
    const bool direct = IsDirect(e, mode);
    FinishConnection(e, direct);
    result = direct ? shell::kConnectionMark : e.Number;
  }
  serial::SevenBitMask = false;
  return result;
}

bool DisconnectCity() {
  const bool wasMasked = serial::SevenBitMask;
  serial::SevenBitMask = true;
  serial::SetConfiguredLine();
  serial::SendString("I\r");
  serial::WaitMs(700);
  serial::SendString("@\r@\rD\r");
  int16_t answer = serial::WaitFor(kDisconnectTargets, 3, 5, true, false);
  bool done = answer >= 1;
  if (!done) {
    serial::SendBreak();
    serial::WaitMs(200);
    serial::SendBreak();
    serial::SendString("D\r");
    answer = serial::WaitFor(kDisconnectTargets, 3, 10, true, false);
    done = answer == 1 || answer == 2;
  }
  if (!wasMasked) serial::SevenBitMask = false;
  return done;
}

}  // namespace dialers
