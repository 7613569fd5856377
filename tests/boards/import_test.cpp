// pcpsim --import: a list of boards written out as a world scenario, the
// city's BBS directories and its city-list entry; what netsim and the
// directory code read back from them, and the files it will not overwrite.
#include "boards/import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "boards/city.h"
#include "directory/dirlist.h"
#include "platform/linux/lines/scenario_file.h"
#include "platform/sim/sim.h"
#include "../netsim/dialogue.h"

namespace boards {
namespace {

namespace fs = std::filesystem;

// What one call of boards::Import left behind: its return value, where 0 is success and 1 a
// refusal, and the text it sent to each of its two streams.
struct Outcome {
  int status;
  std::string out, err;
};

// The city list of the demo folder: three cities sorted by code.
std::string DemoCityList() {
  std::vector<directory::DirEntry> cities;
  for (const char* code : {"CAPAL", "NYNYO", "TXDAL"}) {
    directory::DirEntry e = directory::NewDirEntry("8N1");
    e.Number = code;
    e.Name = std::string("City ") + code;
    cities.push_back(e);
  }
  // A directory file is one header record followed by entry records of the same size. The length
  // is passed explicitly because a record may hold zero bytes, which would end a plain C string
  // early.
  std::string bytes(reinterpret_cast<const char*>(directory::EncodeHeader(directory::MakeHeader(0)).data()),
                    directory::kRecordSize);
  for (const auto& e : cities) bytes.append(reinterpret_cast<const char*>(directory::EncodeEntry(e).data()), directory::kRecordSize);
  return bytes;
}

// n boards in a list, their names out of order: "Board 0151" to "Board 0000".
std::string PlainList(int n) {
  std::string list = "# today's boards\n";
  for (int i = n - 1; i >= 0; --i) {
    char line[64];
    std::snprintf(line, sizeof line, "b%04d.example.org:%d Board %04d\n", i, 2000 + i, i);
    list += line;
  }
  return list;
}

// Copies a circular list into a vector, starting at Head. The end test comes after the step
// because the walk starts on the very node it must stop at; a null Head gives an empty vector.
std::vector<directory::DirEntry> Ring(const directory::DirList& list) {
  std::vector<directory::DirEntry> out;
  if (const directory::DirNode* n = list.Head) {
    do {
      out.push_back(n->Entry);
      n = n->Next;
    } while (n != list.Head);
  }
  return out;
}

// Gtest builds a new fixture object for each TEST_F, so every test starts with its own pc_ and no
// files from another test.
class Import : public ::testing::Test {
 protected:
  Outcome Importing(ImportOptions o) {
    // An empty list name and the folder "." are redirected into the simulated PC's folder, so
    // Importing({}) works there; any other value is passed on as given, which the cases with bad
    // paths need.
    if (o.list.empty()) o.list = pc_.Path("boards.txt");
    if (o.folder == ".") o.folder = pc_.Dir();
    std::ostringstream out, err;
    // The qualifier is needed: inside this class the bare name Import means the fixture itself,
    // not the function.
    const int status = boards::Import(o, out, err);
    return {status, out.str(), err.str()};
  }
  // Names only, in a set, so the order in which the file system lists them does not matter. A
  // leftover or unexpected file makes a comparison fail.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(pc_.Dir())) names.insert(e.path().filename().string());
    return names;
  }
  // The directory as the browser loads it, which is the order of the file.
  std::vector<directory::DirEntry> Loaded(const std::string& name) {
    directory::DirList list;
    directory::LoadDirectory(name, list);
    const std::vector<directory::DirEntry> ring = Ring(list);
    // Count is kept apart from the links, so it is checked against the number of nodes actually
    // reached.
    EXPECT_EQ(size_t(list.Count), ring.size()) << name;
    const std::string file = pc_.ReadFile(name);
    // The same file decoded a second time straight from its bytes, starting after the header
    // record. Equality with the ring shows that loading neither dropped, altered nor moved an
    // entry.
    std::vector<directory::DirEntry> inFile;
    for (size_t at = directory::kRecordSize; at + directory::kRecordSize <= file.size(); at += directory::kRecordSize)
      inFile.push_back(directory::DecodeEntry(reinterpret_cast<const uint8_t*>(file.data() + at)));
    EXPECT_EQ(inFile, ring) << name;
    return ring;
  }
  sim::Pc pc_;
};

// 152 boards: directory 1 holds the first 150 by name, directory 2 the rest,
// each as the browser sorts it (it loads them in the order they are in the
// file); the numbers follow that order; the city list keeps its cities.
TEST_F(Import, WritesTheWorldTheDirectoriesAndTheCityListEntry) {
  pc_.WriteFile("boards.txt", PlainList(152));
  pc_.WriteFile("city.lis", DemoCityList());  // zolt206 finds it whatever its letter case
  const Outcome run = Importing({});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("152 telnet boards in the city TELNT \"Telnet Today\""), std::string::npos) << run.out;
  // The split is reported on the error stream although the status is 0: it is a notice, not a
  // failure.
  EXPECT_NE(run.err.find("boards.txt:3: a directory holds 150 boards; \"Board 0150\" and those after it by name go to TELNT-2.206"),
            std::string::npos) << run.err;
  // The existing city.lis is updated under its own spelling; a second CITY.LIS beside it would
  // fail here.
  EXPECT_EQ(Files(), (std::set<std::string>{"TELNT-1.206", "TELNT-2.206", "TELNT.toml", "boards.txt", "city.lis"}));

