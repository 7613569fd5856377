/*
 * Looks up dialled digits and network addresses in the scenario's tables and hands back what takes
 * the call. The two setup functions return a modem description whose dial function searches its
 * table anew for each call, while AnswerConnect checks the login and then resolves a city or a
 * host. For a number the session is built while dialling; for an address it is built only when
 * connect is run. These functions keep references to the line, and some to scenario entries, which
 * must outlive them.
 */
#include "netsim/exchange.h"

#include <algorithm>

#include "codec/upper_case.h"
#include "netsim/bridge.h"
#include "netsim/host.h"
#include "netsim/telenet.h"
#include "netsim/text.h"

namespace netsim {

namespace {

// Indexed by the numeric value of a Verdict, so the order must follow that enum.
constexpr std::string_view kVerdictWords[] = {"CONNECTED", "BUSY", "REJECTING", "NOT OPERATING"};

// The fastest speed that both the caller's port and the number have, else
// the number's slowest.
uint32_t ConnectSpeed(const std::vector<uint32_t>& speeds, uint32_t baud) {
  // A best of 0 means that no speed fits the port: with speeds 1200 and 2400, a port at 9600 gets
  // 2400 and one at 300 gets 1200.
  uint32_t best = 0, slowest = UINT32_MAX;
  for (uint32_t s : speeds) {
    if (s <= baud && s > best) best = s;
    if (s < slowest) slowest = s;
  }
  return best ? best : slowest;
}

bool TollFree(const std::string& digits) {
  return digits.rfind("800", 0) == 0 || digits.rfind("1800", 0) == 0;
}

bool AccountOk(const Scenario& s, const Login& login) {
  for (const Account& a : s.accounts)
    if (SameText(Trim(a.id), Trim(login.id)) && a.password == login.password) return true;
  return false;
}

// A verdict in Telenet's words.
NetworkAnswer Answer(Line& line, std::string address, Verdict v, uint32_t delayMs) {
  NetworkAnswer a;
  // The text is put together first because the next line moves the address away.
  a.text = address + " " + std::string(kVerdictWords[size_t(v)]);
  a.address = std::move(address);
  a.delayMs = delayMs ? delayMs : line.world().scenario().timing.verdict;
  return a;
}

NetworkAnswer Unreachable(Line& line, std::string address) {
  NetworkAnswer a;
  a.text = address + " NOT REACHABLE";
  a.address = std::move(address);
  a.delayMs = line.world().scenario().timing.verdict;
  return a;
}

// "CODE/12" or "CODE/24": a city's outdial modem through PC Pursuit.
NetworkAnswer CityAnswer(Line& line, const std::string& rest) {
  const size_t slash = rest.find('/');
  // Without a slash, find gives npos and the whole text is the code, with speed 0; "CAPAL/24"
  // gives CAPAL and 24.
  const std::string code = rest.substr(0, slash);
  const std::string speedText = slash == std::string::npos ? "" : rest.substr(slash + 1);
  const uint32_t speed = speedText == "12" ? 12 : speedText == "24" ? 24 : 0;
  for (const City& city : line.world().scenario().cities) {
    if (!SameText(city.code, code)) continue;
    // A speed the city lacks ends as not reachable, before NextAttempt is called.
    if (std::find(city.speeds.begin(), city.speeds.end(), speed) == city.speeds.end()) break;
    const Verdict v = PickFor(city.states, line.world().NextAttempt(&city));
    NetworkAnswer a = Answer(line, code, v, city.verdict);
    if (v == Verdict::Free)
      a.connect = [&line, &city, speed] { return std::make_unique<Modem>(line, OutdialSetup(line, city, speed)); };
    return a;
  }
  return Unreachable(line, code);
}

NetworkAnswer DirectAnswer(Line& line, const std::string& address) {
  for (const Direct& host : line.world().scenario().hosts) {
    if (!SameText(host.address, address)) continue;
    const Verdict v = PickFor(host.states, line.world().NextAttempt(&host));
    NetworkAnswer a = Answer(line, address, v, host.verdict);
    if (v == Verdict::Free)
      a.connect = [&line, &host] { return std::make_unique<HostSession>(line, host.host, nullptr); };
    return a;
  }
  return Unreachable(line, address);
}

}  // namespace

Modem::Setup LocalModemSetup(Line& line) {
  Modem::Setup s;
  s.kind = line.world().scenario().modem;
  s.onlineWord = "ON LINE";
  s.drivesCarrier = true;
  s.dial = [&line](const std::string& digits) {
    // A number that matches no entry keeps the default outcome, Voice, and has no party.
    Modem::Dialled d;
    for (const Access& a : line.world().scenario().access) {
      if (Digits(a.number) != digits) continue;
      d.outcome = PickFor(a.calls.outcomes, line.world().NextAttempt(&a));
      d.rings = a.calls.rings;
      d.speed = ConnectSpeed(a.speeds, line.settings().baud);
      if (d.outcome == Outcome::Answer) d.party = std::make_unique<Telenet>(line, TollFree(digits));
      break;
    }
    return d;
  };
  return s;
}

Modem::Setup OutdialSetup(Line& line, const City& city, uint32_t speed) {
  Modem::Setup s;
  s.kind = city.outdial;
  s.onlineWord = "ONLINE";
  s.start = city.outdialStart;
  s.dial = [&line, &city, speed](const std::string& digits) {
    Modem::Dialled d;
    d.speed = speed == 24 ? 2400 : 1200;
    for (const Bbs& b : city.bbs) {
      if (Digits(b.number) != digits) continue;
      d.rings = b.calls.rings;
      // Tested before NextAttempt, so a call to an occupied BBS does not advance its attempts.
      if (line.world().Occupied(&b)) {  // serving another caller
        d.outcome = Outcome::Busy;
        break;
      }
      d.outcome = PickFor(b.calls.outcomes, line.world().NextAttempt(&b));
      if (d.outcome != Outcome::Answer) break;
      // Either session occupies the BBS in its constructor, so the seat is taken while the call
      // still rings and is freed when the party is destroyed.
      if (b.bridge.empty()) d.party = std::make_unique<HostSession>(line, b.host, &b);
      else d.party = std::make_unique<BridgeSession>(line, b);
      break;
    }
    return d;
  };
  return s;
}

NetworkAnswer AnswerConnect(Line& line, const std::string& address, const Login* login) {
  const std::string upper = codec::UpperCased(address);
  const bool pursuit = upper.rfind("D/", 0) == 0;
  // A PC Pursuit call needs an account; a host on the network needs one
  // only when an id is given.
  if ((pursuit && !login) || (login && !AccountOk(line.world().scenario(), *login))) {
    NetworkAnswer a;
    // In "D/CAPAL/12" the second slash is at 7, and 7 - 2 = 5 characters give CAPAL; with no
    // second slash the count is huge and substr stops at the end.
    a.address = pursuit ? upper.substr(2, upper.find('/', 2) - 2) : upper;
    a.text = "BAD PASSWORD";
    a.delayMs = line.world().scenario().timing.verdict;
    return a;
  }
  return pursuit ? CityAnswer(line, upper.substr(2)) : DirectAnswer(line, upper);
}

}  // namespace netsim
