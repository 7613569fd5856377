// What numbers and addresses reach: the telephone exchange behind the
// caller's modem and the cities' outdial modems, and Telenet's directory of
// PC Pursuit cities and hosts.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "netsim/modem.h"
#include "netsim/world.h"

namespace netsim {

// The caller's own modem, dialling the Telenet access numbers.
Modem::Setup LocalModemSetup(Line& line);
// A city's outdial modem, on a PC Pursuit call at speed 12 or 24.
Modem::Setup OutdialSetup(Line& line, const City& city, uint32_t speed);

struct Login {
  std::string id, password;
};

// Telenet's answer to a connect request.
struct NetworkAnswer {
  std::string address;  // the called address as Telenet names it ("CAPAL", "31106")
  std::string text;     // "CAPAL CONNECTED", "BAD PASSWORD", ...
  uint32_t delayMs = 0;
  std::function<std::unique_ptr<Party>()> connect;  // set when the call connects
};

// "C address" (login null) or "C address,id" with its password.
NetworkAnswer AnswerConnect(Line& line, const std::string& address, const Login* login);

}  // namespace netsim
