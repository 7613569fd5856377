// Writes the demo folder's files from the simulated world, so that they
// always match it: ZOLT206.CFG and ZOLT206.CLR at their defaults, the city
// list with the world's cities, a BBS directory for each city that has
// boards, and the direct-connect list with the world's hosts.
//
//   zolt_demo_data FOLDER [SCENARIO]
//
// CAPAL's Always Busy BBS and Quiet Harbor BBS come tagged, so that one Enter
// in its BBS Dialer dials the busy board and then Quiet Harbor.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "config/color_config.h"
#include "config/user_config.h"
#include "directory/dirfile.h"
#include "netsim/scenario.h"

namespace {

struct Board {
  std::string number, name, script;
  bool tagged;
};

// The boards tagged in the demo, and the one with a script of its own.
const std::set<std::string> kTagged = {"CAPAL 555-0100", "CAPAL 555-0142", "TXDAL 555-0142"};
const std::string kScripted = "CAPAL 555-0142";
constexpr const char* kOwnScript = "QUIET.ASP";

bool WriteFile(const std::string& path, const void* data, size_t size, mode_t mode = 0644) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), std::streamsize(size));
  out.close();
  if (!out) std::fprintf(stderr, "zolt_demo_data: cannot write %s\n", path.c_str());
  return bool(out) && ::chmod(path.c_str(), mode) == 0;
}

// A directory file: the header, then the entries in the order given.
bool WriteDirectory(const std::string& path, const std::vector<Board>& boards) {
  std::string bytes;
  const auto add = [&bytes](const directory::Record& r) { bytes.append(r.begin(), r.end()); };
  add(directory::EncodeHeader(directory::MakeHeader(boards.empty() ? directory::kSortEmpty : directory::kSortByNumber)));
  for (const Board& b : boards) {
    directory::DirEntry e = directory::NewDirEntry("8N1");
    e.Number = b.number;
    e.Name = b.name;
    e.Tagged = b.tagged ? 1 : 0;
    if (!b.script.empty()) e.Script = b.script;
    add(directory::EncodeEntry(e));
  }
  return WriteFile(path, bytes.data(), bytes.size());
}

std::vector<Board> Sorted(std::vector<Board> boards) {
  std::sort(boards.begin(), boards.end(), [](const Board& a, const Board& b) { return a.number < b.number; });
  return boards;
}

bool WriteConfiguration(const std::string& folder) {
  config::SetUserDefaults();
  const auto cfg = config::EncodeUserConfig(config::Cfg);
  const auto clr = config::EncodeColorConfig(config::ColorConfig{});
  return WriteFile(folder + "/ZOLT206.CFG", cfg.data(), cfg.size(), 0600) &&
         WriteFile(folder + "/ZOLT206.CLR", clr.data(), clr.size());
}

bool WriteDirectories(const std::string& folder, const netsim::Scenario& world) {
  std::vector<Board> cities, hosts;
  bool ok = true;
  for (const netsim::City& city : world.cities) {
    cities.push_back({city.code, city.name, "", city.code == "CAPAL"});
    std::vector<Board> boards;
    for (const netsim::Bbs& bbs : city.bbs) {
      const std::string key = city.code + " " + bbs.number;
      boards.push_back({bbs.number, bbs.host.name, key == kScripted ? kOwnScript : "", kTagged.count(key) != 0});
    }
    if (!boards.empty()) ok = WriteDirectory(folder + "/" + city.code + "-1.206", Sorted(boards)) && ok;
  }
  for (const netsim::Direct& host : world.hosts) hosts.push_back({host.address, host.host.name, "", false});
  return WriteDirectory(folder + "/CITY.LIS", Sorted(cities)) &&
         WriteDirectory(folder + "/DC.LIS", Sorted(hosts)) && ok;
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
  return WriteConfiguration(argv[1]) && WriteDirectories(argv[1], world) ? 0 : 1;
}
