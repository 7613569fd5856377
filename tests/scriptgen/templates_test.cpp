// The five scripts against golden files written by hand, one per program for
// each way of dialling, with and without 800 access, and for the four wake
// sequences.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "scriptgen/templates.h"

namespace scriptgen {
namespace {

std::string Golden(const std::string& name) {
  const char* root = std::getenv("ZOLT206_SOURCE_DIR");
  std::ifstream f(std::string(root ? root : ".") + "/tests/scriptgen/golden/" + name, std::ios::binary);
  EXPECT_TRUE(f.good()) << name;
  return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Case {
  const char* name;
  ScriptValues values;
};

ScriptValues Values(const char* dsp, char speed, const char* predial, const char* local1200,
                    const char* local2400, const char* term, const char* connect, char link,
                    bool flag800, const char* area = "", const char* exchange = "") {
  ScriptValues v;
  v.DataStopParity = dsp;
  v.ParityWord = dsp[1] == 'E' ? "EVEN" : "NONE";
  v.Predial = predial;
  v.Local1200 = local1200;
  v.Local2400 = local2400;
  v.TermType = term;
  v.SpeedChoice = speed;
  v.ScriptSpeed = speed == '2' ? 2400 : 1200;
  v.ConnectMessage = connect;
  v.LinkAnswer = link;
  v.Flag800 = flag800;
  v.AreaCode = area;
  v.Exchange = exchange;
  return v;
}

// dial: dials itself, 8N2 at 1200, a blank-padded 1200 number.
// dial800: 7E1 at 2400 through an 800 number. link: 8N1 at 1200.
// link800: 8E1 at 2400, a term type with a blank, a lower-case connect
// message. dial7n1: 7N1 at 1200, an answer that is neither I nor L, a
// predial with a trailing blank.
const Case kCases[] = {
    {"dial", Values("8N2", '1', "ATDT", "  555-1212    ", "555-2400", "D1", "CONNECT", 'I', false)},
    {"dial800", Values("7E1", '2', "ATDT", "1-800-555-1200", "1-800-555-2400", "D1", "CONNECT 2400",
                       'i', true, "617", "555")},
    {"link", Values("8N1", '1', "ATDT", "555-1212", "555-1212", "D1", "CONNECT", 'L', false)},
    {"link800", Values("8E1", '2', "ATX4DT", "1800-555-1212", "1800-555-2424", "D ", "connect", 'l',
                       true, "212", "976")},
    {"dial7n1", Values("7N1", '1', "ATDT ", "555-0001", "", "D1", "CARRIER", 'x', false)},
};

struct Program {
  ScriptKind kind;
  const char* ext;
};

constexpr Program kPrograms[] = {
    {ScriptKind::Procomm, "ASP"}, {ScriptKind::Boyan, "BSC"}, {ScriptKind::GtPower, "SCR"},
    {ScriptKind::Qmodem, "QMS"},  {ScriptKind::Telix, "SLT"},
};

TEST(ScriptText, MatchesTheGoldenFiles) {
  for (const Program& p : kPrograms) {
    for (const Case& c : kCases) {
      const std::string name = std::string(p.ext) + "-" + c.name + ".txt";
      EXPECT_EQ(ScriptText(p.kind, c.values), Golden(name)) << name;
    }
  }
}

TEST(ScriptText, GtPowerIsTheSameForLinkAndWithout800Access) {
  for (const Case& c : kCases) {
    ScriptValues other = c.values;
    other.LinkAnswer = (other.LinkAnswer == 'L' || other.LinkAnswer == 'l') ? 'I' : 'L';
    other.Flag800 = !other.Flag800;
    other.AreaCode = "999";
    EXPECT_EQ(ScriptText(ScriptKind::GtPower, other), ScriptText(ScriptKind::GtPower, c.values)) << c.name;
  }
}

TEST(ScriptText, EveryLineEndsWithCrLf) {
  for (const Program& p : kPrograms) {
    const std::string text = ScriptText(p.kind, kCases[1].values);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') EXPECT_EQ(text[i - 1], '\r') << p.ext << " at " << i;
      if (text[i] == '\r') EXPECT_EQ(text[i + 1], '\n') << p.ext << " at " << i;
    }
  }
}

TEST(ScriptText, ValuesAreWrittenAsTheyStandWithoutSubstitutingAgain) {
  ScriptValues v = kCases[0].values;
  v.ConnectMessage = "«TermType» 2400";
  const std::string text = ScriptText(ScriptKind::Procomm, v);
  EXPECT_NE(text.find("  WAITFOR \"«TermType» 2400\"\r\n"), std::string::npos);
}

TEST(ScriptExtension, NamesTheFiveLanguages) {
  EXPECT_EQ(ScriptExtension(ScriptKind::Procomm), ".ASP");
  EXPECT_EQ(ScriptExtension(ScriptKind::Boyan), ".BSC");
  EXPECT_EQ(ScriptExtension(ScriptKind::GtPower), ".SCR");
  EXPECT_EQ(ScriptExtension(ScriptKind::Qmodem), ".QMS");
  EXPECT_EQ(ScriptExtension(ScriptKind::Telix), ".SLT");
}

}  // namespace
}  // namespace scriptgen
