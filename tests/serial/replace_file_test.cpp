/*
 * Checks that a file is replaced by writing a temporary one in the same folder and putting it in
 * the old one's place only once it is complete. ReplaceFile does this in one call; BeginReplace,
 * WriteReplace and FinishReplace do it in blocks, with AbandonReplace as the way out. Each case
 * builds its own simulated PC and then looks at the real files under it for contents, type and
 * permission bits. Failures come back as a result code or end the program, depending on the policy
 * in the options.
 */
#include "serial/replace_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/sim/sim.h"

namespace serial {
namespace {

// Uses lstat so that a link is reported as a link. With stat, a link left in the target's place
// would pass for the regular file it points to.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

// The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644.
mode_t UsualMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Files written while it lives cannot grow past limit bytes: a write beyond
// fails as on a full disk.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered, because the hard one is needed to raise it again. SIGXFSZ is
  // ignored first: its default action would kill the test process, whereas now the write itself
  // fails.
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small{limit, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
  }
  // The limit holds for the whole process, so the object should live only around the call under
  // test.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, SIG_DFL);
  }

 private:
  rlimit old_{};
};

TEST(ReplaceFile, PermissionBitsOfTheReplacedFile) {
  struct Case {
    std::optional<mode_t> oldMode;  // none: there is no old file
    bool privateFile;
    mode_t expected;
  } cases[] = {
      {0644, false, 0644},
      {0640, false, 0640},
      {0604, false, 0604},
      {std::nullopt, false, UsualMode()},
      {0644, true, 0600},
      {std::nullopt, true, 0600},
  };
  for (const Case& c : cases) {
    sim::Pc sim;
    if (c.oldMode) {
      sim.WriteFile("ZOLT206.CLR", "old");
      // Sets the bits explicitly, since those of a newly written file depend on the umask.
      ASSERT_EQ(chmod(sim.Path("ZOLT206.CLR").c_str(), *c.oldMode), 0);
    }
    ReplaceOptions options;
    options.PrivateFile = c.privateFile;
    EXPECT_EQ(ReplaceFile("ZOLT206.CLR", "new", options), 0);
    EXPECT_EQ(sim.ReadFile("ZOLT206.CLR"), "new");
    EXPECT_EQ(ModeOf(sim.Path("ZOLT206.CLR")) & 0777, c.expected) << std::oct << c.expected;
  }
}

// Whatever lies at the temporary name is removed, never written through: a
// link planted there cannot carry the new contents (a password) elsewhere.
TEST(ReplaceFile, NeverWritesThroughTheTemporaryName) {
  // With a link, writing through the name would change or create the victim; with a stale file,
  // merely overwriting it would leave the old tail behind the shorter new contents.
  enum class Planted { SymbolicLink, DanglingLink, HardLink, StaleFile };
  for (const Planted planted : {Planted::SymbolicLink, Planted::DanglingLink, Planted::HardLink, Planted::StaleFile}) {
    sim::Pc sim;
    ASSERT_EQ(mkdir(sim.Path("ELSEWHERE").c_str(), 0755), 0);
    const std::string outside = sim.Path("ELSEWHERE/victim");
    const std::string temp = sim.Path(std::string(kTempFileName));
    sim.WriteFile("ZOLT206.CFG", "old");
    // Without a victim the link points at nothing, and a write through it would create the file.
    // That is why this case checks for absence below.
    if (planted != Planted::DanglingLink) sim.WriteFile("ELSEWHERE/victim", "untouched");
    switch (planted) {
      case Planted::SymbolicLink:
      case Planted::DanglingLink: ASSERT_EQ(symlink(outside.c_str(), temp.c_str()), 0); break;
      case Planted::HardLink: ASSERT_EQ(link(outside.c_str(), temp.c_str()), 0); break;
      case Planted::StaleFile: sim.WriteFile(kTempFileName, "a stale temporary file, longer than new"); break;
    }
    ReplaceOptions options;
    options.PrivateFile = true;
    EXPECT_EQ(ReplaceFile("ZOLT206.CFG", "password", options), 0);
    // If the planted link itself had been moved to the target's name, this would find a link here.
    EXPECT_TRUE(S_ISREG(ModeOf(sim.Path("ZOLT206.CFG")))) << int(planted);
    EXPECT_EQ(sim.ReadFile("ZOLT206.CFG"), "password");
    EXPECT_FALSE(sim.Exists(kTempFileName));
    if (planted == Planted::DanglingLink) {
      EXPECT_FALSE(sim.Exists("ELSEWHERE/victim"));
    } else {
      EXPECT_EQ(sim.ReadFile("ELSEWHERE/victim"), "untouched") << int(planted);
    }
  }
}

