// One simulated world: the caller's modem, the Telenet access numbers, PC
// Pursuit's accounts and cities with their outdial modems and BBSs, and the
// hosts reached on Telenet directly. A scenario file (TOML) describes one; a
// default world is built in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace netsim {

// What one call to a number does; a number has a list of these, one per
// call, the last one repeating.
enum class Outcome : uint8_t {
  Answer,      // rings, then answers
  Busy,        // busy signal
  NoAnswer,    // rings without end
  Voice,       // a person answers
  Failed,      // rings, then no carrier
  NoDialTone,  // the modem finds no dial tone
  AnswerTone,  // answer tone, but the modems never get on line
  Prompt,      // a Racal-Vadic modem drops the command and shows its prompt
};

// PC Pursuit's or Telenet's verdict on one connect request.
enum class Verdict : uint8_t { Free, Busy, Rejecting, NotOperating };

// Hayes: the Hayes command set only. Racal: a dual modem, Hayes commands
// while idle and the Racal-Vadic "*" command mode after Ctrl-E and CR.
enum class ModemKind : uint8_t { Hayes, Racal };

// The state an outdial modem is found in when PC Pursuit connects a caller.
// Answer: still in answer mode from an earlier call (it reports ANSWER TONE
// until two empty lines clear it).
enum class OutdialStart : uint8_t { Idle, Answer };

// Delays in milliseconds.
struct Timing {
  uint32_t reply = 50;         // a modem's answer to a command
  uint32_t dial = 500;         // from the dial command to the first ring
  uint32_t ring = 1000;        // one ring
  uint32_t connect = 500;      // from the answer to the connect message
  uint32_t noAnswer = 30000;   // a Hayes modem gives up on a call
  uint32_t wake = 500;         // Telenet's banner after the wake-up
  uint32_t command = 100;      // Telenet's answer to a command at "@"
  uint32_t verdict = 1500;     // PC Pursuit's verdict after the password
  uint32_t banner = 500;       // a host's banner after the connection
  uint32_t escapePause = 500;  // quiet before an "@" that escapes to Telenet
  bool pace = true;            // bytes reach the caller at the line's speed
  bool operator==(const Timing&) const = default;
};

// How a number answers its calls.
struct Calls {
  uint32_t rings = 1;
  std::vector<Outcome> outcomes{Outcome::Answer};
  bool operator==(const Calls&) const = default;
};

// A Telenet access number for the caller's own modem.
struct Access {
  std::string number;
  std::vector<uint32_t> speeds{1200, 2400};
  Calls calls;
  bool operator==(const Access&) const = default;
};

// What answers a call: a BBS, or a host on Telenet. Texts are CP437 bytes;
// "\n" is sent as CR LF. Empty banner and welcome texts are made from the
// name.
struct Host {
  std::string name;
  std::string banner;
  bool askName = true;
  bool askPassword = true;
  std::string password;  // empty: any password is taken
  std::string welcome;
  bool operator==(const Host&) const = default;
};

struct Bbs {
  std::string number;
  Calls calls{2, {Outcome::Answer}};
  Host host;
  std::string bridge;  // "host:port": the call is carried to a TCP host
  bool operator==(const Bbs&) const = default;
};

struct City {
  std::string code;
  std::string name;
  std::vector<uint32_t> speeds{12, 24};
  std::vector<Verdict> states{Verdict::Free};
  uint32_t verdict = 0;  // ms; 0 means Timing::verdict
  ModemKind outdial = ModemKind::Racal;
  OutdialStart outdialStart = OutdialStart::Idle;
  std::vector<Bbs> bbs;
  bool operator==(const City&) const = default;
};

// An address reached on Telenet without PC Pursuit ("C 31106", "C PURSUIT").
struct Direct {
  std::string address;
  std::vector<Verdict> states{Verdict::Free};
  uint32_t verdict = 0;  // ms; 0 means Timing::verdict
  Host host;
  bool operator==(const Direct&) const = default;
};

struct Account {
  std::string id;
  std::string password;
  bool operator==(const Account&) const = default;
};

struct Scenario {
  uint64_t seed = 1;  // decides which network replies carry a parity bit
  Timing timing;
  ModemKind modem = ModemKind::Hayes;  // the caller's own modem
  std::string telenetBanner = "\nTELENET\n415 12A\n";
  uint32_t parityPercent = 25;  // share of network replies sent with even parity
  std::vector<Access> access;
  std::vector<Account> accounts;
  std::vector<City> cities;
  std::vector<Direct> hosts;
  bool operator==(const Scenario&) const = default;
};

// The built-in world (also data/worlds/default.toml).
Scenario DefaultScenario();

// Reads a scenario from its text; name stands for the file in errors. On
// failure returns false and sets error to "NAME:LINE: what is wrong". (The
// platform reads the file: netsim::LoadScenario of platform/linux/lines.)
bool ParseScenario(std::string_view text, const std::string& name, Scenario& scenario,
                   std::string& error);

// The text of a scenario file that holds scenario, ParseScenario's to read
// back as it is; comment (lines) heads it.
std::string ScenarioText(const Scenario& scenario, std::string_view comment = {});

// The names used in scenario files, for messages and tests.
std::string_view OutcomeName(Outcome outcome);
std::string_view VerdictName(Verdict verdict);

}  // namespace netsim
