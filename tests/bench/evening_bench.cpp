// A whole evening of dialing on the simulated PC against the simulated
// world: Telenet, the City Dialer to CAPAL, then the BBS Dialer through ten
// virtual minutes of busy BBSs and redials until one answers. Reports the
// virtual time covered and the CPU it took, on stderr (the line
// scripts/bench shows).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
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

double CpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BM_EveningOfDialing(benchmark::State& state) {
  double virtualSeconds = 0;
  const double cpu0 = CpuSeconds();
  for (auto _ : state) virtualSeconds = Evening();
  if (virtualSeconds < 0) {
    state.SkipWithError("the evening did not end with an answer");
    std::fprintf(stderr, "the evening did not end with an answer\n");
    return;
  }
  std::fprintf(stderr, "an evening of %.1f virtual minutes of dialing: %.0f ms CPU\n", virtualSeconds / 60,
               (CpuSeconds() - cpu0) * 1000 / double(state.iterations()));
}
BENCHMARK(BM_EveningOfDialing)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
