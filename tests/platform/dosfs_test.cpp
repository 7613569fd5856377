/*
 * Checks the DOS-style file calls against real files in the simulated PC's folder. Each test first
 * builds its own sim::Pc, which the pc:: calls then work on without being handed it. Files are set
 * up and inspected through sim or plain POSIX calls with their exact Linux spelling, while the
 * calls under test get DOS names in other cases, with drives or backslashes. Failures are told by
 * DOS result codes, 0 meaning success.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/sim/sim.h"

namespace {

std::string ReadAll(std::string_view path) {
  pc::Handle h;
  if (pc::FileOpen(path, pc::OpenMode::Read, h) != 0) return "<none>";
  std::string s(1000, '\0');
  size_t got = 0;
  pc::FileRead(h, s.data(), s.size(), got);
  pc::FileClose(h);
  s.resize(got);
  return s;
}

TEST(DosFiles, NamesAreFoundIgnoringCase) {
  sim::Pc sim;
  sim.WriteFile("LastCity.ice", "CAPAL");
  EXPECT_EQ(ReadAll("LASTCITY.ICE"), "CAPAL");
  EXPECT_EQ(ReadAll("c:lastcity.ice"), "CAPAL");
  EXPECT_TRUE(pc::FileExists("lastcity.ICE"));
}

TEST(DosFiles, CreatingReusesTheExistingSpelling) {
  sim::Pc sim;
  sim.WriteFile("City.Lis", "old");
  pc::Handle h;
  ASSERT_EQ(pc::FileCreate("CITY.LIS", h), 0);
  size_t n;
  pc::FileWrite(h, "new", 3, n);
  pc::FileClose(h);
  EXPECT_EQ(sim.ReadFile("City.Lis"), "new");
  // Exists goes by exact case, so a second file beside City.Lis would show up here.
  EXPECT_FALSE(sim.Exists("CITY.LIS"));
}

TEST(DosFiles, ResultCodes) {
  sim::Pc sim;
  pc::Handle h;
  EXPECT_EQ(pc::FileOpen("NOFILE.DAT", pc::OpenMode::Read, h), 2);
  // A missing folder on the way gives 3 (path not found), a missing last name 2 (file not found).
  EXPECT_EQ(pc::FileOpen("\\NODIR\\FILE.DAT", pc::OpenMode::Read, h), 3);
  EXPECT_EQ(pc::FileCreate("NODIR\\FILE.DAT", h), 3);
  EXPECT_EQ(pc::FileErase("NOFILE.DAT"), 2);
  EXPECT_EQ(pc::FileClose(77), 6);
  sim.SetMaxOpenFiles(1);
  sim.WriteFile("A", "1");
  ASSERT_EQ(pc::FileOpen("A", pc::OpenMode::Read, h), 0);
  pc::Handle h2;
  // h is still open and uses up the limit of one, so even a file that exists gives 4.
  EXPECT_EQ(pc::FileOpen("A", pc::OpenMode::Read, h2), 4);
}

// A pipe, a device or a folder in a file's place is refused, whatever the
// open: a read from it would never end or wait for ever. The pipe has a
// writer here, so that an open that does not check cannot hang the test.
TEST(DosFiles, OnlyRegularFilesAreOpened) {
  sim::Pc sim;
  ASSERT_EQ(::symlink("/dev/zero", sim.Path("ZERO.206").c_str()), 0);
  ASSERT_EQ(::mkfifo(sim.Path("PIPE.206").c_str(), 0600), 0);
  // Opening a FIFO with O_RDWR succeeds on Linux without a peer; O_WRONLY with O_NONBLOCK would
  // fail for want of a reader.
  const int writer = ::open(sim.Path("PIPE.206").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::mkdir(sim.Path("FOLDER.206").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("FOLDER.206", sim.Path("LINKDIR.206").c_str()), 0);
  const struct {
    const char* name;
    // The message repeats the name as the caller spelled it, hence "pipe.206" for PIPE.206.
    const char* told;
  } cases[] = {
      {"ZERO.206", "ZERO.206: a device, not a regular file; not used"},
      {"pipe.206", "pipe.206: a named pipe, not a regular file; not used"},
      {"FOLDER.206", "FOLDER.206: a folder, not a regular file; not used"},
      {"LinkDir.206", "LinkDir.206: a folder, not a regular file; not used"},
  };
  for (const auto& c : cases) {
    for (const pc::OpenMode mode : {pc::OpenMode::Read, pc::OpenMode::Write, pc::OpenMode::ReadWrite}) {
      // Starting from -1 shows that a refused open leaves the handle untouched.
      pc::Handle h = -1;
      EXPECT_EQ(pc::FileOpen(c.name, mode, h), 5) << c.name;
      EXPECT_EQ(h, -1);
    }
    pc::Handle h = -1;
    EXPECT_EQ(pc::FileCreate(c.name, h), 5) << c.name;
    ASSERT_FALSE(sim.RefusedFiles().empty());
    EXPECT_EQ(sim.RefusedFiles().back(), c.told);
  }
  EXPECT_EQ(ReadAll("PIPE.206"), "<none>");
  ::close(writer);
}

TEST(DosFiles, BackslashPathsAndDriveRoot) {
  sim::Pc sim;
  ASSERT_EQ(mkdir(sim.Path("Zolt").c_str(), 0755), 0);
  sim.WriteFile("Zolt/CAPAL-1.206", "x");
  EXPECT_TRUE(pc::DirectoryExists("C:\\ZOLT"));
  EXPECT_TRUE(pc::DirectoryExists("C:\\ZOLT\\"));
  EXPECT_EQ(ReadAll("C:\\zolt\\capal-1.206"), "x");
  EXPECT_EQ(ReadAll("zolt\\capal-1.206"), "x");
}

TEST(DosFiles, RenameReplacesInOneStep) {
  sim::Pc sim;
  sim.WriteFile("ZOLT206.CFG", "old");
  sim.WriteFile("$345$543.1$1", "new");
  EXPECT_EQ(pc::FileRename("$345$543.1$1", "zolt206.cfg"), 0);
  EXPECT_EQ(sim.ReadFile("ZOLT206.CFG"), "new");
  EXPECT_FALSE(sim.Exists("$345$543.1$1"));
}

TEST(DosFiles, PrivateFilesAreOwnerOnly) {
  sim::Pc sim;
  pc::Handle h;
  ASSERT_EQ(pc::FileCreate("ZOLT206.CFG", h, true), 0);
  pc::FileClose(h);
  struct stat st;
  ASSERT_EQ(stat(sim.Path("ZOLT206.CFG").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(DosFiles, SizeSeekAndShortRead) {
  sim::Pc sim;
  sim.WriteFile("D", "0123456789");
  pc::Handle h;
  ASSERT_EQ(pc::FileOpen("D", pc::OpenMode::ReadWrite, h), 0);
  uint32_t size = 0;
  pc::FileSize(h, size);
  EXPECT_EQ(size, 10u);
  pc::FileSeek(h, 8);
  char buf[5];
  size_t got = 0;
  // From offset 8 of 10 only 2 of the 5 bytes remain: a short read still returns 0, and only the
  // count tells.
  EXPECT_EQ(pc::FileRead(h, buf, 5, got), 0);
  EXPECT_EQ(got, 2u);
  pc::FileClose(h);
}

}  // namespace
