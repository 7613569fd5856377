/*
 * Runs OldLiftMain and MidLiftMain inside a simulated PC and checks the files, console text and
 * exit status they leave. Each test builds a sim::Pc with the command-line arguments, puts source
 * files in its folder, runs one program, then reads the results back. Run gives std::nullopt when
 * the program ends normally, and otherwise its exit status or run-time error number. Sources come
 * from the fixtures: bare version-3 records for oldlift, a header followed by current-size records
 * for midlift.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/sim/sim.h"
#include "upgrade/upgrade.h"
#include "fixtures.h"
#include "../support/planted_link.h"

namespace upgrade {
namespace {

using directory::DirEntry;
using directory::kRecordSize;
using namespace upgrade_test;

// The list holds only the file names, without a program name in front; the other options keep
// their defaults.
sim::Options Args(std::vector<std::string> args) {
  sim::Options o;
  o.args = std::move(args);
  return o;
}

TEST(OldLift, ConvertsEveryRecordAndReplacesTheSource) {
  sim::Pc sim(Args({"OLD.206"}));
  sim.WriteFile("OLD.206", kThreeOld);
  EXPECT_EQ(sim.Run(OldLiftMain), std::nullopt);
  EXPECT_EQ(sim.Console(), "Converting...OLD.206\r\n");
  const std::string file = sim.ReadFile("OLD.206");
  // One new header plus the three converted entries; version-3 files have no header of their own.
  ASSERT_EQ(file.size(), 4 * kRecordSize);
  EXPECT_EQ(directory::DecodeHeader(reinterpret_cast<const uint8_t*>(file.data())).Version, 206);
  EXPECT_EQ(SortOrderOf(file), directory::kSortByNumber);
  const DirEntry first = EntryAt(file, 0);
  EXPECT_EQ(first.Number, "555-1212");
  EXPECT_EQ(first.Name, "First BBS");
  EXPECT_EQ(first.Tagged, 1);
  EXPECT_EQ(first.LastDate, "08-29");
  EXPECT_EQ(first.LastTime, "21:15");
  EXPECT_EQ(first.LineFormat, "7E1");
  // Seven data bits get even parity, anything else becomes eight bits without parity, and the stop
  // bits stay: 7N1 -> 7E1, 8E2 -> 8N2, 9N1 -> 8N1.
  const char* formats[] = {"7E1", "8N2", "8N1"};
  for (size_t i = 0; i < 3; ++i) {
    const DirEntry e = EntryAt(file, i);
    EXPECT_EQ(e.Script, "None");
    EXPECT_EQ(e.Trials, 0);
    EXPECT_EQ(e.LineFormat, formats[i]);
  }
  // Both texts are already five characters long, so they come through whole, unlike 08-29-88,
  // which loses its year.
  EXPECT_EQ(EntryAt(file, 1).LastDate, "Never");
  EXPECT_EQ(EntryAt(file, 1).LastTime, "None ");
  EXPECT_FALSE(sim.Exists("ZOLTTEMP.$$$"));
}

TEST(OldLift, TwoArgumentsLeaveTheSource) {
  sim::Pc sim(Args({"old.206", "NEW.206"}));
  sim.WriteFile("old.206", kThreeOld);
  // Shorter than one record, so the size check below shows that the old contents were replaced.
  sim.WriteFile("NEW.206", "an older destination");
  sim.Run(OldLiftMain);
  EXPECT_EQ(sim.ReadFile("old.206"), kThreeOld);
  EXPECT_EQ(sim.ReadFile("NEW.206").size(), 4 * kRecordSize);
}

// The names differ only in case and mean one file here. The last entry is checked because it would
// be lost if the destination were emptied before the source had been read to its end.
TEST(OldLift, TwoArgumentsNamingTheSameFile) {
  sim::Pc sim(Args({"SAME.206", "same.206"}));
  sim.WriteFile("SAME.206", kThreeOld);
  sim.Run(OldLiftMain);
  const std::string file = sim.ReadFile("SAME.206");
  ASSERT_EQ(file.size(), 4 * kRecordSize);
  EXPECT_EQ(EntryAt(file, 2).Number, "555-9999");
}

TEST(OldLift, AnEmptyVersion3FileGivesAHeaderOnly) {
  sim::Pc sim(Args({"E.206"}));
  sim.WriteFile("E.206", "");
  sim.Run(OldLiftMain);
  EXPECT_EQ(sim.ReadFile("E.206"), Header(directory::kSortByNumber));
}

// Without a source name, or with more than two names, the usage line is a
// failure: on the error output, exit status 1.
TEST(Upgraders, UsageLines) {
  const struct {
    void (*program)();
    const char* usage;
  } programs[] = {{OldLiftMain, "Usage:  OLDLIFT  sourcefile <destfile>\r\n"},
                  {MidLiftMain, "Usage:  MIDLIFT  sourcefile <destfile>\r\n"}};
  for (const auto& p : programs) {
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"A.206", "B.206", "C.206"}}) {
      sim::Pc sim(Args(args));
      EXPECT_EQ(sim.Run(p.program), 1);
      EXPECT_EQ(sim.Errors(), p.usage);
      EXPECT_EQ(sim.Console(), "");
    }
  }
}

// The source must be found before anything is created, so neither the temporary file nor the
// destination may exist afterwards.
TEST(Upgraders, AMissingSourceWritesNothing) {
  for (auto program : {OldLiftMain, MidLiftMain}) {
    sim::Pc sim(Args({"NOSUCH.206", "OUT.206"}));
    EXPECT_EQ(sim.Run(program), 1);
    EXPECT_EQ(sim.Errors(), "File cannot be accessed, did you type it in correctly?\r\n");
    EXPECT_EQ(sim.Console(), "");
    EXPECT_FALSE(sim.Exists("ZOLTTEMP.$$$"));
    EXPECT_FALSE(sim.Exists("OUT.206"));
  }
}

TEST(Upgraders, ATruncatedSourceIsLeftUntouched) {
  // Worked sizes: 2 * 138 + 50 bytes give oldlift two whole entries, which with the new header
  // make 3 records. Midlift's second source has a header, one entry and 20 stray bytes, hence 2.
  // In the third, the old header itself cannot be read, and midlift has written nothing by then,
  // hence 0.
  struct Case {
    void (*program)();
    std::string source;
    size_t convertedRecords;  // complete records in ZOLTTEMP.$$$, header included
  } cases[] = {
      {OldLiftMain, kThreeOld.substr(0, 2 * kVersion3RecordSize + 50), 3},
      {MidLiftMain, Header(1) + Rec(directory::NewDirEntry("8N1")) + std::string(20, 'x'), 2},
      {MidLiftMain, std::string(100, 'h'), 0},  // not even the old header
  };
  for (const Case& c : cases) {
    sim::Pc sim(Args({"CUT.206"}));
    sim.WriteFile("CUT.206", c.source);
    EXPECT_EQ(sim.Run(c.program), 100);
    EXPECT_EQ(sim.ReadFile("CUT.206"), c.source);
    EXPECT_NE(sim.Console().find("Runtime error 100 at "), std::string::npos);
    // The temporary file stays behind after a run-time error, holding what was converted so far;
    // the source is replaced only after a complete conversion.
    EXPECT_EQ(sim.ReadFile("ZOLTTEMP.$$$").size(), c.convertedRecords * kRecordSize);
  }
}

TEST(MidLift, WritesOrderZeroAndOnlyNormalisesLineFormats) {
  sim::Pc sim(Args({"MID.206", "OUT.206"}));
  DirEntry a = directory::NewDirEntry("7N2"), b = directory::NewDirEntry("9E1");
  a.Number = "ZZZ";
  a.Trials = 12;
  a.Script = "A.SCR";
  b.Number = "AAA";
  b.Tagged = 1;
  // A nonzero reserved byte, which must reach the output unchanged.
  b.Reserved[5] = 0x99;
  std::string source = Header(directory::kSortByName) + Rec(a) + Rec(b);
  // This byte lies outside the text's length, so decoding and re-encoding the record could lose
  // it; the comparison below demands that it survive.
  source[kRecordSize + directory::kNameAt + 20] = '\x77';  // a byte behind a text
  sim.WriteFile("MID.206", source);
  sim.Run(MidLiftMain);
  const std::string file = sim.ReadFile("OUT.206");
  ASSERT_EQ(file.size(), source.size());
  EXPECT_EQ(SortOrderOf(file), directory::kSortByNumber);
  // The header is left out because its sort order changes. Offsets now start at the first entry,
  // and the second lies one kRecordSize further. Within the format field, +0 is the length byte,
  // +1 the data bits and +2 the parity.
  std::string expected = source.substr(kRecordSize);
  expected[directory::kLineFormatAt + 2] = 'E';                            // 7N2 -> 7E2
  expected[kRecordSize + directory::kLineFormatAt + 1] = '8';              // 9E1 -> 8N1
  expected[kRecordSize + directory::kLineFormatAt + 2] = 'N';
  EXPECT_EQ(file.substr(kRecordSize), expected);
}

TEST(MidLift, RewritesAFileAlreadyInTheCurrentFormat) {
  sim::Pc sim(Args({"CUR.206"}));
  const std::string source = Header(directory::kSortByName) + Rec(directory::NewDirEntry("8N1"));
  sim.WriteFile("CUR.206", source);
  sim.Run(MidLiftMain);
  const std::string file = sim.ReadFile("CUR.206");
  EXPECT_EQ(SortOrderOf(file), directory::kSortByNumber);
  // 8N1 needs no change, so the entry must come back byte for byte; only the header's order
  // differs.
  EXPECT_EQ(file.substr(kRecordSize), source.substr(kRecordSize));
}

TEST(OldLift, MisreadsAFileInTheCurrentFormat) {
  sim::Pc sim(Args({"CUR.206"}));
  // Two 151-byte records are 302 bytes: two 138-byte records and a part.
  const std::string source = Header(directory::kSortByName) + Rec(directory::NewDirEntry("8N1"));
  sim.WriteFile("CUR.206", source);
  // After two reads of 138 bytes, 26 of the 302 remain, so the third read fails and the source is
  // not replaced.
  EXPECT_EQ(sim.Run(OldLiftMain), 100);
  EXPECT_EQ(sim.ReadFile("CUR.206"), source);
}

TEST(Upgraders, NeverWriteThroughALinkAtTheTemporaryName) {
  for (auto program : {OldLiftMain, MidLiftMain}) {
    sim::Pc sim(Args({"OLD.206"}));
    sim.WriteFile("OLD.206", program == OldLiftMain ? kThreeOld : Header(1) + Rec(directory::NewDirEntry("8N1")));
    // Set so that the last mode check can tell that the replacement takes over the source's
    // permissions.
    ASSERT_EQ(chmod(sim.Path("OLD.206").c_str(), 0640), 0);
    // The link is in place before the run, so the program has to get past an existing ZOLTTEMP.$$$
    // without writing to the link's target.
    ASSERT_TRUE(test_support::PlantLink(sim, "ZOLTTEMP.$$$"));
    EXPECT_EQ(sim.Run(program), std::nullopt);
    EXPECT_TRUE(test_support::LinkTargetUntouched(sim));
    EXPECT_TRUE(test_support::IsRegularFile(sim, "OLD.206"));
    EXPECT_EQ(SortOrderOf(sim.ReadFile("OLD.206")), directory::kSortByNumber);
    EXPECT_EQ(test_support::ModeOf(sim, "OLD.206") & 0777, 0640u);
    EXPECT_FALSE(sim.Exists("ZOLTTEMP.$$$"));
  }
}

TEST(Upgraders, TheTemporaryFileLiesBesideTheFileItReplaces) {
  // The argument uses the DOS separator, while the checks below name the same file with a forward
  // slash.
  sim::Pc sim(Args({"OLD.206", "SUB\\NEW.206"}));
  ASSERT_EQ(mkdir(sim.Path("SUB").c_str(), 0755), 0);
  sim.WriteFile("OLD.206", kThreeOld);
  sim.Run(OldLiftMain);
  EXPECT_EQ(sim.ReadFile("SUB/NEW.206").size(), 4 * kRecordSize);
  EXPECT_FALSE(sim.Exists("SUB/ZOLTTEMP.$$$"));
  EXPECT_FALSE(sim.Exists("ZOLTTEMP.$$$"));
}

}  // namespace
}  // namespace upgrade
