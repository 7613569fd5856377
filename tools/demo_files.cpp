/*
 * Builds the contents of the demo files in memory and returns them by name; writing them to disk
 * is left to the caller. Cities, their boards and the direct hosts are all reduced to Board values
 * first, so that one function can sort and encode all three kinds of list.
 */
#include "demo_files.h"

#include <algorithm>
#include <set>
#include <vector>

#include "config/color_config.h"
#include "config/user_config.h"
#include "directory/dirfile.h"

namespace demo {

namespace {

struct Board {
  std::string number, name, script;
  bool tagged;
};

// The boards tagged in the demo, and the one with a script of its own.
const std::set<std::string> kTagged = {"CAPAL 555-0100", "CAPAL 555-0142", "TXDAL 555-0142"};
// The city code is part of the key because a number alone is not unique: CAPAL and TXDAL both have
// a tagged 555-0142.
const std::string kScripted = "CAPAL 555-0142";
constexpr const char* kOwnScript = "QUIET.ASP";

template <typename Bytes>
std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A directory file sorted by number: the header, then the entries.
std::string Directory(std::vector<Board> boards) {
  // Numbers are compared as text, and the list is a copy, so the caller's order stays as it is.
  std::sort(boards.begin(), boards.end(), [](const Board& a, const Board& b) { return a.number < b.number; });
  // An empty list has its own order value in the header.
  const uint16_t order = boards.empty() ? directory::kSortEmpty : directory::kSortByNumber;
  std::string bytes = Text(directory::EncodeHeader(directory::MakeHeader(order)));
  for (const Board& b : boards) {
    directory::DirEntry e = directory::NewDirEntry("8N1");
    e.Number = b.number;
    e.Name = b.name;
    e.Tagged = b.tagged ? 1 : 0;
    // Without a script of its own, an entry keeps the one NewDirEntry gave it.
    if (!b.script.empty()) e.Script = b.script;
    bytes += Text(directory::EncodeEntry(e));
  }
  return bytes;
}

std::vector<Board> BoardsOf(const netsim::City& city) {
  std::vector<Board> boards;
  for (const netsim::Bbs& bbs : city.bbs) {
    const std::string key = city.code + " " + bbs.number;
    boards.push_back({bbs.number, bbs.host.name, key == kScripted ? kOwnScript : "", kTagged.count(key) != 0});
  }
  return boards;
}

}  // namespace

std::map<std::string, std::string> DemoFiles(const netsim::Scenario& world) {
  std::map<std::string, std::string> files;
  // Resets the shared config::Cfg, which is encoded on the next line, so the order matters.
  config::SetUserDefaults();
  files["ZOLT206.CFG"] = Text(config::EncodeUserConfig(config::Cfg));
  files["ZOLT206.CLR"] = Text(config::EncodeColorConfig(config::ColorConfig{}));
  std::vector<Board> cities, hosts;
  for (const netsim::City& city : world.cities) {
    cities.push_back({city.code, city.name, "", city.code == "CAPAL"});
    // A city without boards gets no directory file but is still listed in CITY.LIS.
    if (!city.bbs.empty()) files[city.code + "-1.206"] = Directory(BoardsOf(city));
  }
  for (const netsim::Direct& host : world.hosts) hosts.push_back({host.address, host.host.name, "", false});
  files["CITY.LIS"] = Directory(cities);
  files["DC.LIS"] = Directory(hosts);
  return files;
}

}  // namespace demo
