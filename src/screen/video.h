// Direct screen writing: video detection, the write target and the cell
// primitives, video pages and the hardware cursor.
//
// Every primitive stores cells straight into text video memory through the
// live ScreenTarget (the ScreenTarget part of Video). The window stack swaps
// that record, so the same primitives can write into a window's image in
// memory. Rows and columns are 1-based; an attribute with its top bit set
// (callers pass -1) writes characters only and keeps the attributes there.
#pragma once

#include <cstdint>
#include <string_view>

namespace screen {

// Where and how writes go.
struct ScreenTarget {
  uint8_t Rows = 25;
  uint8_t Cols = 80;             // row pitch of every address computation
  uint16_t Bytes = 4000;         // Rows x Cols x 2
  bool SnowCheck = false;        // store only during display retrace (CGA)
  uint16_t WritePos = 0;         // offset from BufferOffset of the next cell
  uint16_t BufferOffset = 0;     // offset of cell (1,1) within BufferSegment
  uint16_t BufferSegment = 0xB800;
  bool operator==(const ScreenTarget&) const = default;
};

// The video state found at start-up, with the live ScreenTarget as its base:
// Video.Rows, Video.BufferSegment, ... are the live target's fields.
struct VideoState : ScreenTarget {
  uint8_t MachineId = 0;         // BIOS model byte at F000:FFFE
  uint8_t CpuType = 0;           // 0 8086, 1 80186, 2 80286, 3 80386 or later
  uint8_t VideoMode = 3;         // BIOS mode, bit 7 cleared
  uint8_t AdapterType = 0;       // 1 MDA, 2 CGA, 4/5 EGA, else VGA/MCGA code
  bool VgaPresent = false;
  bool SnowDetected = false;
  uint8_t WritePage = 0;
  uint8_t MaxPage = 0;
  uint16_t BaseSegment = 0xB800;  // page 0: B000h in mode 7, else B800h
  uint16_t InitialCursorShape = 0x0607;
  uint16_t NormalCursorShape = 0x0607;
};

extern VideoState Video;

// The live target (the ScreenTarget part of Video).
inline ScreenTarget& LiveTarget() { return Video; }

// Attribute values with the top bit set keep the attributes on the screen.
constexpr int kKeepAttr = -1;

// Detection through the video BIOS and the BIOS data area, then DetectCpu;
// last the cursor takes InitialCursorShape, or NormalCursorShape when the
// BIOS then reports a greater shape word. Once, before anything is drawn.
void InitVideo();
uint8_t DetectCpu();

void WriteAt(int row, int col, int attr, std::string_view text);
void WriteCentred(int row, int firstCol, int lastCol, int attr, std::string_view text);
void WriteContinue(int attr, std::string_view text);
void FillBlock(int row, int col, int rows, int cols, int attr, uint8_t ch);
void FillAtWritePos(int rows, int cols, int attr, uint8_t ch);
void SetAttrBlock(int row, int col, int rows, int cols, int attr);
// buf holds rows x cols cells (character, attribute), row by row.
void SaveBlock(int row, int col, int rows, int cols, uint8_t* buf);
void RestoreBlock(int row, int col, int rows, int cols, const uint8_t* buf);
void ScrollBlockUp(int row, int col, int rows, int cols, int attr);
void ScrollBlockDown(int row, int col, int rows, int cols, int attr);
void SetWritePos(int row, int col);

void SetDisplayPage(int page);
void SetWritePage(int page);

void GotoRC(int row, int col);
uint16_t GetCursorShape();
void SetCursorShape(uint16_t shape);
// Bits 13-14 of mode replace those of the cursor shape: 0x2000 hides it,
// 0 shows it with its previous shape.
void SetCursorHidden(uint16_t mode);
uint8_t CursorRow();
uint8_t CursorCol();

// A Zenith BIOS ("ZDS CORP" at F000:800C) needs no snow checking.
void CheckZenithBios();
uint8_t ReadScreenAttr(int row, int col);

}  // namespace screen
