// The two ends of the directory code: no file handles, no memory.
#include <gtest/gtest.h>

#include "directory/dirlist.h"
#include "platform/sim/sim.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace directory {
namespace {

void* NoMemory(size_t) { return nullptr; }

class DirEnd : public ::testing::Test {
 protected:
  // Each test calls this itself, because one of them needs its own options before the PC is built.
  void Start(sim::Options options = {}) {
    sim_ = std::make_unique<sim::Pc>(options);
    screen::InitVideo();
    screen::InitWindows(0x07, true);
  }
  // The allocator setting outlives a test, so it is reset here to keep NoMemory out of the tests
  // that follow.
  void TearDown() override { SetNodeAllocator(nullptr); }
  std::unique_ptr<sim::Pc> sim_;
};

TEST_F(DirEnd, TooFewFileHandlesEndTheProgramWithoutTouchingTheFile) {
  Start();
  sim_->SetMaxOpenFiles(0);
  DirList list;
  // Run catches the end of the simulated program and hands back its exit code, which lets the test
  // go on and look at the console.
  EXPECT_EQ(sim_->Run([&] { LoadDirectory("CITY.LIS", list); }), 0);
  EXPECT_EQ(sim_->Console(),
            "Cannot open dialer file, not enough file handles allocated!\r\n"
            "Check your config.sys, and make the  SET FILES=xx  larger.\r\n");
  EXPECT_FALSE(sim_->Exists("CITY.LIS"));  // not taken for a missing file
}

TEST_F(DirEnd, NoMemoryForANodeShowsTheMessageAndEnds) {
  Start();
  SetNodeAllocator(NoMemory);
  DirList list;
  EXPECT_EQ(sim_->Run([&] { InsertSorted(list, "A", NewDirEntry("8N1")); }), 0);
  EXPECT_EQ(list.Head, nullptr);
  // Alarm 1 rises from 700 Hz; the box stays for 6 seconds (109 ticks).
  ASSERT_FALSE(sim_->Tones().empty());
  EXPECT_EQ(sim_->Tones().front().hz, 700);
  // 109 ticks at about 18.2 per second are 5.99 seconds; the bound sits slightly below that.
  EXPECT_GE(sim_->Micros(), 5'900'000u);
}

TEST_F(DirEnd, TheNoMemoryMessageIsOnTheScreen) {
  sim::Options options;
  options.stallLimitMicros = 3'000'000;  // stop inside the 6-second message
  Start(options);
  SetNodeAllocator(NoMemory);
  DirList list;
  // Without Run around it, Stalled reaches the test while the message box is still on the screen.
  EXPECT_THROW(InsertSorted(list, "A", NewDirEntry("8N1")), sim::Stalled);
  EXPECT_NE(sim_->Screen().find("Could not allocate the necessary RAM for the dialer"), std::string::npos);
}

TEST_F(DirEnd, LoadingEndsTheSameWayWhenMemoryRunsOut) {
  Start();
  // Two records make a header and one entry, the least that forces the load to allocate a node.
  sim_->WriteFile("X.206", std::string(2 * kRecordSize, '\0'));
  SetNodeAllocator(NoMemory);
  DirList list;
  EXPECT_EQ(sim_->Run([&] { LoadDirectory("X.206", list); }), 0);
  EXPECT_EQ(sim_->ReadFile("X.206").size(), 2 * kRecordSize);
}

}  // namespace
}  // namespace directory
