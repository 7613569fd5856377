// "sim:" and "sim:FILE": the simulated world in this process, its bridged
// BBSs reached over TCP.
#include <map>

#include "platform/linux/lines/internal.h"
#include "platform/linux/lines/bridge_stream.h"
#include "platform/linux/lines/scenario_file.h"
#include "platform/sim/netsim_line.h"

namespace pc {

// The ports of one program that name the same scenario share one world.
std::unique_ptr<LineDevice> OpenSimWorldLine(const std::string& scenarioFile, std::string& error) {
  static std::map<std::string, std::weak_ptr<netsim::World>> worlds;
  std::shared_ptr<netsim::World> world = worlds[scenarioFile].lock();
  if (!world) {
    netsim::Scenario scenario = netsim::DefaultScenario();
    if (!scenarioFile.empty() && !netsim::LoadScenario(scenarioFile, scenario, error)) return nullptr;
    world = std::make_shared<netsim::World>(std::move(scenario));
    world->SetConnector(netsim::ConnectTcp);
    worlds[scenarioFile] = world;
  }
  return std::make_unique<NetsimLine>(world);
}

}  // namespace pc
