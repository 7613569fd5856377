// Random network bytes into pcpsim's RFC 2217 server side (Telnet options,
// sub-negotiations, SET-* and SET-CONTROL commands) on a line of the world.
#include <cstdint>

#include "netsim/comport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netsim::World world(netsim::DefaultScenario());
  auto line = world.NewLine();
  netsim::ComPortSession session(*line);
  uint64_t now = 0;
  for (size_t i = 0; i < size; i += 16) {
    session.Receive(data + i, std::min<size_t>(16, size - i));
    now += 50'000;
    world.Advance(now);
    session.Pump();
    session.Output().clear();
  }
  return 0;
}
