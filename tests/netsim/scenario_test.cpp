// Scenario files: the shipped default world matches the built-in one, every
// key is read, and a bad file is told with its file, line and fault.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "netsim/scenario.h"
#include "platform/linux/lines/scenario_file.h"

namespace netsim {
namespace {

// Lets the nesting cases state a depth as a number: "[" + Repeat("a.", 64) + "b]" is a header of
// 65 key parts, one more than the 64 levels allowed. A count of zero or less gives an empty
// string.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Without the environment variable the paths are relative to the working directory, so the tests
// must then be started from the top of the source tree. The null check has to come first, because
// a std::string must not be built from a null pointer.
std::string SourceDir() {
  const char* dir = std::getenv("ZOLT206_SOURCE_DIR");
  return dir ? dir : ".";
}

TEST(Scenario, TheDefaultWorldFileHoldsTheBuiltInWorld) {
  Scenario fromFile;
  std::string error;
  ASSERT_TRUE(LoadScenario(SourceDir() + "/data/worlds/default.toml", fromFile, error)) << error;
  const Scenario builtIn = DefaultScenario();
  // The parts are compared one by one before the whole, so that a difference is reported at the
  // part, or the index of the city, where it lies.
  EXPECT_EQ(fromFile.timing, builtIn.timing);
  EXPECT_EQ(fromFile.access, builtIn.access);
  EXPECT_EQ(fromFile.accounts, builtIn.accounts);
  // This must stop the test on a mismatch, since the loop below indexes both lists by the built-in
  // one's length.
  ASSERT_EQ(fromFile.cities.size(), builtIn.cities.size());
  for (size_t i = 0; i < builtIn.cities.size(); ++i) EXPECT_EQ(fromFile.cities[i], builtIn.cities[i]) << i;
  EXPECT_EQ(fromFile.hosts, builtIn.hosts);
  EXPECT_EQ(fromFile, builtIn);
}

// A world that sets every key to something other than its default.
constexpr const char* kEveryKey = R"(
seed = 99
modem = "racal"
[timing]
reply = 1
dial = 2
ring = 3
connect = 4
no_answer = 5
wake = 6
command = 7
verdict = 8
banner = 9
escape_pause = 10
pace = false
[telenet]
banner = "NET"
parity_percent = 100
[[telenet.access]]
number = "(800) 555-0100"
speeds = [300]
rings = 0
outcomes = ["busy", "answer"]
[[account]]
id = "A"
password = "B"
[[city]]
code = "XXYYZ"
name = "Somewhere"
speeds = [24]
states = ["rejecting", "free"]
verdict = 11
outdial = "hayes"
outdial_start = "answer"
  [[city.bbs]]
  number = "1"
  rings = 5
  outcomes = ["no-answer", "answer-tone", "prompt", "failed", "no-dial-tone", "voice"]
  name = "Board"
  banner = "╔═╗ \u001b[1m"
  welcome = "Hi"
  ask_name = false
  ask_password = false
  password = "pw"
  bridge = "bbs.example.org:23"
[[host]]
address = "12345"
states = ["not-operating"]
verdict = 12
name = "H"
)";

TEST(Scenario, ReadsEveryKey) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario(kEveryKey, "all.toml", s, error)) << error;
  EXPECT_EQ(s.seed, 99u);
  EXPECT_EQ(s.modem, ModemKind::Racal);
  // Filled by position, so the order here has to follow the members of Timing. The numbers all
  // differ, so two keys read into each other's place would show.
  const Timing t{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, false};
  EXPECT_EQ(s.timing, t);
  EXPECT_EQ(s.telenetBanner, "NET");
  EXPECT_EQ(s.parityPercent, 100u);
  ASSERT_EQ(s.access.size(), 1u);
  EXPECT_EQ(s.access[0], (Access{"(800) 555-0100", {300}, {0, {Outcome::Busy, Outcome::Answer}}}));
  EXPECT_EQ(s.accounts, (std::vector<Account>{{"A", "B"}}));
  ASSERT_EQ(s.cities.size(), 1u);
  const City& c = s.cities[0];
  // A city's speed is written 24, as in the connect command "C D/CAPAL/24", while an access
  // number's speed is written in full, such as 300.
  EXPECT_EQ(c.speeds, std::vector<uint32_t>{24});
  EXPECT_EQ(c.states, (std::vector<Verdict>{Verdict::Rejecting, Verdict::Free}));
  EXPECT_EQ(c.verdict, 11u);
  EXPECT_EQ(c.outdial, ModemKind::Hayes);
  EXPECT_EQ(c.outdialStart, OutdialStart::Answer);
  ASSERT_EQ(c.bbs.size(), 1u);
  const Bbs& b = c.bbs[0];
  EXPECT_EQ(b.calls.rings, 5u);
  // Only the number of outcomes is checked here, not their order or values.
  EXPECT_EQ(b.calls.outcomes.size(), 6u);
  EXPECT_EQ(b.host.banner, "\xC9\xCD\xBB \x1b[1m");  // code page 437
  // Also filled by position: the password comes before the welcome text, unlike the order of the
  // keys in the file.
  EXPECT_EQ(b.host, (Host{"Board", "\xC9\xCD\xBB \x1b[1m", false, false, "pw", "Hi"}));
  EXPECT_EQ(b.bridge, "bbs.example.org:23");
  ASSERT_EQ(s.hosts.size(), 1u);
  EXPECT_EQ(s.hosts[0].states, std::vector<Verdict>{Verdict::NotOperating});
  EXPECT_EQ(s.hosts[0].verdict, 12u);
}

