// The window stack: framed pop-up windows that save what they cover, can be
// hidden and shown again and brought to the front by their identifier.
//
// Slot 0 is the base window (the whole screen); the stack grows from slot 1;
// hidden windows occupy the slots from FirstHidden up to 7. The current
// window is always the top of the stack, and its record is readable by every
// screen (CurrentWindow()) to place text relative to it. Save buffers and the
// images of hidden windows live in the emulated PC's memory.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/video.h"

namespace screen {

// A real-mode address (segment:offset) in the emulated PC's memory.
struct FarPtr {
  uint16_t Segment = 0;
  uint16_t Offset = 0;
  bool operator==(const FarPtr&) const = default;
};

// Window flag bits.
constexpr uint16_t kWinOverlay = 0x0001;    // placed in the current interior, not stacked
constexpr uint16_t kWinPermanent = 0x0002;  // the base window
constexpr uint16_t kWinHidden = 0x0020;
constexpr uint16_t kWinCursorOff = 0x0080;  // CursorShape carries the hide bit 0x2000
constexpr uint16_t kWinOnScreen = 0x1000;
constexpr uint16_t kWinOffScreen = 0x2000;  // Target is the window's own SaveBuf

struct WindowRecord {
  uint8_t Row = 1, Col = 1, Rows = 25, Cols = 80;
  uint8_t LastRow = 25, LastCol = 80;
  uint8_t InRow = 1, InCol = 1, InRows = 25, InCols = 80;
  uint8_t InLastRow = 25, InLastCol = 80;
  int Attr = 0;
  int BorderAttr = 0;
  uint8_t BorderStyle = 0;      // 0 none, 1..14 frame character set
  uint8_t Id = 0;
  uint8_t CurRow = 1, CurCol = 1;  // cursor, 1-based inside the interior
  uint16_t Flags = 0;
  uint16_t CursorShape = 0;
  uint16_t SaveSize = 0;        // Rows x Cols x 2
  FarPtr SaveBuf;
  ScreenTarget Target;
  uint8_t HomeRow = 1, HomeCol = 1;  // screen place of a hidden window
  bool operator==(const WindowRecord&) const = default;
};

constexpr int kWindowSlots = 8;

struct WindowTable {
  WindowRecord Slots[kWindowSlots];
  WindowRecord Current;
  uint16_t Count = 0;
  uint16_t FirstHidden = kWindowSlots;
  uint16_t CurrentIndex = 0;
  uint16_t DefaultCursorShape = 0;
  uint16_t DefaultFlags = 0;
  void (*ErrorHandler)(uint8_t code) = nullptr;  // nullptr: errors are ignored
};

extern WindowTable Windows;

// Error codes given to the error handler.
constexpr uint8_t kErrHeap = 1;         // "Not enough Heap space!"
constexpr uint8_t kErrTooMany = 2;      // "Too many Windows!"
constexpr uint8_t kErrNoWindow = 5;     // "No window to remove!"

// Frame line of WriteFrameText.
constexpr uint8_t kEdgeTop = 4;
constexpr uint8_t kEdgeBottom = 5;
constexpr uint8_t kAlignLeft = 8;
constexpr uint8_t kAlignRight = 9;
constexpr uint8_t kAlignCentre = 11;

const WindowRecord& CurrentWindow();

// Sets up the base window over the whole screen; DefaultFlags go back to 0,
// so SetWindowDefaults comes after it.
void InitWindows(int attr, bool clear);
void SetWindowDefaults(uint16_t flags);
void InstallWindowErrorReporter();
// How the program ends after the error box (default: pc::Halt(1)).
void SetFatalExit(void (*fatalExit)());

void OpenWindow(int row, int col, int rows, int cols, int windowAttr, int borderAttr,
                int borderStyle, int id);
void CloseWindow();
void ClearWindow();
void ScrollWindowUp();
void ScrollWindowDown();
void WriteFrameText(int edge, int align, int attr, std::string_view text);
void WriteCentredInWindow(int row, std::string_view text);
void HideWindow();
void ShowWindow(int id);
void ActivateWindow(int id);
// Slot of the window with that id (stack first, top down, then the hidden
// slots), or 8 when none has it.
int FindWindow(int id);
[[noreturn]] void ReportWindowError(uint8_t code);

}  // namespace screen
