// The built oldlift and midlift programs on fixture files in a fresh folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace upgrade_test;
using directory::kRecordSize;

// The exit code stays -1 when the pipe cannot be opened, and is also -1 when the shell does not
// exit normally.
struct Outcome {
  int exitCode = -1;
  std::string output;
};

// Gives each test its own temporary folder and removes it afterwards, so leftovers of one run
// cannot affect the next and a test may check the folder for stray files.
class LiftPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unset or empty variable falls back to the folder compiled into the test.
    const char* bin = std::getenv("ZOLT206_BIN_DIR");
    bin_ = bin && *bin ? bin : ZOLT_LIFT_BIN_DIR;
    // mkdtemp overwrites the X's in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/zolt-lift-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before a program is started.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream f(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  // Runs the program in the folder with standard output captured.
  Outcome Run(const std::string& program, const std::string& args) {
    // The cd makes relative names resolve inside the test folder, and 2>&1 puts error messages
    // into the same output.
    const std::string command = "cd '" + dir_.string() + "' && '" + (bin_ / program).string() + "' " + args + " 2>&1";
    Outcome o;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return o;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) o.output.append(buffer, n);
    // pclose returns a wait status, which has to be decoded before it can be compared with an exit
    // code.
    const int status = ::pclose(pipe);
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
  }

  fs::path bin_, dir_;
};

TEST_F(LiftPrograms, OldLiftReplacesAVersion3File) {
  Write("PCP-1.206", kThreeOld);
  const Outcome o = Run("oldlift", "PCP-1.206");
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.output, "Converting...PCP-1.206\n");
  const std::string file = Read("PCP-1.206");
  // Three entries plus the header that version-3 files do not have.
  ASSERT_EQ(file.size(), 4 * kRecordSize);
  EXPECT_EQ(SortOrderOf(file), directory::kSortByNumber);
  EXPECT_EQ(EntryAt(file, 0).LineFormat, "7E1");
  EXPECT_EQ(EntryAt(file, 0).LastDate, "08-29");
  EXPECT_EQ(EntryAt(file, 2).LineFormat, "8N1");
  EXPECT_FALSE(fs::exists(dir_ / "ZOLTTEMP.$$$"));
}

TEST_F(LiftPrograms, MidLiftWritesTheDestinationAndKeepsTheSource) {
  const std::string source = Header(directory::kSortByName) + Rec(directory::NewDirEntry("7N1"));
  Write("OLD.206", source);
  const Outcome o = Run("midlift", "OLD.206 NEW.206");
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.output, "Converting...OLD.206\n");
  EXPECT_EQ(Read("OLD.206"), source);
  const std::string file = Read("NEW.206");
  ASSERT_EQ(file.size(), 2 * kRecordSize);
  // The source was marked as sorted by name; the conversion resets the order.
  EXPECT_EQ(SortOrderOf(file), directory::kSortByNumber);
  EXPECT_EQ(EntryAt(file, 0).LineFormat, "7E1");
}

TEST_F(LiftPrograms, ATruncatedSourceEndsWithRunTimeError100) {
  // The 40 bytes after the header are too few for one entry, so the read fails partway through the
  // file.
  const std::string source = Header(directory::kSortByName) + std::string(40, 'x');
  Write("CUT.206", source);
  const Outcome o = Run("midlift", "CUT.206");
  EXPECT_EQ(o.exitCode, 100);
  EXPECT_NE(o.output.find("Converting...CUT.206\n"), std::string::npos);
  EXPECT_NE(o.output.find("Runtime error 100 at "), std::string::npos);
  EXPECT_EQ(Read("CUT.206"), source);
}

// Both cases exit with 0, so only the message tells them from a successful run.
TEST_F(LiftPrograms, UsageAndAMissingSource) {
  Outcome o = Run("oldlift", "");
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.output, "Usage:  OLDLIFT  sourcefile <destfile>\n");
  o = Run("midlift", "NOSUCH.206");
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.output, "File cannot be accessed, did you type it in correctly?\n");
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