// A written world reads back as it was: the built-in one, one with every
// key set, and texts with quotes, backslashes, control characters and CP437
// art in them.
TEST(Scenario, AWrittenWorldReadsBackAsItWas) {
  Scenario everyKey;
  std::string error;
  ASSERT_TRUE(ParseScenario(kEveryKey, "all.toml", everyKey, error)) << error;
  Scenario texts = DefaultScenario();
  // TOML does not allow 01 or 7F to stand raw in a quoted string, so the writer has to escape
  // them. DB B0 happens to be a valid UTF-8 pair too: written out unconverted, it would be read as
  // one different character instead of two CP437 ones.
  texts.telenetBanner = "a \"quoted\" \\ back\tslash\x01\x7F\r\n\xDB\xB0 \x1b[0m";
  // The explicit length keeps the text from ending at its inner NUL. It counts 18 characters and
  // the literal's terminator, so the text ends in a NUL as well.
  texts.cities[0].bbs[0].host.welcome = std::string("NUL\0 in the middle", 19);
  texts.hosts[1].host.name = "\xC9\xCD\xBB";
  for (const Scenario& world : {DefaultScenario(), everyKey, texts}) {
    const std::string text = ScenarioText(world, "a heading\nof two lines");
    Scenario back;
    ASSERT_TRUE(ParseScenario(text, "written.toml", back, error)) << error << "\n" << text;
    EXPECT_EQ(back, world) << text;
  }
  // With a start position of 0, rfind can match only at the very beginning, so 0 means "starts
  // with". Every line of the heading needs its own "# ", or its second line would be read as TOML.
  EXPECT_EQ(ScenarioText(DefaultScenario(), "one\ntwo").rfind("# one\n# two\n\nseed = 1\n", 0), 0u);
}

