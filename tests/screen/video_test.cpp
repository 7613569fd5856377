/*
 * Tests the video layer: what InitVideo finds out about the display, and the drawing, page and
 * cursor calls built on it. InitVideo reads the simulated BIOS state into the global Video record,
 * so a test that wants another display changes the options or pokes the BIOS data area first. The
 * drawing calls take 1-based rows and columns, store character and attribute pairs, and leave
 * Video.WritePos where a following write continues. Results are read back through sim::Pc, which
 * shows the displayed page, or from video memory directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/sim/sim.h"
#include "screen/attr.h"
#include "screen/bios_video.h"
#include "screen/video.h"
#include "screen_fixture.h"

namespace {

using namespace screen;
using screen_test::Cells;

TEST(InitVideo, FindsTheEmulatedVgaInColourMode) {
  sim::Pc sim;
  InitVideo();
  EXPECT_EQ(Video.VideoMode, 3);
  EXPECT_EQ(Video.Cols, 80);
  EXPECT_EQ(Video.Rows, 25);
  EXPECT_EQ(Video.Bytes, 4000);
  EXPECT_TRUE(Video.VgaPresent);
  EXPECT_EQ(Video.AdapterType, 8);
  EXPECT_EQ(Video.MaxPage, 7);
  EXPECT_FALSE(Video.SnowDetected);
  EXPECT_FALSE(Video.SnowCheck);
  EXPECT_EQ(Video.BaseSegment, 0xB800);
  EXPECT_EQ(Video.BufferSegment, 0xB800);
  EXPECT_EQ(Video.MachineId, 0xFC);
  EXPECT_EQ(Video.InitialCursorShape, 0x0607);
  EXPECT_EQ(Video.NormalCursorShape, 0x0607);
  EXPECT_EQ(Video.CpuType, 3);
}

TEST(InitVideo, MonochromeModeUsesSegmentB000) {
  sim::Options o;
  o.videoMode = 7;
  sim::Pc sim(o);
  InitVideo();
  EXPECT_EQ(Video.VideoMode, 7);
  EXPECT_EQ(Video.BaseSegment, 0xB000);
  EXPECT_EQ(Video.AdapterType, 7);  // VGA with a monochrome display
  EXPECT_EQ(Video.NormalCursorShape, 0x0B0C);
  WriteAt(1, 1, 0x70, "M");
  EXPECT_EQ(sim.Char(1, 1), 'M');
  EXPECT_EQ(sim.Attr(1, 1), 0x70);
}

// A found start line of 05 is kept, while 0E and 26, both greater than 06, give way to 0607. 26 is
// 06 with the hidden bit 20 set, so a program started with a hidden cursor still gets a visible
// one. InitialCursorShape keeps what was found.
TEST(InitVideo, StartsWithTheFoundCursorUnlessItIsAboveTheUnderline) {
  struct Case {
    uint16_t found, shown;
  };
  for (const Case c : {Case{0x0507, 0x0507}, Case{0x0E0F, 0x0607}, Case{0x2607, 0x0607}}) {
    sim::Pc sim;
    pc::PokeW(0x40, 0x60, c.found);
    InitVideo();
    EXPECT_EQ(Video.InitialCursorShape, c.found);
    EXPECT_EQ(GetCursorShape(), c.shown) << std::hex << c.found;
  }
}

TEST(InitVideo, VgaTakesTheBiosRowCount) {
  for (int rows : {25, 43, 50}) {
    sim::Pc sim;
    pc::PokeB(0x40, 0x84, uint8_t(rows - 1));
    InitVideo();
    EXPECT_EQ(Video.Rows, rows);
    EXPECT_EQ(Video.Bytes, rows * 160);
  }
}

// Each primitive, once with an attribute and once with -1 over a screen of
// 'x' in 0x4E: -1 must leave every attribute as it was.
struct AttrCase {
  const char* name;
  std::function<void(int attr)> draw;
  int row, col, count;  // the cells the primitive writes on one row
  char ch;              // the character it writes
};

TEST(Primitives, MinusOneKeepsTheAttributes) {
  const std::vector<AttrCase> cases = {
      {"WriteAt", [](int a) { WriteAt(3, 5, a, "HELLO"); }, 3, 5, 5, 0},
      {"WriteContinue", [](int a) { SetWritePos(4, 7); WriteContinue(a, "abc"); }, 4, 7, 3, 0},
      {"WriteCentred", [](int a) { WriteCentred(5, 1, 80, a, "0123456789"); }, 5, 36, 10, 0},
      {"FillBlock", [](int a) { FillBlock(6, 2, 1, 9, a, '#'); }, 6, 2, 9, '#'},
      {"FillAtWritePos", [](int a) { SetWritePos(7, 70); FillAtWritePos(1, 4, a, '*'); }, 7, 70, 4, '*'},
  };
  for (const AttrCase& c : cases) {
    for (int attr : {0x1F, -1}) {
      sim::Pc sim;
      InitVideo();
      FillBlock(1, 1, 25, 80, 0x4E, 'x');
      c.draw(attr);
      for (int i = 0; i < c.count; ++i) {
        SCOPED_TRACE(std::string(c.name) + " attr " + std::to_string(attr) + " cell " + std::to_string(i));
        EXPECT_NE(sim.Char(c.row, c.col + i), 'x');
        // The text cases have ch 0, as their characters differ from cell to cell; for them it is
        // enough that the x has gone.
        if (c.ch) EXPECT_EQ(sim.Char(c.row, c.col + i), c.ch);
        EXPECT_EQ(sim.Attr(c.row, c.col + i), attr < 0 ? 0x4E : 0x1F);
      }
      // The cells on either side must still hold x; a write that is one cell too long or begins
      // too early would show here.
      EXPECT_EQ(sim.Char(c.row, c.col + c.count), 'x') << c.name;
      EXPECT_EQ(sim.Char(c.row, c.col - 1), 'x') << c.name;
    }
  }
}

TEST(Primitives, SetAttrBlockChangesOnlyAttributes) {
  sim::Pc sim;
  InitVideo();
  FillBlock(1, 1, 25, 80, 0x07, 'x');
  SetAttrBlock(2, 3, 2, 4, 0x1F);
  EXPECT_EQ(sim.Attr(2, 3), 0x1F);
  EXPECT_EQ(sim.Attr(3, 6), 0x1F);
  EXPECT_EQ(sim.Char(3, 6), 'x');
  EXPECT_EQ(sim.Attr(3, 7), 0x07);
  EXPECT_EQ(sim.Attr(4, 3), 0x07);
  const auto before = Cells(sim);
  SetAttrBlock(1, 1, 25, 80, -1);
  EXPECT_EQ(Cells(sim), before);
}

// Ten characters leave 70 spare cells, 35 on each side, and start in column 36. Eleven leave 69,
// 34 before and 35 after, so that text starts in column 35.
TEST(Primitives, WriteCentredPutsAnOddSpareCellAfterTheText) {
  sim::Pc sim;
  InitVideo();
  WriteCentred(1, 1, 80, 0x07, "0123456789");
  WriteCentred(2, 1, 80, 0x07, "0123456789A");
  EXPECT_EQ(sim.Row(1).find('0'), 35u);  // column 36
  EXPECT_EQ(sim.Row(2).find('0'), 34u);  // column 35
}

TEST(Primitives, WritePosFollowsTheLastCellWritten) {
  sim::Pc sim;
  InitVideo();
  WriteAt(2, 10, 0x07, "ab");
  WriteContinue(0x07, "cd");
  EXPECT_EQ(sim.Row(2).substr(9, 4), "abcd");
  // WritePos is a byte offset: abcd ends in column 13, the next cell has the 0-based index 80 + 13
  // = 93, and two bytes per cell make 186.
  EXPECT_EQ(Video.WritePos, ((2 - 1) * 80 + 13) * 2);
  WriteAt(3, 10, 0x07, "");
  EXPECT_EQ(Video.WritePos, ((3 - 1) * 80 + 9) * 2);  // where it would have started
  FillBlock(5, 5, 3, 4, 0x07, '=');
  WriteContinue(0x07, "!");
  EXPECT_EQ(sim.Char(7, 9), '!');  // after the last cell of the last row
  EXPECT_EQ(sim.Char(5, 9), ' ');
}

TEST(Primitives, SaveAndRestoreCopyARectangleRowByRow) {
  sim::Pc sim;
  InitVideo();
  WriteAt(4, 6, 0x1E, "abc");
  WriteAt(5, 6, 0x2F, "def");
  uint8_t buf[12];
  SaveBlock(4, 6, 2, 3, buf);
  const uint8_t want[12] = {'a', 0x1E, 'b', 0x1E, 'c', 0x1E, 'd', 0x2F, 'e', 0x2F, 'f', 0x2F};
  EXPECT_EQ(std::memcmp(buf, want, 12), 0);
  FillBlock(1, 1, 25, 80, 0x07, ' ');
  // The buffer holds no shape, only cells in order, so the 2 x 3 block can go back as 3 x 2 and is
  // dealt out two cells to a row.
  RestoreBlock(10, 20, 3, 2, buf);
  EXPECT_EQ(sim.Row(10).substr(19, 2), "ab");
  EXPECT_EQ(sim.Row(11).substr(19, 2), "cd");
  EXPECT_EQ(sim.Row(12).substr(19, 2), "ef");
  EXPECT_EQ(sim.Attr(12, 21), 0x2F);
}

TEST(Primitives, ScrollsMoveLinesAndBlankTheFreedOne) {
  sim::Pc sim;
  InitVideo();
  FillBlock(1, 1, 25, 80, 0x07, '.');
  for (int r = 0; r < 4; ++r) WriteAt(10 + r, 5, 0x07, std::string(3, char('A' + r)));
  // Lines A to D stand in rows 10 to 13. Scrolling up drops A and blanks row 13; scrolling down
  // then blanks row 10 and moves B back to row 11. WritePos ends at the start of the freed row.
  ScrollBlockUp(10, 5, 4, 3, 0x30);
  EXPECT_EQ(sim.Row(10).substr(3, 5), ".BBB.");
  EXPECT_EQ(sim.Row(12).substr(3, 5), ".DDD.");
  EXPECT_EQ(sim.Row(13).substr(3, 5), ".   .");
  EXPECT_EQ(sim.Attr(13, 5), 0x30);
  EXPECT_EQ(Video.WritePos, ((13 - 1) * 80 + 4) * 2);
  ScrollBlockDown(10, 5, 4, 3, 0x40);
  EXPECT_EQ(sim.Row(10).substr(3, 5), ".   .");
  EXPECT_EQ(sim.Attr(10, 7), 0x40);
  EXPECT_EQ(sim.Row(11).substr(3, 5), ".BBB.");
  EXPECT_EQ(sim.Row(13).substr(3, 5), ".DDD.");
  EXPECT_EQ(Video.WritePos, ((10 - 1) * 80 + 4) * 2);
  ScrollBlockUp(20, 1, 1, 80, 0x07);  // one row: only blanked
  EXPECT_EQ(sim.Row(20), std::string(80, ' '));
  const auto before = Cells(sim);
  ScrollBlockUp(1, 1, 0, 80, 0x07);
  ScrollBlockDown(1, 1, 25, 0, 0x07);
  EXPECT_EQ(Cells(sim), before);
}

TEST(Pages, PagesAboveMaxPageAreIgnored) {
  sim::Pc sim;
  InitVideo();
  SetWritePage(8);
  SetDisplayPage(8);
  EXPECT_EQ(Video.WritePage, 0);
  EXPECT_EQ(Video.BufferSegment, 0xB800);
  EXPECT_EQ(pc::PeekB(0x40, 0x62), 0);
  SetWritePage(1);  // a 4096-byte page further on
  EXPECT_EQ(Video.BufferSegment, 0xB900);
  WriteAt(1, 1, 0x07, "P");
  // Write page and display page are separate, so the P stays out of sight until page 1 is shown.
  EXPECT_NE(sim.Char(1, 1), 'P');
  SetDisplayPage(1);
  EXPECT_EQ(sim.Char(1, 1), 'P');
}

TEST(Primitives, ARedirectedBufferTakesTheWrites) {
  sim::Pc sim;
  InitVideo();
  // The offset moves the stores but is not counted in WritePos, which stays relative to the
  // buffer: two cells make 4.
  Video.BufferOffset = 0x0100;
  WriteAt(1, 1, 0x1F, "hi");
  EXPECT_EQ(pc::PeekB(0xB800, 0x0100), 'h');
  EXPECT_EQ(pc::PeekB(0xB800, 0x0103), 0x1F);
  EXPECT_EQ(Video.WritePos, 4);
  EXPECT_EQ(sim.Char(1, 1), ' ');
}

TEST(Primitives, CellsBeyondTheTargetAreNotStored) {
  sim::Pc sim;
  InitVideo();
  // Byte 4000 is the first past 25 rows of 160 bytes. It gets a marker because the write of ABCD
  // runs two cells over the end and the fill two rows over.
  pc::PokeB(0xB800, 4000, 0x55);
  WriteAt(25, 79, 0x07, "ABCD");
  EXPECT_EQ(sim.Char(25, 80), 'B');
  FillBlock(25, 1, 3, 80, 0x07, 'z');
  EXPECT_EQ(pc::PeekB(0xB800, 4000), 0x55);
  EXPECT_EQ(pc::PeekB(0xB800, 4001), 0x07);
}

// With snow checking every store waits for a retrace; the cells must come
// out as they do without it.
TEST(Snow, RetraceWaitsGiveTheSameCells) {
  std::vector<std::vector<uint8_t>> results;
  for (bool snow : {false, true}) {
    for (uint8_t cpu : {uint8_t(0), uint8_t(3)}) {
      sim::Pc sim;
      InitVideo();
      // InitVideo finds no snow on the emulated VGA, so the flag has to be forced after it.
      Video.SnowCheck = snow;
      Video.CpuType = cpu;
      WriteAt(1, 1, 0x1F, std::string(200, 'w'));  // over the burst limit
      WriteAt(4, 1, -1, std::string(100, 'k'));
      FillBlock(6, 3, 4, 30, 0x2E, 'f');
      FillBlock(7, 5, 2, 10, -1, 'g');
      SetAttrBlock(8, 1, 1, 40, 0x5A);
      uint8_t buf[2 * 2 * 20];
      SaveBlock(6, 3, 2, 20, buf);
      RestoreBlock(15, 40, 2, 20, buf);
      ScrollBlockUp(5, 1, 6, 40, 0x11);
      ScrollBlockDown(14, 30, 5, 40, 0x22);
      std::vector<uint8_t> cells = Cells(sim);
      // The single-cell read goes into the comparison too, so it is checked with and without the
      // wait.
      cells.push_back(ReadScreenAttr(8, 2));
      EXPECT_TRUE(pc::InterruptsEnabled());
      results.push_back(cells);
    }
  }
  // Run 0, without snow checking and with CpuType 0, is the yardstick for the other three.
  for (size_t i = 1; i < results.size(); ++i) EXPECT_EQ(results[i], results[0]) << "run " << i;
}

TEST(Snow, ZenithBiosNeedsNoSnowChecking) {
  for (bool zenith : {false, true}) {
    sim::Pc sim;
    InitVideo();
    // The signature goes into the simulated ROM area, so it has to be written after this turn's
    // machine is built and before CheckZenithBios looks for it.
    if (zenith) std::memcpy(pc::Mem(0xF000, 0x800C), "ZDS CORP", 8);
    Video.SnowCheck = Video.SnowDetected = true;
    CheckZenithBios();
    EXPECT_EQ(Video.SnowCheck, !zenith);
    EXPECT_EQ(Video.SnowDetected, !zenith);
  }
}

TEST(Cursor, PositionShapeAndHiding) {
  sim::Pc sim;
  InitVideo();
  GotoRC(12, 40);
  EXPECT_EQ(sim.CursorRow(), 12);
  EXPECT_EQ(sim.CursorCol(), 40);
  EXPECT_EQ(CursorRow(), 12);
  EXPECT_EQ(CursorCol(), 40);
  SetCursorShape(0x0507);
  EXPECT_EQ(GetCursorShape(), 0x0507);
  // The hidden bit is merged into the shape and does not replace it: 0507 becomes 2507, and taking
  // the bit away brings 0507 back.
  SetCursorHidden(0x2000);
  EXPECT_FALSE(sim.CursorVisible());
  EXPECT_EQ(GetCursorShape(), 0x2507);
  SetCursorHidden(0);
  EXPECT_TRUE(sim.CursorVisible());
  EXPECT_EQ(GetCursorShape(), 0x0507);
}

TEST(Cursor, ReadScreenAttrReadsOneCell) {
  sim::Pc sim;
  InitVideo();
  WriteAt(9, 9, 0x3B, "a");
  EXPECT_EQ(ReadScreenAttr(9, 9), 0x3B);
  EXPECT_EQ(ReadScreenAttr(9, 10), 0x07);
}

// Background comes first, then foreground. Only three bits of the background are used, so 15
// becomes 7 and 8 becomes 0, and bit 7, which would blink, stays clear.
TEST(MakeAttr, NeverBlinks) {
  EXPECT_EQ(screen::MakeAttr(15, 0), 0x70);
  EXPECT_EQ(screen::MakeAttr(1, 15), 0x1F);
  EXPECT_EQ(screen::MakeAttr(0, 3), 0x03);
  EXPECT_EQ(screen::MakeAttr(8, 15), 0x0F);
  EXPECT_EQ(screen::MakeAttr(7, 15), 0x7F);
}

// InitVideo is not called here, so the shapes have to come out right without it. The variable pc
// does not hide the namespace in pc::PeekW, because a variable is not considered when a name
// before :: is looked up.
TEST(CursorShapes, FollowTheDisplay) {
  for (uint8_t mode : {3, 7}) {
    sim::Options o;
    o.videoMode = mode;
    sim::Pc pc(o);
    screen::SetInsertCursor();
    EXPECT_EQ(pc::PeekW(0x40, 0x60), mode == 7 ? 0x070C : 0x0207) << int(mode);
    screen::SetNormalCursor();
    EXPECT_EQ(pc::PeekW(0x40, 0x60), mode == 7 ? 0x0B0C : 0x0607) << int(mode);
  }
}

}  // namespace
