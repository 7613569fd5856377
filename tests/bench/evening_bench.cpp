// A whole evening of dialing on the simulated PC against the simulated
// world: Telenet, the City Dialer to CAPAL, then the BBS Dialer through ten
// virtual minutes of busy BBSs and redials until one answers. Reports the
// virtual time covered; the CPU time is what the benchmark measures.
#include <benchmark/benchmark.h>

#include <memory>

#include "config/user_config.h"
#include "dialers/bbs_dialer.h"
#include "dialers/city_dialer.h"
#include "directory/dirlist.h"
#include "netsim/scenario.h"
#include "netsim/world.h"
#include "platform/sim/netsim_line.h"
#include "platform/sim/sim.h"
#include "serial/driver.h"
#include "serial/reply.h"
#include "../dialers/reach_telenet.h"
#include "../support/boot.h"

namespace {

// Busy calls before "Second Chance BBS" answers: about ten virtual minutes
// of dialing with its two busy neighbours.
constexpr int kBusyCalls = 480;

netsim::Scenario BusyEvening() {
  netsim::Scenario s = netsim::DefaultScenario();
  for (netsim::Bbs& b : s.cities[0].bbs) {  // CAPAL
    if (b.number != "555-0111") continue;
    b.calls.outcomes.assign(kBusyCalls, netsim::Outcome::Busy);
    b.calls.outcomes.push_back(netsim::Outcome::Answer);
  }
  return s;
}

void Add(directory::DirList& list, const char* number, const char* name) {
  directory::DirEntry e = directory::NewDirEntry("8N1");
  e.Number = number;
  e.Name = name;
  e.Tagged = 1;
  directory::InsertSorted(list, directory::SortKeyOf(e, directory::kSortByNumber), e);
  ++list.Count;
}

// One evening; returns the virtual seconds it took.
double Evening() {
  sim::Pc pc;
  pc.SetLineFactory(sim::NetsimLineFactory(std::make_shared<netsim::World>(BusyEvening())));
  test_support::StartSerialLine();
  config::Cfg.SoundOn = false;
  pc.WriteFile("generic.scr", "generic");
  const uint64_t start = pc.Micros();
  if (!serial::OpenConfiguredPort() || !dialers::testing::ReachTelenetPrompt()) return -1;
  directory::DirList cities;
  Add(cities, "CAPAL", "Palo Alto");
  if (dialers::CityDialer(cities, 0).empty()) return -1;
  directory::DirList boards;
  Add(boards, "555-0100", "Always Busy BBS");
  Add(boards, "555-0111", "Second Chance BBS");
  const bool answered = dialers::BbsDialer("CAPAL-1.206", boards) == "foobar";
  serial::ClosePort(false);
  return answered ? double(pc.Micros() - start) / 1e6 : -1;
}

void BM_EveningOfDialing(benchmark::State& state) {
  double virtualSeconds = 0;
  for (auto _ : state) virtualSeconds = Evening();
  if (virtualSeconds < 0) state.SkipWithError("the evening did not end with an answer");
  state.counters["virtual_s"] = virtualSeconds;
}
BENCHMARK(BM_EveningOfDialing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