  std::vector<directory::DirEntry> boards = Loaded("TELNT-1.206");
  const std::vector<directory::DirEntry> second = Loaded("TELNT-2.206");
  ASSERT_EQ(boards.size(), 150u);
  ASSERT_EQ(second.size(), 2u);
  // Joined, the two directories give one run of 152, so index i gives both name and number across
  // the file boundary: i = 151 is "Board 0151" at 555-1151.
  boards.insert(boards.end(), second.begin(), second.end());
  for (size_t i = 0; i < boards.size(); ++i) {
    char name[16], number[16];
    std::snprintf(name, sizeof name, "Board %04zu", i);
    std::snprintf(number, sizeof number, "555-%04zu", 1000 + i);
    EXPECT_EQ(boards[i].Name, name);
    EXPECT_EQ(boards[i].Number, number);
    EXPECT_EQ(boards[i].LineFormat, "8N1");
  }
  std::vector<std::string> cities;
  for (const auto& e : Loaded("city.lis")) cities.push_back(e.Number + " " + e.Name);
  EXPECT_EQ(cities, (std::vector<std::string>{"CAPAL City CAPAL", "NYNYO City NYNYO", "TELNT Telnet Today",
                                              "TXDAL City TXDAL"}));

  netsim::Scenario world;
  std::string error;
  ASSERT_TRUE(netsim::LoadScenario(pc_.Path("TELNT.toml"), world, error)) << error;
  netsim::Scenario expected = netsim::DefaultScenario();
  ASSERT_EQ(world.cities.size(), expected.cities.size() + 1);
  // This must be a copy: pop_back on the next line destroys the element, and a reference to it
  // would dangle.
  const netsim::City telnet = world.cities.back();
  world.cities.pop_back();
  EXPECT_EQ(world, expected);  // the built-in world, and
  EXPECT_EQ(telnet.code, "TELNT");
  EXPECT_EQ(telnet.name, "Telnet Today");
  // An ASSERT, since the lines below index element 151.
  ASSERT_EQ(telnet.bbs.size(), 152u);
  EXPECT_EQ(telnet.bbs[151].number, "555-1151");
  EXPECT_EQ(telnet.bbs[151].host.name, "Board 0151");
  // PlainList gives board i port 2000 + i, hence 2151 here.
  EXPECT_EQ(telnet.bbs[151].bridge, "b0151.example.org:2151");
}

