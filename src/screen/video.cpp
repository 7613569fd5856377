#include "screen/video.h"

#include <cstring>

#include "platform/pc.h"
#include "screen/bios_video.h"
#include "screen/cells.h"

namespace screen {

VideoState Video;

namespace {

namespace bda = pc::bda;

constexpr uint8_t kMonoMode = 7;
constexpr uint8_t kMachinePcjr = 0xFD;
constexpr uint8_t kMachineConvertible = 0xF9;
constexpr uint16_t kConvertibleLcd = 0x5140;
constexpr uint8_t kAdapterMda = 1, kAdapterCga = 2, kAdapterEga = 4;

// Step 1: mode, columns and page from the BIOS; the machine's model byte.
void ReadMode() {
  const bios::ModeInfo m = bios::GetVideoMode();
  Video.VideoMode = m.mode & 0x7F;
  Video.Cols = m.cols;
  Video.WritePage = m.page;
  Video.MachineId = pc::PeekB(0xF000, 0xFFFE);
}

// Step 2: what the mode alone tells (an MDA or a CGA).
void AssumeFromMode() {
  if (Video.VideoMode == kMonoMode) {
    Video.BaseSegment = 0xB000;
    Video.AdapterType = kAdapterMda;
    Video.MaxPage = 0;
    Video.SnowDetected = false;
    return;
  }
  Video.BaseSegment = 0xB800;
  Video.AdapterType = kAdapterCga;
  Video.MaxPage = Video.VideoMode <= 1 ? 7 : 3;
  Video.SnowDetected = Video.VideoMode >= 2 && Video.MachineId != kMachinePcjr;
}

// Step 3: the PC Convertible's LCD has no snow (and four pages in mode 7).
void ProbeConvertible() {
  const bios::FarAddress table = bios::GetDisplayParameters();
  if ((table.segment || table.offset) && pc::PeekW(table.segment, table.offset) == kConvertibleLcd) {
    Video.SnowDetected = false;
    if (Video.VideoMode == kMonoMode) Video.MaxPage = 3;
  }
}

// Step 4: a video terminal table (function 30h). True when one answered.
bool ProbeTerminalTable() {
  const bios::FarAddress table = bios::GetTerminalTable();
  if (table.segment == 0 && table.offset == 0) return false;
  const uint8_t kind = pc::PeekB(table.segment, uint16_t(table.offset + 2));
  if (kind == 0xFF) return false;
  if (Video.VideoMode != kMonoMode) Video.SnowDetected = false;
  const bool pages = kind != 0 && (pc::PeekB(table.segment, uint16_t(table.offset + 6)) & 0x04);
  if (!pages) Video.MaxPage = 0;
  return true;
}

// Step 5: the display combination code of a VGA or MCGA. True when that
// settles everything.
bool ProbeVga() {
  uint8_t active;
  if (!bios::ReadDisplayCombination(active)) return false;
  Video.VgaPresent = true;
  Video.AdapterType = active;
  if (Video.AdapterType < 7) return false;
  bios::EnableCursorEmulation();
  Video.MaxPage = 7;
  Video.SnowDetected = false;
  return true;
}

// Step 6: an EGA, when it is the active adapter.
void ProbeEga() {
  uint8_t monochrome, memory;
  if (!bios::GetEgaInfo(monochrome, memory)) return;
  if (!Video.VgaPresent) {
    if (pc::PeekB(bda::kSegment, bda::kEgaInfo) & 0x08) return;  // the EGA is not the active adapter
    Video.AdapterType = kAdapterEga + monochrome;
  }
  Video.MaxPage = (memory == 0 && Video.VideoMode >= 2) ? 3 : 7;
  Video.SnowDetected = false;
}

// Steps 7 and 8: the live target at page 0 of the buffer.
void SetUpTarget() {
  Video.SnowCheck = Video.SnowDetected;
  Video.BufferSegment = Video.BaseSegment;
  Video.BufferOffset = 0;
  Video.WritePos = 0;
  Video.Rows = Video.AdapterType < kAdapterEga ? 25 : pc::PeekB(bda::kSegment, bda::kRowsLessOne) + 1;
  Video.Bytes = uint16_t(Video.Rows * Video.Cols * 2);
}

// Step 9: the cursor shapes; an EGA with more than 25 rows gets its
// cursor-emulation bit set and an underline from the character height.
void SetUpCursorShapes() {
  uint16_t shape = GetCursorShape();
  if (Video.AdapterType == kAdapterMda && (shape & 0xFF) < 12) shape = 0x0B0C;
  Video.InitialCursorShape = shape;
  Video.NormalCursorShape = Video.VideoMode == kMonoMode ? 0x0B0C : 0x0607;
  if (Video.AdapterType != kAdapterEga && Video.AdapterType != kAdapterEga + 1) return;
  const uint8_t info = pc::PeekB(bda::kSegment, bda::kEgaInfo);
  if (Video.Rows == 25) {
    pc::PokeB(bda::kSegment, bda::kEgaInfo, info & ~0x01);
  } else {
    pc::PokeB(bda::kSegment, bda::kEgaInfo, info | 0x01);
    Video.NormalCursorShape = uint16_t((pc::PeekW(bda::kSegment, bda::kCharHeight) - 2) * 256);
  }
}

int FloorHalf(int n) { return n >= 0 ? n / 2 : -((1 - n) / 2); }

}  // namespace

// The emulated PC is an 80386-class machine: its flags register has nothing
// of an 8086 or 80286 to show, so the probe's answer is that class.
uint8_t DetectCpu() { return 3; }

void InitVideo() {
  Video = VideoState{};
  ReadMode();
  AssumeFromMode();
  if (Video.MachineId == kMachineConvertible) {
    ProbeConvertible();
  } else if (!ProbeTerminalTable() && !ProbeVga()) {
    ProbeEga();
  }
  SetUpTarget();
  SetUpCursorShapes();
  Video.CpuType = DetectCpu();
  SetCursorShape(Video.InitialCursorShape);
  if (GetCursorShape() > Video.NormalCursorShape) SetCursorShape(Video.NormalCursorShape);
}

void WriteAt(int row, int col, int attr, std::string_view text) {
  cells::PutText(Video, cells::CellOffset(Video, row, col), attr, text);
}

void WriteCentred(int row, int firstCol, int lastCol, int attr, std::string_view text) {
  WriteAt(row, FloorHalf(firstCol + lastCol + 1 - int(text.size())), attr, text);
}

void WriteContinue(int attr, std::string_view text) {
  cells::PutText(Video, Video.WritePos, attr, text);
}

void FillBlock(int row, int col, int rows, int cols, int attr, uint8_t ch) {
  cells::PutFill(Video, cells::CellOffset(Video, row, col), rows, cols, attr, ch);
}

void FillAtWritePos(int rows, int cols, int attr, uint8_t ch) {
  cells::PutFill(Video, Video.WritePos, rows, cols, attr, ch);
}

void SetAttrBlock(int row, int col, int rows, int cols, int attr) {
  if (cells::KeepsAttr(attr)) return;
  cells::PutAttrs(Video, cells::CellOffset(Video, row, col), rows, cols, uint8_t(attr));
}

void SaveBlock(int row, int col, int rows, int cols, uint8_t* buf) {
  cells::CopyOut(Video, cells::CellOffset(Video, row, col), rows, cols, buf);
}

void RestoreBlock(int row, int col, int rows, int cols, const uint8_t* buf) {
  cells::CopyIn(Video, cells::CellOffset(Video, row, col), rows, cols, buf);
}

void ScrollBlockUp(int row, int col, int rows, int cols, int attr) {
  cells::Scroll(Video, row, col, rows, cols, attr, true);
}

void ScrollBlockDown(int row, int col, int rows, int cols, int attr) {
  cells::Scroll(Video, row, col, rows, cols, attr, false);
}

void SetWritePos(int row, int col) { Video.WritePos = cells::CellOffset(Video, row, col); }

void SetDisplayPage(int page) {
  if (page < 0 || page > Video.MaxPage) return;
  bios::SelectDisplayPage(uint8_t(page));
}

void SetWritePage(int page) {
  if (page < 0 || page > Video.MaxPage) return;
  Video.WritePage = uint8_t(page);
  const uint32_t pageSize = pc::PeekW(bda::kSegment, bda::kPageSize);
  Video.BufferSegment = uint16_t(Video.BaseSegment + uint32_t(page) * pageSize / 16);
}

void GotoRC(int row, int col) { bios::SetCursorPosition(row, col, Video.WritePage); }

uint16_t GetCursorShape() { return pc::PeekW(bda::kSegment, bda::kCursorShape); }

void SetCursorShape(uint16_t shape) { bios::SetCursorShape(uint8_t(shape >> 8), uint8_t(shape)); }

void SetCursorHidden(uint16_t mode) {
  SetCursorShape(uint16_t((GetCursorShape() & ~0x6000) | (mode & 0x6000)));
}

uint8_t CursorRow() { return uint8_t(pc::PeekB(bda::kSegment, bda::CursorRow(Video.WritePage)) + 1); }
uint8_t CursorCol() { return uint8_t(pc::PeekB(bda::kSegment, bda::CursorColumn(Video.WritePage)) + 1); }

void CheckZenithBios() {
  if (!Video.SnowCheck) return;
  if (std::memcmp(pc::Mem(0xF000, 0x800C), "ZDS CORP", 8) != 0) return;
  Video.SnowCheck = false;
  Video.SnowDetected = false;
}

uint8_t ReadScreenAttr(int row, int col) {
  return cells::ReadAttr(Video, cells::CellOffset(Video, row, col));
}

}  // namespace screen
