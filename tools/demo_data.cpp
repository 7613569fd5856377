// Writes the demo folder's files (see demo_files.h) into FOLDER.
//
//   zolt_demo_data FOLDER [SCENARIO]
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "demo_files.h"
#include "platform/linux/lines/scenario_file.h"

namespace {

// ZOLT206.CFG holds the password: owner only, as the programs make it.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  const bool ok = out && ::chmod(path.c_str(), path.ends_with("ZOLT206.CFG") ? 0600 : 0644) == 0;
  if (!ok) std::fprintf(stderr, "zolt_demo_data: cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("Usage: zolt_demo_data FOLDER [SCENARIO]\n", stderr);
    return 2;
  }
  netsim::Scenario world = netsim::DefaultScenario();
  std::string error;
  if (argc == 3 && !netsim::LoadScenario(argv[2], world, error)) {
    std::fprintf(stderr, "zolt_demo_data: %s\n", error.c_str());
    return 1;
  }
  for (const auto& [name, bytes] : demo::DemoFiles(world))
    if (!WriteFile(std::string(argv[1]) + "/" + name, bytes)) return 1;
  return 0;
}