// Through the written world's Telenet, PC Pursuit and TELNT's outdial
// modem, a board's number reaches its own host.
TEST_F(Import, TheWrittenWorldBridgesEachNumberToItsBoard) {
  // The second section has neither a port nor a connection type; it still counts as a telnet
  // board, on port 23.
  pc_.WriteFile("boards.txt", "[Harbor Lights]\nAddress=harbor.example.org\nPort=2323\nConnectionType=Telnet\n"
                              "[Anchor]\nAddress=anchor.example.org\n");
  ASSERT_EQ(Importing({}).status, 0);
  netsim::Scenario scenario;
  std::string error;
  ASSERT_TRUE(netsim::LoadScenario(pc_.Path("TELNT.toml"), scenario, error)) << error;
  netsim::World world(scenario);
  std::vector<std::string> dialled;
  // The connector stands in for the network: it notes each host and port the world asks for and
  // opens nothing.
  world.SetConnector([&](const std::string& host, uint16_t port) -> std::unique_ptr<netsim::Stream> {
    dialled.push_back(host + ":" + std::to_string(port));
    return nullptr;  // nobody there: the call fails
  });
  netsim::testing::Clock clock;
  netsim::testing::Caller caller(world, clock);
  ASSERT_TRUE(netsim::testing::ReachCity(caller, "TELNT"));
  const std::vector<directory::DirEntry> boards = Loaded("TELNT-1.206");
  ASSERT_EQ(boards.size(), 2u);
  EXPECT_EQ(boards[0].Name, "Anchor");
  ASSERT_TRUE(netsim::testing::ModemCheck(caller, 'R').goOn);
  // Failed is the expected result, as the connector returns no stream; what matters is the address
  // it noted. Harbor Lights sorts second but is dialled first, so mixed-up numbers would show in
  // the order of dialled.
  EXPECT_EQ(netsim::testing::DialBbs(caller, boards[1].Number, 'R'), netsim::testing::BbsResult::Failed);
  EXPECT_EQ(netsim::testing::DialBbs(caller, boards[0].Number, 'R'), netsim::testing::BbsResult::Failed);
  EXPECT_EQ(dialled, (std::vector<std::string>{"harbor.example.org:2323", "anchor.example.org:23"}));
}

TEST_F(Import, ReplacesTheCitysFilesOnlyWhenForced) {
  pc_.WriteFile("boards.txt", "one.example.org One\n");
  ASSERT_EQ(Importing({}).status, 0);
  const std::string world = pc_.ReadFile("TELNT.toml"), directory = pc_.ReadFile("TELNT-1.206");
  pc_.WriteFile("boards.txt", "two.example.org Two\n");
  const Outcome again = Importing({});
  EXPECT_EQ(again.status, 1);
  // Both existing files are named in one message, so the check covers them all before the first
  // write.
  EXPECT_NE(again.err.find("TELNT.toml, " + pc_.Dir() + "/TELNT-1.206 are there already; nothing written (--force replaces them)"),
            std::string::npos) << again.err;
  EXPECT_EQ(pc_.ReadFile("TELNT.toml"), world);
  EXPECT_EQ(pc_.ReadFile("TELNT-1.206"), directory);

  ImportOptions forced;
  forced.force = true;
  forced.name = "Boards of Today";
  ASSERT_EQ(Importing(forced).status, 0);
  EXPECT_EQ(Loaded("TELNT-1.206")[0].Name, "Two");
  // No city list existed at the start; the first import made this one, and the forced run changed
  // its entry.
  const auto cities = Loaded("CITY.LIS");
  ASSERT_EQ(cities.size(), 1u);  // the entry renamed, not added twice
  EXPECT_EQ(cities[0].Name, "Boards of Today");
  EXPECT_EQ(Files(), (std::set<std::string>{"CITY.LIS", "TELNT-1.206", "TELNT.toml", "boards.txt"}));
}