TEST(ReplaceFile, AFailedWriteKeepsTheOldFileAndDropsTheTemporaryOne) {
  const std::string big(4096, 'n');
  {
    sim::Pc sim;
    sim.WriteFile("CITY.LIS", "old");
    ReplaceOptions options;
    options.Policy = FailurePolicy::ReturnResult;
    uint16_t result;
    {
      // The limit ends with this block, before the results are checked.
      FileSizeLimit limit(100);
      result = ReplaceFile("CITY.LIS", big, options);
    }
    EXPECT_EQ(result, 101);
    EXPECT_EQ(sim.ReadFile("CITY.LIS"), "old");
    EXPECT_FALSE(sim.Exists(kTempFileName));
  }
  {
    sim::Pc sim;
    sim.WriteFile("CITY.LIS", "old");
    // Under the default policy the failure ends the program, so the call goes through Run, which
    // hands back the exit code. It would be empty if ReplaceFile simply returned.
    std::optional<int> exit;
    {
      FileSizeLimit limit(100);
      exit = sim.Run([&] { ReplaceFile("CITY.LIS", big); });
    }
    EXPECT_EQ(exit, 101);
    EXPECT_NE(sim.Console().find("Runtime error 101 at "), std::string::npos);
    EXPECT_EQ(sim.ReadFile("CITY.LIS"), "old");
    EXPECT_FALSE(sim.Exists(kTempFileName));
  }
}

TEST(ReplaceFile, FailsWhereCreatingTheTargetWould) {
  // The results are DOS error codes: 3 for a path not found, 5 for access denied.
  struct Case {
    const char* target;
    const char* folderMade;  // a folder of this name exists
    uint16_t result;
  } cases[] = {
      {"SUB", "SUB", 5},                       // the target is a folder
      {"NODIR\\X.206", nullptr, 3},            // its folder does not exist
      {"X.206", "$345$543.1$1", 5},            // the temporary name is a folder
  };
  for (const Case& c : cases) {
    sim::Pc sim;
    if (c.folderMade) ASSERT_EQ(mkdir(sim.Path(c.folderMade).c_str(), 0755), 0);
    ReplaceOptions options;
    options.Policy = FailurePolicy::ReturnResult;
    EXPECT_EQ(ReplaceFile(c.target, "new", options), c.result) << c.target;
    // In the last case a folder still has this name, so the check must count files only.
    EXPECT_FALSE(pc::FileExists(kTempFileName)) << c.target;
    EXPECT_FALSE(sim.Exists("X.206"));
  }
}

// Written in blocks, the new file takes the old one's place only when
// finished; until then a reader finds the old file.
TEST(ReplaceFile, InBlocksBesideTheFileItReplaces) {
  sim::Pc sim;
  ASSERT_EQ(mkdir(sim.Path("PCP").c_str(), 0755), 0);
  sim.WriteFile("PCP/CAPAL-1.206", "old");
  Replacement file;
  // The path is given in DOS form and in lower case but has to find PCP/CAPAL-1.206. The third
  // option replaces the usual temporary name.
  ASSERT_EQ(BeginReplace("C:\\PCP\\capal-1.206", file, {FailurePolicy::ReturnResult, false, "ZOLTTEMP.$$$"}), 0);
  EXPECT_EQ(WriteReplace(file, "first ", 6), 0);
  EXPECT_EQ(WriteReplace(file, "second", 6), 0);
  EXPECT_EQ(sim.ReadFile("PCP/CAPAL-1.206"), "old");
  EXPECT_TRUE(sim.Exists("PCP/ZOLTTEMP.$$$"));
  EXPECT_EQ(FinishReplace(file), 0);
  EXPECT_EQ(sim.ReadFile("PCP/CAPAL-1.206"), "first second");
  EXPECT_FALSE(sim.Exists("PCP/ZOLTTEMP.$$$"));
  // The temporary file belongs in the target's folder, not in the current one.
  EXPECT_FALSE(sim.Exists("ZOLTTEMP.$$$"));
}

TEST(ReplaceFile, AbandonedReplacementLeavesTheOldFile) {
  sim::Pc sim;
  sim.WriteFile("X.ICE", "old");
  Replacement file;
  ASSERT_EQ(BeginReplace("X.ICE", file), 0);
  EXPECT_EQ(WriteReplace(file, "part", 4), 0);
  // Takes the place of FinishReplace: the part already written is thrown away along with the
  // temporary file.
  AbandonReplace(file);
  EXPECT_EQ(sim.ReadFile("X.ICE"), "old");
  EXPECT_FALSE(sim.Exists(kTempFileName));
}

// Only the part after the last separator is exchanged. Both slashes count, and so does a drive's
// colon: D:CITY.LIS keeps its D: and gains no backslash.
TEST(ReplaceFile, NameBesideKeepsDriveAndFolders) {
  struct Case {
    const char* path;
    const char* result;
  } cases[] = {
      {"CITY.LIS", "$345$543.1$1"},
      {".\\CITY.LIS", ".\\$345$543.1$1"},
      {"D:\\PCP\\CITY.LIS", "D:\\PCP\\$345$543.1$1"},
      {"D:CITY.LIS", "D:$345$543.1$1"},
      {"sub/dir/x.206", "sub/dir/$345$543.1$1"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameBeside(c.path, kTempFileName), c.result) << c.path;
}

}  // namespace
}  // namespace serial
