// Reading a scenario file as its cities grow: each city with one BBS, every
// code and number checked against all the others. The time per city, on
// stderr, stays alike at every size when reading grows linearly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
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
  const int cities = int(state.range(0));
  const std::string text = World(cities);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    netsim::Scenario scenario;
    std::string error;
    if (!netsim::ParseScenario(text, "bench.toml", scenario, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(scenario);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "a scenario of %5d cities: %.2f us per city (alike at every size when linear)\n", cities,
               seconds / double(state.iterations()) / cities * 1e6);
}
BENCHMARK(BM_ParseScenario)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