// A request that cannot be carried out writes nothing and says why.
TEST_F(Import, ABadRequestWritesNothingAndSaysWhy) {
  // A valid list, so that a case which changes only the code, name or folder can fail for no other
  // reason.
  pc_.WriteFile("boards.txt", "one.example.org One\n");
  pc_.WriteFile("ssh.lst", "[Secure]\nAddress=s.example.org\nConnectionType=SSH\n");
  fs::create_directory(pc_.Path("folder.txt"));
  // Builds the default options with one change applied, so each case differs from a working
  // request in a single field.
  const auto with = [](auto change) {
    ImportOptions o;
    change(o);
    return o;
  };
  const struct {
    ImportOptions options;
    std::string message;
  } cases[] = {
      {with([](ImportOptions& o) { o.code = "CAPAL"; }), "CAPAL is a city of the built-in world already"},
      {with([](ImportOptions& o) { o.code = "TOOLONG"; }), "--city TOOLONG: a city code is 1 to 5 letters or digits"},
      {with([](ImportOptions& o) { o.code = "A/B"; }), "--city A/B: a city code is"},
      {with([](ImportOptions& o) { o.name = "*Net"; }), "--name *Net: a city's name is 1 to 30 characters"},
      {with([](ImportOptions& o) { o.name = std::string(31, 'x'); }), "a city's name is 1 to 30 characters"},
      {with([](ImportOptions& o) { o.name = ""; }), "a city's name is 1 to 30 characters"},
      {with([this](ImportOptions& o) { o.list = pc_.Path("missing.txt"); }), "missing.txt: No such file or directory"},
      {with([this](ImportOptions& o) { o.list = pc_.Path("folder.txt"); }), "folder.txt: not a regular file"},
      {with([this](ImportOptions& o) { o.list = pc_.Path("ssh.lst"); }), "ssh.lst: no telnet board in it; nothing written"},
      {with([this](ImportOptions& o) { o.folder = pc_.Path("nowhere"); }), "nowhere: no such folder"},
  };
  // Taken after the input files and the folder are made, and compared after every case, so a stray
  // file is blamed on the request that wrote it.
  const std::set<std::string> before = Files();
  for (const auto& c : cases) {
    const Outcome run = Importing(c.options);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Files(), before) << c.message;
  }
}

// Past 99 directories of 150 there is no room: the rest are left out, said
// once.
TEST(PlanCity, BoardsPastNinetyNineDirectoriesAreLeftOut) {
  std::vector<Board> boards;
  // That is 14852 boards, two more than fit. Counting from 100000 keeps all names six digits long,
  // so their text order equals their numeric order. The last field is the line number that
  // messages quote.
  for (size_t i = 0; i < 99 * kBoardsPerDirectory + 2; ++i)
    boards.push_back({"B" + std::to_string(100000 + i), "h" + std::to_string(i) + ".example.org", 23, int(i + 1)});
  std::vector<std::string> messages;
  const CityPlan plan = PlanCity(boards, "TELNT", "Telnet Today", "my.lst", messages);
  ASSERT_EQ(plan.directories.size(), 99u);
  EXPECT_EQ(plan.directories.back().size(), kBoardsPerDirectory);
  EXPECT_EQ(plan.city.bbs.size(), 99 * kBoardsPerDirectory);
  // Numbers run on past the last four digits: the last board kept has index 14849, and 555-1000
  // plus 14849 carries over to 556-5849.
  EXPECT_EQ(plan.city.bbs.back().number, "556-5849");
  // 98 notices for the directories after the first, plus one for the boards left out.
  ASSERT_EQ(messages.size(), 99u);  // where directories 2 to 99 start, and the end
  EXPECT_EQ(messages.back(), "my.lst:14851: more boards than 99 directories of 150 hold; \"B114850\" and those after it "
                             "by name are left out");
}

}  // namespace
}  // namespace boards
