// "ZOLT206.CFG" as bytes: the saved defaults against the record's offsets,
// its file mode, the replacement through the temporary file, and records
// read back from damaged bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "config/color_config.h"
#include "config/user_config.h"
#include "config_fixture.h"
#include "../support/planted_link.h"

namespace {

using config_test::ConfigTest;

// A length-prefixed text as it stands in the file.
std::string Text(const std::string& s) { return char(s.size()) + s; }

class CfgFile : public ConfigTest {
 protected:
  std::string SaveDefaults() {
    Esc();
    config::EditUserConfig();
    return sim_->ReadFile("ZOLT206.CFG");
  }
  unsigned Mode(const char* name) const {
    struct stat st;
    if (stat(sim_->Path(name).c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
  }
};

TEST_F(CfgFile, SavedDefaultsSitAtTheirOffsets) {
  const std::string file = SaveDefaults();
  ASSERT_EQ(file.size(), 241u);
  const struct {
    size_t offset;
    std::string bytes;
  } fields[] = {
      {0, Text("your id")},
      {21, Text("enter it here")},
      {42, std::string("\x01", 1)},              // Port
      {43, std::string("\x01", 1)},              // SoundOn
      {44, std::string("\x02\x00", 2)},          // AlarmNumber
      {46, std::string("\xB0\x04\x00\x00", 4)},  // Baud 1200
      {50, Text("RACAL")},
      {56, Text("8N2")},
      {60, Text("ATDT")},
      {86, Text("D1")},
      {89, Text("SET?")},
      {130, Text("555-1212")},
      {145, Text("555-1212")},
      {160, Text(".\\")},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.offset);
    EXPECT_EQ(file.substr(f.offset, f.bytes.size()), f.bytes);
  }
}

TEST_F(CfgFile, IsReadableByItsOwnerOnly) {
  sim().WriteFile("ZOLT206.CFG", std::string(241, '\0'));
  ASSERT_EQ(chmod(sim().Path("ZOLT206.CFG").c_str(), 0644), 0);
  SaveDefaults();
  EXPECT_EQ(Mode("ZOLT206.CFG"), 0600u);
  EXPECT_FALSE(sim().Exists("$345$543.1$1"));
}

// Both editors save through a temporary file made new: a link planted at its
// name carries nothing (the password) elsewhere. ZOLT206.CFG becomes
// owner-only, ZOLT206.CLR keeps the bits it had.
TEST_F(CfgFile, SavesNeverWriteThroughALinkAtTheTemporaryName) {
  const struct {
    const char* file;
    void (*edit)();
    unsigned mode;
  } cases[] = {
      {"ZOLT206.CFG", config::EditUserConfig, 0600},
      {"ZOLT206.CLR", config::EditColorConfig, 0640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Start();
    sim().WriteFile(c.file, "old");
    ASSERT_EQ(chmod(sim().Path(c.file).c_str(), 0640), 0);
    ASSERT_TRUE(test_support::PlantLink(sim(), "$345$543.1$1"));
    Esc();
    c.edit();
    EXPECT_TRUE(test_support::LinkTargetUntouched(sim()));
    EXPECT_TRUE(test_support::IsRegularFile(sim(), c.file));
    EXPECT_NE(sim().ReadFile(c.file), "old");
    EXPECT_EQ(Mode(c.file), c.mode);
    EXPECT_FALSE(sim().Exists("$345$543.1$1"));
  }
}

TEST_F(CfgFile, AFailedSaveLeavesTheOldFileAsItWas) {
  const std::string old(241, 'o');
  sim().WriteFile("ZOLT206.CFG", old);
  ASSERT_EQ(mkdir(sim().Path("$345$543.1$1").c_str(), 0755), 0);  // the temporary file cannot be made
  Esc();
  const auto code = sim().Run([] { config::EditUserConfig(); });
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  EXPECT_EQ(sim().ReadFile("ZOLT206.CFG"), old);
  EXPECT_NE(sim().Console().find("Runtime error "), std::string::npos);
}

TEST_F(CfgFile, DamagedLengthsAreHeldToTheirCapacity) {
  std::string bytes(241, 'A');
  bytes[0] = char(200);  // UserId claims 200 characters
  bytes[56] = 0;         // DataStopParity claims none, its bytes say "AAA"
  const config::UserConfig cfg = config::DecodeUserConfig(reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(cfg.UserId, std::string(20, 'A'));
  EXPECT_EQ(cfg.DataStopParity, "AAA");
  EXPECT_TRUE(cfg.SoundOn);
  const auto again = config::EncodeUserConfig(cfg);
  EXPECT_EQ(again[0], 20);
  EXPECT_EQ(again[56], 3);
}

TEST_F(CfgFile, EncodingRoundTrips) {
  config::UserConfig cfg = config::Cfg;
  cfg.Password = "p\xE9ss";
  cfg.AlarmNumber = -2;
  cfg.Baud = 38400;
  cfg.Port = 4;
  cfg.SoundOn = false;
  const auto bytes = config::EncodeUserConfig(cfg);
  EXPECT_EQ(config::EncodeUserConfig(config::DecodeUserConfig(bytes.data())), bytes);
  EXPECT_EQ(config::DecodeUserConfig(bytes.data()).Password, "p\xE9ss");
}

}  // namespace
