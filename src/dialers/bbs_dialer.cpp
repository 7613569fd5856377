#include "dialers/bbs_dialer.h"

#include <algorithm>

#include "config/user_config.h"
#include "dialers/dial_queue.h"
#include "dialers/dial_windows.h"
#include "dialers/handoff.h"
#include "dialers/line_format.h"
#include "forms/text.h"
#include "platform/pc.h"
#include "serial/ticks.h"
#include "serial/driver.h"
#include "serial/reply.h"
#include "shell/flags.h"

namespace dialers {

namespace {

constexpr int kStatsId = 5;
constexpr DialWindows kWindows{6, kStatsId, {"City code:", "BBS name :", "Phone #  :", "Trial    :"},
                               7, 19, "[ESC]=abort dialing   [SPACEBAR]=skip to next entry", 12};

const std::string kCheckTargets[] = {"*", "OK", "ANSWER", "@"};
const std::string kDialTargets[] = {"ING", "BUSY", "ANSWER", "NNECT", "DIAL TONE", "FAILED", "VOICE", "*"};

constexpr const char* kCtrlE = "\x05";
constexpr const char* kCtrlECr = "\x05\r";  // Racal-Vadic command mode

constexpr Failure kCheckTimeout{false, 4, " Timed out while waiting for response, exiting dialer...", 7};
constexpr Failure kNoResponse{false, 4, " Could not invoke proper response from Modem, exiting dialer...", 7};
constexpr Failure kCallFailed{true, 5, " Call failed, BBS not reachable, dialing next BBS...", 7};

// What a dialling result leads to: how it is told (message null: not at
// all), how many carriage returns follow (two seconds apart), and the step.
struct DialOutcome {
  int16_t result;
  Failure failure;
  int returns;
  Step step;
};
constexpr DialOutcome kAnswerWithoutOnline{3, kCallFailed, 2, Step::Untag};
constexpr DialOutcome kOutcomes[] = {
    {2, {false, 0, nullptr, 0}, 0, Step::Next},
    {4, {false, 0, nullptr, 0}, 0, Step::Connected},
    {5, {true, 4, " No dial tone from modem, exiting dialer...", 7}, 0, Step::Stop},
    {6, kCallFailed, 1, Step::Untag},
    {7, {true, 5, " Uh-oh, someone answered the phone by voice, Dialing next BBS...", 7}, 1, Step::Untag},
    {-1, {false, 5, " Timed out while waiting for response, dialing next BBS...", 7}, 2, Step::Untag},
    {0, {false, 0, nullptr, 0}, 1, Step::Stop},
};

bool Got(const char* text, double seconds) { return serial::WaitForText(text, seconds, false) == 1; }

Step Conclude(const DialOutcome& o) {
  Report(o.failure);
  for (int i = 0; i < o.returns; ++i) {
    if (i > 0) serial::WaitMs(2000);
    serial::SendChar('\r');
  }
  return o.step;
}

// The city code: the (at most five) characters of the file name in front
// of the dash before the directory number, in upper case.
std::string CityCodeOf(std::string_view fileName) {
  const size_t dash = std::min(fileName.rfind('-'), fileName.size());
  const size_t folder = fileName.substr(0, dash).find_last_of("\\/:");
  const size_t from = folder == std::string_view::npos ? 0 : folder + 1;
  const size_t start = std::max(from, dash >= 5 ? dash - 5 : 0);
  return forms::UpperString(fileName.substr(start, dash - start));
}

// A modem left in answer mode: two carriage returns must bring its prompt,
// "I" its idle state and ATZ its OK.
bool ResetFromAnswer(char mode) {
  serial::SendString("\r\r");
  bool ok = Got("*", 5);
  if (ok) {
    serial::SendString("I\r");
    ok = Got("IDLE", 4);
  }
  if (ok) {
    serial::SendString("ATZ\r");
    ok = Got("OK", 3);
  }
  serial::WaitMs(2000);
  if (!ok) Report(kNoResponse);
  else if (mode == 'R') serial::SendString(kCtrlECr);
  return ok;
}

// Racal-Vadic command mode after OK; a modem that echoes Ctrl-E instead of
// giving its prompt is dialled in Hayes style.
bool EnterRacalMode(char& mode) {
  serial::SendString(kCtrlECr);
  if (Got("*", 5)) return true;
  serial::SendString(kCtrlECr);
  if (!Got(kCtrlE, 2)) return false;
  mode = 'H';
  return true;
}

// Is an outdial modem on the line, and in the state the mode wants?
bool CheckModem(char& mode) {
  serial::SendChar('\r');
  serial::WaitMs(1000);
  serial::SendString("I\r");
  serial::EchoUntilQuiet();
  serial::SendString("ATZ\r");
  const int16_t answer = serial::WaitFor(kCheckTargets, 4, 8, false, false);
  serial::WaitMs(2000);
  serial::EchoUntilQuiet();
  bool goOn = false;
  switch (answer) {
    case -1: Report(kCheckTimeout); break;
    case 0: serial::SendChar('\r'); break;
    case 4:
      OpenNotice();
      WriteLines({" You are not currently connected to a city...", " Go to the City Dialer first..."});
      CloseNotice(true);
      break;
    case 3: goOn = ResetFromAnswer(mode); break;
    case 2: goOn = mode != 'R' || EnterRacalMode(mode); break;
    default: goOn = true; break;
  }
  serial::EchoUntilQuiet();
  return goOn;
}

// The outdial modem's extra set-up ("-E").
void SendOutdialSetup(char mode) {
  struct Piece {
    const char* bytes;
    uint32_t pauseMs;
  };
  static constexpr Piece kRacalSetup[] = {{"O\r", 1500}, {"2\r", 2300}, {"19\r", 1700},
                                          {"1\r", 1000}, {"\r", 1700},  {"\r", 700}};
  if (mode == 'R') {
    for (const Piece& p : kRacalSetup) {
      serial::SendString(p.bytes);
      serial::WaitMs(p.pauseMs);
      serial::EchoUntilQuiet();
    }
    serial::SendString("4\r");
  } else {
    serial::SendString("AT*E1");
  }
  serial::WaitMs(1500);
  serial::EchoUntilQuiet();
}

Step DialBbs(directory::DirEntry& e, char mode, const std::string& city) {
  ShowStatistics(kStatsId, {forms::PadTo(city, 30), forms::PadTo(e.Name, 30), forms::PadTo(e.Number, 30),
                            forms::IntToStrPadded(e.Trials, 3)});
  serial::SendString(mode == 'R' ? "D" : "ATDT");
  serial::SendString(forms::Trim(e.Number) + "\r");
  for (;;) {
    const int16_t result = serial::WaitFor(kDialTargets, 8, 40, true, false);
    switch (result) {
      case 1: continue;  // ringing
      case 3: return Got("ONLINE", 10) ? Step::Connected : Conclude(kAnswerWithoutOnline);
      case 8:  // the Racal-Vadic prompt came back
        serial::SendChar('\r');
        Got("*", 5);
        return Step::Again;
      case -2:  // the space bar
        serial::SendChar('\r');
        serial::WaitMs(3000);
        return Step::Next;
      default:
        for (const DialOutcome& o : kOutcomes)
          if (o.result == result) return Conclude(o);
        return Step::Stop;
    }
  }
}

// The hand-off: the stamp, the city, the login script and the BBS's line
// format.
void FinishConnection(directory::DirEntry& e, const std::string& city) {
  StampLastConnect(e);
  WriteLastCity(city);
  const std::string script = forms::Trim(e.Script);
  CopyScript(script.empty() ? kGenericScript : script, kChainScript);
  SetEntryLine(e.LineFormat);
  Alarm(uint16_t(config::Cfg.AlarmNumber));
  e.Tagged = 0;
}

bool CarrierOrIgnored() {
  if (serial::CarrierPresent() || shell::IgnoreCarrier) return true;
  OpenNotice();
  WriteLines(kNotConnected);
  CloseNotice(true);
  return false;
}

}  // namespace

std::string BbsDialer(std::string_view fileName, directory::DirList& list) {
  char mode = config::Cfg.ModemMode.empty() ? ' ' : config::Cfg.ModemMode[0];
  ResetTrials(list);
  OpenDialWindows(kWindows);
  const std::string city = CityCodeOf(fileName);
  const bool goOn = CarrierOrIgnored() && CheckModem(mode);
  if (shell::OutdialSetup) SendOutdialSetup(mode);
  directory::DirNode* connected = nullptr;
  if (goOn) connected = DialQueue(list, [mode, &city](directory::DirEntry& e) { return DialBbs(e, mode, city); });
  CloseDialWindows();
  if (!connected) return "";
  FinishConnection(connected->Entry, city);
  return shell::kConnectionMark;
}

void StampLastConnect(directory::DirEntry& entry) {
  pc::Regs date;
  date.ax = 0x2A00;
  pc::Intr(0x21, date);
  pc::Regs time;
  time.ax = 0x2C00;
  pc::Intr(0x21, time);
  entry.LastDate = forms::DateText(date.dh(), date.dl(), date.cx).substr(0, 5);
  entry.LastTime = forms::TimeText(time.ch(), time.cl());
}

}  // namespace dialers
