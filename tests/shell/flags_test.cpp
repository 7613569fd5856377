// The program-wide flags, their defaults and the command-line options.
#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "shell/flags.h"

namespace {

// Gathers the seven program-wide flags into one value, so that a single comparison also catches a
// flag that should have stayed off. The flags are globals and outlive a test, so SetFlagDefaults
// runs before ReadOptions, and again for each case of the table. The simulated PC is built first
// because its video mode decides the defaults.
struct Flags {
  bool d, i, m, a, n, c, e;
  bool operator==(const Flags&) const = default;
};

Flags Current() {
  using namespace shell;
  // The order must match the members of Flags, since the values are assigned by position.
  return {Returning, ForceConfig, Monochrome, AutoDial, NoSave, IgnoreCarrier, OutdialSetup};
}


TEST(Flags, DefaultsOnAColourDisplay) {
  sim::Options o;
  sim::Pc pc(o);
  // Values other than the defaults go in first, to prove that SetFlagDefaults really writes them.
  shell::Returning = shell::NoSave = true;
  shell::ResultText = "foobar";
  shell::SetFlagDefaults();
  EXPECT_EQ(Current(), (Flags{}));
  EXPECT_TRUE(shell::ResultText.empty());
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(shell::ColorTable[i], i) << i;
  EXPECT_EQ(shell::FieldAttr, 0x1F);
}

TEST(Flags, MonochromeFromTheBiosDecidesTheColours) {
  sim::Options o;
  o.videoMode = 7;
  sim::Pc pc(o);
  shell::SetFlagDefaults();
  EXPECT_TRUE(shell::Monochrome);
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(shell::ColorTable[i], 3) << i;
  EXPECT_EQ(shell::FieldAttr, 0x70);
}

TEST(Flags, OptionMSetsMonochromeButKeepsTheColourTable) {
  sim::Pc pc;
  shell::SetFlagDefaults();
  shell::ReadOptions({"-m"});
  EXPECT_TRUE(shell::Monochrome);
  EXPECT_EQ(shell::ColorTable[14], 14);
  EXPECT_EQ(shell::FieldAttr, 0x1F);
}

TEST(Flags, OptionsInAnyOrderAndCaseOthersIgnored) {
  const struct {
    std::vector<std::string> args;
    Flags want;
  } cases[] = {
      {{}, {}},
      {{"-D"}, {.d = true}},
      {{"-d", "-c"}, {.d = true, .c = true}},
      {{"-i"}, {.i = true}},
      {{"-A", "-n"}, {.a = true, .n = true}},
      {{"-e", "-E"}, {.e = true}},
      {{"-E", "-C", "-N", "-A", "-M", "-I", "-D"}, {true, true, true, true, true, true, true}},
      {{"D", "-X", "--d", "-DI", "/D", "-", ""}, {}},
  };
  sim::Pc pc;
  for (const auto& c : cases) {
    shell::SetFlagDefaults();
    // An option must be exactly a hyphen and one known letter: "-DI" sets neither d nor i.
    shell::ReadOptions(c.args);
    EXPECT_EQ(Current(), c.want) << ::testing::PrintToString(c.args);
  }
}

}  // namespace
