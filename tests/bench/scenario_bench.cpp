// Reading a scenario file as its cities grow: each city with one BBS, every
// code and number checked against all the others. The fitted complexity
// should come out as N (linear).
#include <benchmark/benchmark.h>

#include <string>

#include "netsim/scenario.h"

namespace {

std::string World(int cities) {
  std::string text = "[[telenet.access]]\nnumber = \"555-1212\"\n";
  for (int i = 0; i < cities; ++i)
    text += "[[city]]\ncode = \"C" + std::to_string(i) + "\"\n[[city.bbs]]\nnumber = \"555-" +
            std::to_string(i) + "\"\n";
  return text;
}

void BM_ParseScenario(benchmark::State& state) {
  const std::string text = World(int(state.range(0)));
  for (auto _ : state) {
    netsim::Scenario scenario;
    std::string error;
    if (!netsim::ParseScenario(text, "bench.toml", scenario, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(scenario);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseScenario)->RangeMultiplier(4)->Range(1000, 64000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
