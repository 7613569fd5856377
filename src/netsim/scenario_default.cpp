// The built-in world. data/worlds/default.toml holds the same world as a
// scenario file (a test keeps the two alike). It uses the configuration's
// defaults (access number 555-1212, id "your id", password "enter it here"),
// so a fresh installation connects with no editing.
#include "netsim/scenario.h"

namespace netsim {

namespace {

using enum Outcome;

// Builds a small world that shows the different ways a call can go, from plain data with no file
// read. Little helpers fill in what differs between entries and leave the rest to the member
// defaults in scenario.h, so changing a default there changes this world too. DefaultScenario puts
// the parts together and returns them by value.
Bbs MakeBbs(std::string number, std::string name, Calls calls) {
  Bbs b;
  b.number = std::move(number);
  b.host.name = std::move(name);
  b.calls = std::move(calls);
  return b;
}

// Speeds stay at 12 and 24 and the outdial modem stays Racal unless the caller changes them
// afterwards, as Dallas does.
City MakeCity(std::string code, std::string name, std::vector<Verdict> states) {
  City c;
  c.code = std::move(code);
  c.name = std::move(name);
  c.states = std::move(states);
  return c;
}

// Each entry shows another course of a call. Second Chance BBS is busy twice and answers from the
// third call on, as the last outcome repeats.
City PaloAlto() {
  City c = MakeCity("CAPAL", "Palo Alto", {Verdict::Free});
  c.bbs = {
      MakeBbs("555-0142", "Quiet Harbor BBS", {2, {Answer}}),
      MakeBbs("555-0100", "Always Busy BBS", {2, {Busy}}),
      MakeBbs("555-0111", "Second Chance BBS", {2, {Busy, Busy, Answer}}),
      MakeBbs("555-0123", "Voice Line", {1, {Voice}}),
      MakeBbs("555-0199", "Endless Ring", {2, {NoAnswer}}),
      MakeBbs("555-0155", "Screeching Modem", {2, {AnswerTone}}),
  };
  return c;
}

City Dallas() {
  City c = MakeCity("TXDAL", "Dallas", {Verdict::Free});
  c.outdial = ModemKind::Hayes;
  // The same number as a Palo Alto BBS is fine here, because numbers need to differ only within
  // one city.
  c.bbs = {MakeBbs("555-0142", "Lone Star BBS", {2, {Answer}})};
  return c;
}

Direct MakeDirect(std::string address, Host host) {
  Direct d;
  d.address = std::move(address);
  d.host = std::move(host);
  return d;
}

Direct DemoHost() {
  Host h;
  h.name = "Telenet Demonstration Host";
  h.banner = "\nTELENET DEMONSTRATION HOST 311 06\n";
  // askPassword keeps its default of true and password stays empty, so this host asks for a
  // password and takes any.
  h.askName = false;
  return MakeDirect("31106", h);
}

Direct PursuitService() {
  Host h;
  h.name = "PC Pursuit";
  h.banner = "\nPC PURSUIT INFORMATION SERVICE\n";
  h.askName = false;
  h.askPassword = false;
  // This list is typed by hand and not made from s.cities, so a city added to or renamed in
  // DefaultScenario must be changed here as well.
  h.welcome =
      "\nPC Pursuit reaches the outdial modems of these cities:\n"
      "  CAPAL  Palo Alto   1200/2400\n"
      "  NYNYO  New York    1200/2400\n"
      "  ILCHI  Chicago     1200/2400\n"
      "  MABOS  Boston      1200/2400\n"
      "  TXDAL  Dallas      1200/2400\n"
      "\nConnect with C D/CODE/12,ID or C D/CODE/24,ID at the network prompt.\n";
  return MakeDirect("PURSUIT", h);
}

}  // namespace

Scenario DefaultScenario() {
  Scenario s;
  Access access;
  access.number = "555-1212";
  s.access = {access};
  s.accounts = {{"your id", "enter it here"}};
  // New York lists two busy verdicts before a free one, Chicago and Boston never give a free one,
  // and Test City is free but has no BBS.
  s.cities = {
      PaloAlto(),
      MakeCity("NYNYO", "New York", {Verdict::Busy, Verdict::Busy, Verdict::Free}),
      MakeCity("ILCHI", "Chicago", {Verdict::Rejecting}),
      MakeCity("MABOS", "Boston", {Verdict::NotOperating}),
      Dallas(),
      MakeCity("ABCDE", "Test City", {Verdict::Free}),
  };
  s.hosts = {DemoHost(), PursuitService()};
  return s;
}

}  // namespace netsim