TEST(Scenario, ABadFileIsToldWithItsLineAndWhatIsWrong) {
  const std::string access = "[[telenet.access]]\nnumber = \"555-1212\"\n";
  // Each pair is a text and the start of its expected message. In the last nesting case no part
  // passes 64 alone: the header has 31 levels, the dotted key 21, and the eight inline tables with
  // two-part keys add at least 16, which makes 68 or more.
  const std::pair<std::string, std::string> cases[] = {
      {"seed = \n", "bad.toml:1: "},
      {access + "[timing]\nring = -5\n", "bad.toml:4: ring must be a whole number from 0 to 600000"},
      {access + "[timing]\nrnig = 5\n", "bad.toml:4: unknown key \"rnig\" in [timing]"},
      {"[telenet]\nparity_percent = 10\n", "bad.toml:1: the world has no [[telenet.access]] number"},
      {access + "speeds = [1200, 9600]\n", "bad.toml:3: speeds must be a list of 300, 1200, 2400"},
      {"[[telenet.access]]\nrings = 1\n", "bad.toml:1: missing key \"number\""},
      {"[[telenet.access]]\nnumber = \"call me\"\n", "bad.toml:2: number must hold digits"},
      {access + "[[city]]\ncode = \"CAPAL\"\nstates = [\"open\"]\n",
       "bad.toml:5: states entries must be one of \"free\", \"busy\", \"rejecting\", \"not-operating\""},
      {access + "[[city]]\ncode = \"CA/PAL\"\n", "bad.toml:4: code must be one word without \",\" or \"/\""},
      {access + "[[city]]\ncode = \"A\"\n[[city]]\ncode = \"a\"\n", "bad.toml:6: code \"a\" appears twice"},
      {access + "[[city]]\ncode = \"A\"\n[[city.bbs]]\nnumber = \"1\"\nbridge = \"host\"\n",
       "bad.toml:7: bridge must be HOST:PORT with a port from 1 to 65535"},
      {access + "[[city]]\ncode = \"A\"\n[[city.bbs]]\nnumber = \"1\"\noutcomes = []\n",
       "bad.toml:7: outcomes must be a list of at least one name"},
      {access + "[[host]]\naddress = \"1\"\nbanner = \"\xE2\x82\xAC\"\n",
       "bad.toml:5: banner holds a character that code page 437 does not have"},
      {"city = 5\n" + access, "bad.toml:1: \"city\" must be written as [[city]] tables"},
      {"modem = \"fast\"\n" + access, "bad.toml:1: modem must be one of \"hayes\", \"racal\""},
      {access + "[[account]]\nid = \"x\"\n", "bad.toml:3: missing key \"password\""},
      // Integers only: a float is refused, whatever its size.
      {access + "[timing]\nreply = 1e308\n", "bad.toml:4: reply must be a whole number from 0 to 600000"},
      {access + "[timing]\nring = -1e308\n", "bad.toml:4: ring must be a whole number from 0 to 600000"},
      {access + "[timing]\nring = 2.0\n", "bad.toml:4: ring must be a whole number from 0 to 600000"},
      {"[[telenet.access]]\nnumber = \"1\"\nspeeds = [1e308]\n", "bad.toml:3: speeds must be a list of 300, 1200, 2400"},
      {access + "[[city]]\ncode = \"A\"\nverdict = nan\n", "bad.toml:5: verdict must be a whole number from 0 to 600000"},
      // Nesting past 64 levels is refused before toml++ recurses into it:
      // dotted keys, table headers, arrays and inline tables, and all of them
      // added up.
      {access + "x" + Repeat(".a", 40000) + " = 1\n", "bad.toml:3: tables, keys and values nest deeper than 64 levels"},
      {access + "[" + Repeat("a.", 64) + "b]\n", "bad.toml:3: tables, keys and values nest deeper than 64 levels"},
      {access + "x = " + Repeat("[", 65) + "\n", "bad.toml:3: tables, keys and values nest deeper than 64 levels"},
      {access + "x = " + Repeat("{a = ", 65) + "\n", "bad.toml:3: tables, keys and values nest deeper than 64 levels"},
      {access + "[" + Repeat("a.", 30) + "b]\n\n" + Repeat("c.", 20) + "d = " + Repeat("{e.f = ", 8),
       "bad.toml:5: tables, keys and values nest deeper than 64 levels"},
  };
  for (const auto& [text, message] : cases) {
    // Starts from a filled scenario rather than an empty one, so that the last check can notice a
    // failed read that cleared or partly overwrote it.
    Scenario s = DefaultScenario();
    std::string error;
    EXPECT_FALSE(ParseScenario(text, "bad.toml", s, error)) << text;
    // Only the beginning is compared, so a case can leave the end of the wording open, as the
    // "seed = " one does after its line number. An error shorter than expected still fails.
    EXPECT_EQ(error.substr(0, message.size()), message) << text;
    EXPECT_EQ(s, DefaultScenario());  // a failed read leaves the scenario alone
  }
}

