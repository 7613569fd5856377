// Random text as a scenario file: it is read or refused with a message,
// never anything else.
#include <cstdint>
#include <string_view>

#include "netsim/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netsim::Scenario scenario;
  std::string error;
  const bool ok = netsim::ParseScenario(std::string_view(reinterpret_cast<const char*>(data), size),
                                        "fuzz.toml", scenario, error);
  if (!ok && error.rfind("fuzz.toml:", 0) != 0) __builtin_trap();
  if (ok && scenario.access.empty()) __builtin_trap();
  return 0;
}
