#include "dialers/telenet.h"

#include <cstdint>
#include <string>

#include "config/user_config.h"
#include "forms/fields.h"
#include "platform/pc.h"
#include "screen/textout.h"
#include "serial/driver.h"
#include "serial/keys.h"
#include "serial/reply.h"
#include "serial/ticks.h"

namespace dialers {

namespace {

// The modem's result words, in the order WaitFor is given them.
const std::string kModemResults[] = {"RING", "BUSY", "LINE", "CONNECT", "NO DIAL", "FAILED", "VOICE"};
constexpr double kModemWaitSeconds = 30;
constexpr double kMessageSeconds = 7;

enum class Next { WaitAgain, Connected, GiveUp };

// What one modem result leads to: the echo of the rest of the modem's
// answer and a message (both only where message is set), then the next step.
struct ModemOutcome {
  int16_t result;
  bool echoRest;
  const char* message;
  Next next;
};
constexpr ModemOutcome kModemOutcomes[] = {
    {1, false, nullptr, Next::WaitAgain},
    {2, false, nullptr, Next::WaitAgain},
    {3, false, nullptr, Next::Connected},
    {4, false, nullptr, Next::Connected},
    {5, true, " No dial tone from modem...", Next::WaitAgain},
    {6, true, " Call failed, local number not reachable...", Next::WaitAgain},
    {7, true, " Uh-oh, someone answered the phone by voice, exiting dialer...", Next::GiveUp},
    {-1, false, " Timed out while waiting for response, exiting dialer...", Next::GiveUp},
};

// The speed question: '2' takes the 2400 bit/s number, any other key the
// 1200 one. Baud follows the choice.
const std::string& ChooseAccessNumber() {
  screen::TextWriteLn();
  screen::TextWrite("Do you want to dial the (1)200 baud or (2)400 baud # -> ");
  const bool fast = serial::GetKey() == '2';
  config::Cfg.Baud = fast ? 2400 : 1200;
  return fast ? config::Cfg.Local2400 : config::Cfg.Local1200;
}

// Esc while the modem dials: the call is given up and the modem hung up.
void Abort() {
  screen::TextWriteLn("Aborting......");
  serial::WaitMs(3000);
  serial::HangUp();
}

// Waits for the modem's results until it connects (true) or the call ends.
bool AwaitConnection() {
  for (;;) {
    const int16_t result = serial::WaitFor(kModemResults, 7, kModemWaitSeconds, false, true);
    if (result == 0) {
      Abort();
      return false;
    }
    for (const ModemOutcome& o : kModemOutcomes) {
      if (o.result != result) continue;
      if (o.echoRest) serial::EchoUntilQuiet();
      if (o.message) forms::ShowTimedMessage(o.message, kMessageSeconds);
      if (o.next != Next::WaitAgain) return o.next == Next::Connected;
    }
  }
}

// One piece of a wake-up sequence: bytes, then a pause.
struct WakeStep {
  const char* bytes;
  uint32_t pauseMs;
};
struct WakeUp {
  bool sevenBits;
  bool fast;  // 2400 bit/s
  WakeStep steps[3];
};
constexpr WakeUp kWakeUps[] = {
    {true, true, {{"@", 3000}, {"\r", 0}, {"", 0}}},
    {true, false, {{"\r\r", 0}, {"", 0}, {"", 0}}},
    {false, true, {{"@", 2000}, {"D", 2000}, {"\r", 0}}},
    {false, false, {{"\r", 3000}, {"D\r", 0}, {"", 0}}},
};

// The wake-up for the line's data bits (DataStopParity's first character)
// and the chosen speed.
void SendWakeUp() {
  const bool sevenBits = config::Cfg.DataStopParity.starts_with('7');
  const bool fast = config::Cfg.Baud == 2400;
  for (const WakeUp& w : kWakeUps) {
    if (w.sevenBits != sevenBits || w.fast != fast) continue;
    for (const WakeStep& s : w.steps) {
      serial::SendString(s.bytes);
      if (s.pauseMs) serial::WaitMs(s.pauseMs);
    }
  }
}

// Telenet's terminal prompt ends in "="; until it comes, "D" and a carriage
// return ask again every few seconds. A key (Esc included, which the wait
// reads itself) ends the asking; the key is thrown away.
void AwaitTerminalPrompt() {
  for (;;) {
    const int16_t result = serial::WaitForText("=", 5, false);
    if (result == 1 || result == 0 || pc::KeyPressed()) break;
    serial::SendChar('D');
    serial::WaitMs(2000);
    serial::SendChar('\r');
    if (pc::KeyPressed()) break;
  }
  if (pc::KeyPressed()) serial::GetKey();
}

}  // namespace

void DialTelenet() {
  const std::string number = ChooseAccessNumber();
  screen::TextWriteLn();
  screen::TextWriteLn("Dialing your local Telenet number..." + number);
  screen::TextWriteLn();
  serial::SendString(config::Cfg.Predial + number + "\r");
  if (!AwaitConnection()) return;
  serial::WaitMs(1000);
  SendWakeUp();
  AwaitTerminalPrompt();
  serial::SendString(config::Cfg.TermType + "\r");
}

}  // namespace dialers