// Only keys and the places that hold values nest: dots and brackets in
// texts and comments do not, nor does a long but shallow list.
TEST(Scenario, DotsAndBracketsOutsideKeysAreNoNesting) {
  // 300 characters with 200 opening brackets, far past the limit of 64 if any of them were
  // counted.
  const std::string dots = Repeat(".[{", 100);
  // The run stands in comments and in basic, multi-line literal and multi-line basic strings. The
  // escaped quotes after it must not be taken for the end of their string, or the rest of the text
  // would be scanned in the wrong state.
  const std::string text = "# " + dots + "\n"
                           "[[telenet.access]] # " + dots + "\n"
                           "number = \"555" + dots + "\\\"1212\"\n"
                           "[telenet]\n"
                           "banner = '''\n" + dots + "\n'''\n"
                           "[[host]]\n"
                           "address = '1'\n"
                           "name = \"\"\"\"" + dots + "\\\"\"\"\"\n"
                           "[[city]]\n"
                           "\"code\" = 'A'\n"
                           "[[city.bbs]]\n"
                           "number = '5.5.5'\n"
                           "outcomes = [\n" + Repeat("  \"busy\", # .[{\n", 100) + "]\n";
  Scenario s;
  std::string error;
  EXPECT_TRUE(ParseScenario(text, "ok.toml", s, error)) << error;
  // TOML drops a line break right after the opening ''' but keeps the one before the closing
  // quotes.
  EXPECT_EQ(s.telenetBanner, dots + "\n");
  // Of the four quotes that open the name, three are the delimiter and the fourth is text; the
  // escaped one at the end is text too.
  EXPECT_EQ(s.hosts.at(0).host.name, "\"" + dots + "\"");
  EXPECT_EQ(s.cities.at(0).bbs.at(0).calls.outcomes.size(), 100u);
}

// Only a regular file of a world's size is read: a pipe's open does not
// wait for a writer, a device that never ends is not read for ever.
TEST(Scenario, AFileThatCannotBeReadIsNamed) {
  const std::string folder = ::testing::TempDir() + "zolt-scenario-files";
  // A test stopped by a failed ASSERT never reaches the removal at its end, and mkfifo fails when
  // the pipe is still there from an earlier run.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  ASSERT_EQ(::mkfifo((folder + "/pipe.toml").c_str(), 0600), 0);
  // The path is a link, so the expected answer "is a device" depends on judging what it points to,
  // not the link itself.
  std::filesystem::create_symlink("/dev/zero", folder + "/zero.toml");
  // The file has to exist before resize_file can extend it. The new size is 4194305 bytes, a
  // single byte over 4 MiB, so it tests the limit itself.
  std::ofstream(folder + "/big.toml").close();
  std::filesystem::resize_file(folder + "/big.toml", (4 << 20) + 1);
  const struct {
    std::string path, error;
  } cases[] = {
      {"/nonexistent/world.toml", "/nonexistent/world.toml: cannot be read (No such file or directory)"},
      {SourceDir() + "/data/worlds", SourceDir() + "/data/worlds: is a folder, not a scenario file"},
      {folder + "/pipe.toml", folder + "/pipe.toml: is a named pipe, not a scenario file"},
      {folder + "/zero.toml", folder + "/zero.toml: is a device, not a scenario file"},
      {folder + "/big.toml", folder + "/big.toml: larger than 4 MiB, not a scenario file"},
  };
  for (const auto& c : cases) {
    Scenario s;
    std::string error;
    EXPECT_FALSE(LoadScenario(c.path, s, error));
    // Here the whole message must match, including the system's own words for a missing file.
    EXPECT_EQ(error, c.error);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace netsim
