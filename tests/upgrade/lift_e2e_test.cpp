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

struct Outcome {
  int exitCode = -1;
  std::string output, errors;  // standard output and standard error
};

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

  // Runs the program in the folder, its standard output and error kept apart.
  Outcome Run(const std::string& program, const std::string& args) {
    const fs::path errors = dir_ / ".." / (dir_.filename().string() + ".stderr");
    const std::string command = "cd '" + dir_.string() + "' && '" + (bin_ / program).string() + "' " + args +
                                " 2>'" + errors.string() + "'";
    Outcome o;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return o;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) o.output.append(buffer, n);
    const int status = ::pclose(pipe);
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream f(errors, std::ios::binary);
    o.errors.assign(std::istreambuf_iterator<char>(f), {});
    fs::remove(errors);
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

// Success is 0 with the message on standard output; a failure the program
// finds itself is 1 with its message on standard error; a failure on the way
// is the run-time error's number, its line on standard output as the run-time
// error report writes it. A failure leaves the source as it was.
TEST_F(LiftPrograms, ExitStatuses) {
  const std::string version4 = Header(directory::kSortByName) + Rec(directory::NewDirEntry("7N1"));
  struct Case {
    const char* program;
    std::string args;
    int exitCode;
    std::string output, errors;  // "" for none, else their start
  } cases[] = {
      {"midlift", "OK.206", 0, "Converting...OK.206\n", ""},
      {"oldlift", "", 1, "", "Usage:  OLDLIFT  sourcefile <destfile>\n"},
      {"midlift", "", 1, "", "Usage:  MIDLIFT  sourcefile <destfile>\n"},
      {"midlift", "OK.206 A.206 B.206", 1, "", "Usage:  MIDLIFT  sourcefile <destfile>\n"},
      {"oldlift", "NOSUCH.206", 1, "", "File cannot be accessed, did you type it in correctly?\n"},
      {"midlift", "NOSUCH.206 OUT.206", 1, "", "File cannot be accessed, did you type it in correctly?\n"},
      {"oldlift", "FOLDER.206", 1, "", "File cannot be accessed, did you type it in correctly?\n"},
      {"midlift", "OK.206 NODIR/OUT.206", 3, "Runtime error 3 at ", ""},
      {"midlift", "CUT.206", 100, "Converting...CUT.206\nRuntime error 100 at ", ""},
  };
  fs::create_directory(dir_ / "FOLDER.206");  // no file to read
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    const std::string cut = Header(directory::kSortByName) + std::string(40, 'x');
    Write("OK.206", version4);
    Write("CUT.206", cut);
    const Outcome o = Run(c.program, c.args);
    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_EQ(o.output.substr(0, c.output.size()), c.output);
    if (c.output.empty()) EXPECT_EQ(o.output, "");
    EXPECT_EQ(o.errors.substr(0, c.errors.size()), c.errors);  // the platform may add why it refused a file
    if (c.errors.empty()) EXPECT_EQ(o.errors, "");
    EXPECT_EQ(Read("CUT.206"), cut);
    if (c.exitCode != 0) EXPECT_EQ(Read("OK.206"), version4);
    EXPECT_FALSE(fs::exists(dir_ / "OUT.206"));
  }
}

}  // namespace
