/*
 * Keeps a stack of overlapping text windows by saving and swapping the screen cells beneath them.
 * Calls work on a copy of the current window's record: leaving a window writes the copy back to
 * its slot, loading another replaces it together with the live write target, and activating sets
 * the attribute, text window and hardware cursor to match. The save buffer of a stacked window
 * holds what lies under it, that of a hidden window its own image, and hiding, showing and raising
 * exchange the two. InitWindows must run first, because it fills slot 0, the base the others stand
 * on.
 */
#include "screen/windows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/pc.h"
#include "screen/cells.h"
#include "screen/textout.h"
#include "serial/keys.h"

namespace screen {

// Slots 0 to Count are the visible stack from bottom to top, slots from FirstHidden upwards are
// the hidden windows, and the gap between them is free.
WindowTable Windows;

namespace {

// Frame character sets: top-left, top, top-right, left, right, bottom-left,
// bottom, bottom-right. Set 0 (no frame) is never drawn.
constexpr std::array<std::array<uint8_t, 8>, 15> kFrames = {{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // 1 blank
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},  // 2 single line
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},  // 3 double line
    {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE},  // 4 double horizontal
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD},  // 5 double vertical
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // 6 full blocks
    {0xDB, 0xDF, 0xDB, 0xDB, 0xDB, 0xDB, 0xDC, 0xDB},  // 7 half-block top and bottom
    {0xDE, 0xDF, 0xDD, 0xDE, 0xDD, 0xDE, 0xDC, 0xDD},  // 8 half blocks, thin
    {0xDC, 0xDC, 0xDC, 0xDD, 0xDE, 0xDF, 0xDF, 0xDF},  // 9 half blocks, corners
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},  // 10 light shade
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},  // 11 medium shade
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},  // 12 dark shade
    {0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA},  // 13 small dots
    {0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9},  // 14 bullets
}};

// The order must match the columns of kFrames, which these values index.
enum FramePiece { kTopLeft, kTop, kTopRight, kLeft, kRight, kBottomLeft, kBottom, kBottomRight };

// Cleared together before one of the two is set, so that a window is never marked both on and off
// screen.
constexpr uint16_t kTypeBits = kWinOnScreen | kWinOffScreen;
constexpr uint16_t kCursorHideBit = 0x2000;

// Pairs an error code with the message ReportWindowError shows, which cuts it to 40 characters.
struct ErrorText {
  uint8_t code;
  const char* text;
};
constexpr ErrorText kErrorTexts[] = {
    {kErrHeap, "Not enough Heap space!"},
    {kErrTooMany, "Too many Windows!"},
    {kErrNoWindow, "No window to remove!"},
};

// Called by FatalExit before the machine halts; null means halt at once.
void (*g_fatalExit)() = nullptr;

// The working copy, not the slot: changes made here reach Windows.Slots only when they are copied
// back.
WindowRecord& Cur() { return Windows.Current; }

// With no handler the error is dropped. A handler may return, so callers must leave the tables
// consistent before raising.
void RaiseError(uint8_t code) {
  if (Windows.ErrorHandler) Windows.ErrorHandler(code);
}

// ---- Emulated memory for save buffers and work buffers -------------------------

uint16_t AllocBytes(uint32_t bytes) {
  // Rounds up to 16-byte paragraphs and asks for at least one: 4000 bytes take 250, 4001 take 251.
  // Callers treat segment 0 as failure.
  return pc::AllocParagraphs(uint16_t(std::max<uint32_t>(1, (bytes + 15) / 16)));
}

uint8_t* Bytes(FarPtr p) { return pc::Mem(p.Segment, p.Offset); }

// ---- Geometry ---------------------------------------------------------------------

void SetGeometry(WindowRecord& w, int row, int col, int rows, int cols) {
  // BorderStyle must be set before this call, as it decides whether the interior is one cell
  // smaller on each side. A framed window at row 5, column 10 with 5 rows and 42 columns ends at
  // 9,51; its interior runs from 6,11 to 8,50, 3 rows by 40 columns.
  const int frame = w.BorderStyle != 0 ? 1 : 0;
  w.Row = uint8_t(row);
  w.Col = uint8_t(col);
  w.Rows = uint8_t(rows);
  w.Cols = uint8_t(cols);
  w.LastRow = uint8_t(row + rows - 1);
  w.LastCol = uint8_t(col + cols - 1);
  w.InRow = uint8_t(row + frame);
  w.InCol = uint8_t(col + frame);
  w.InRows = uint8_t(rows - 2 * frame);
  w.InCols = uint8_t(cols - 2 * frame);
  w.InLastRow = uint8_t(w.LastRow - frame);
  w.InLastCol = uint8_t(w.LastCol - frame);
}

void MoveTo(WindowRecord& w, int row, int col) { SetGeometry(w, row, col, w.Rows, w.Cols); }

// ---- Leaving, loading and activating --------------------------------------------

void LeaveCurrent() {
  WindowRecord& w = Cur();
  // An overlay has no slot of its own; storing it would overwrite the record of the window it was
  // opened over.
  if (w.Flags & kWinOverlay) return;
  // The hardware cursor is taken over only from the top window, and is kept relative to the
  // interior, 1-based, so it stays valid when the window moves.
  if ((w.Flags & kWinOnScreen) && Windows.CurrentIndex == Windows.Count) {
    w.CurRow = uint8_t(CursorRow() - w.InRow + 1);
    w.CurCol = uint8_t(CursorCol() - w.InCol + 1);
    w.CursorShape = GetCursorShape();
  }
  w.Target.WritePos = Video.WritePos;
  Windows.Slots[Windows.CurrentIndex] = w;
}

void LoadSlot(int i) {
  Windows.Current = Windows.Slots[i];
  Windows.CurrentIndex = uint16_t(i);
  // Replaces just the ScreenTarget part of Video; the detected hardware state stays.
  LiveTarget() = Cur().Target;
}

void ActivateCurrent() {
  const WindowRecord& w = Cur();
  SetTextAttr(w.Attr & 0xFF);
  // A window that lives in memory has no place on the screen, so cursor and text window are left
  // alone.
  if (!(w.Flags & kWinOnScreen)) return;
  if (Video.WritePage == 0) SetTextWindow(w.InCol, w.InRow, w.InLastCol, w.InLastRow);
  Video.WritePos = w.Target.WritePos;
  // The cursor shape is set only if the page being written is also the one displayed.
  if (pc::PeekB(pc::bda::kSegment, pc::bda::kActivePage) == Video.WritePage) SetCursorShape(w.CursorShape);
  // Turns the window-relative cursor back into a screen position: interior row 6 with CurRow 1
  // gives row 6.
  GotoRC(w.InRow + w.CurRow - 1, w.InCol + w.CurCol - 1);
}

// ---- Drawing ------------------------------------------------------------------------

void DrawFrameLine(int row, const std::array<uint8_t, 8>& f, FramePiece left, FramePiece mid,
                   FramePiece right) {
  const WindowRecord& w = Cur();
  // The three writes rely on the write position moving along: corner, Cols - 2 middle cells,
  // corner.
  WriteAt(row, w.Col, w.BorderAttr, std::string(1, char(f[left])));
  FillAtWritePos(1, w.Cols - 2, w.BorderAttr, f[mid]);
  WriteContinue(w.BorderAttr, std::string(1, char(f[right])));
}

void DrawWindow() {
  const WindowRecord& w = Cur();
  if (w.BorderStyle != 0) {
    // Styles beyond the table draw a blank frame.
    const auto& f = kFrames[w.BorderStyle < kFrames.size() ? w.BorderStyle : 1];
    DrawFrameLine(w.Row, f, kTopLeft, kTop, kTopRight);
    // The sides skip the first and last row, which the two frame lines cover.
    FillBlock(w.Row + 1, w.Col, w.Rows - 2, 1, w.BorderAttr, f[kLeft]);
    FillBlock(w.Row + 1, w.LastCol, w.Rows - 2, 1, w.BorderAttr, f[kRight]);
    DrawFrameLine(w.LastRow, f, kBottomLeft, kBottom, kBottomRight);
  }
  FillBlock(w.InRow, w.InCol, w.InRows, w.InCols, w.Attr, ' ');
}

// ---- Bringing a window to the front ----------------------------------------------

struct Rect {
  // All four bounds are inclusive, so a rectangle with row1 equal to row2 is one row high.
  int row1, col1, row2, col2;
  bool Empty() const { return row1 > row2 || col1 > col2; }
};

Rect RectOf(const WindowRecord& w) { return {w.Row, w.Col, w.LastRow, w.LastCol}; }

// Rectangles that do not meet give crossed bounds, which Empty reports; test it before using the
// result.
Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.row1, b.row1), std::max(a.col1, b.col1), std::min(a.row2, b.row2),
          std::min(a.col2, b.col2)};
}

// Byte index of screen cell (row, col) in a buffer laid out like w's rectangle.
size_t CellIndex(const WindowRecord& w, int row, int col) {
  // Two bytes per cell. For a 42-column window at 5,10, cell 6,12 is at (42 + 2) * 2 = 88. Halved,
  // the result indexes a map with one byte per cell.
  return (size_t(row - w.Row) * w.Cols + size_t(col - w.Col)) * 2;
}

// Calls run(row, col, length) for each run of cells of map (one byte per cell
// of k's rectangle) holding value, row by row inside region.
template <class Run>
void ForEachRun(const WindowRecord& k, const uint8_t* map, const Rect& region, uint8_t value,
                Run run) {
  // The region must lie within k's rectangle. A row of 2 2 3 3 3 2 searched for 3 gives one run of
  // length 3 from its third cell.
  for (int row = region.row1; row <= region.row2; ++row) {
    const uint8_t* line = map + CellIndex(k, row, k.Col) / 2;
    for (int col = region.col1; col <= region.col2;) {
      if (line[col - k.Col] != value) { ++col; continue; }
      const int start = col;
      while (col <= region.col2 && line[col - k.Col] == value) ++col;
      run(row, start, col - start);
    }
  }
}

// Marks each cell of k's rectangle with the lowest window above k that
// covers it, or with k's own slot.
void BuildOwnershipMap(int k, uint8_t* map) {
  const WindowRecord& w = Cur();
  std::memset(map, k, size_t(w.Rows) * w.Cols);
  // Going from the top down lets lower windows overwrite higher ones, so the lowest cover remains.
  // With windows 3 and 4 both over a cell of window 2, the map says 3, whose save buffer holds
  // window 2's cell.
  for (int j = Windows.Count; j > k; --j) {
    const Rect r = Intersect(RectOf(Windows.Slots[j]), RectOf(w));
    if (r.Empty()) continue;
    for (int row = r.row1; row <= r.row2; ++row)
      std::memset(map + CellIndex(w, row, r.col1) / 2, j, size_t(r.col2 - r.col1 + 1));
  }
}

void SwapCells(uint8_t* a, uint8_t* b, int cells) { std::swap_ranges(a, a + 2 * cells, b); }

// Exchanges the saved cells so that the current window (slot k) can be drawn
// on top: screen is what the screen showed over k's rectangle; afterwards it
// holds what lies under k, and k's SaveBuf holds k's whole image.
void Reshuffle(int k, uint8_t* screen, const uint8_t* map) {
  WindowRecord& w = Cur();
  uint8_t* own = Bytes(w.SaveBuf);
  const Rect all = RectOf(w);
  // Where nothing covers k, the screen shows k's own cell and its buffer the one beneath, so
  // swapping these two is enough.
  ForEachRun(w, map, all, uint8_t(k), [&](int row, int col, int n) {
    SwapCells(screen + CellIndex(w, row, col), own + CellIndex(w, row, col), n);
  });
  // Where j is the lowest cover, j's buffer holds k's cell. The swap hands that cell to k and
  // gives j what was under k, as if k had been taken out from beneath it. Covers higher than j
  // need no change, since they saved another window's cell.
  for (int j = k + 1; j <= Windows.Count; ++j) {
    const WindowRecord& above = Windows.Slots[j];
    const Rect r = Intersect(RectOf(above), all);
    if (r.Empty()) continue;
    uint8_t* theirs = Bytes(above.SaveBuf);
    ForEachRun(w, map, r, uint8_t(j), [&](int row, int col, int n) {
      SwapCells(own + CellIndex(w, row, col), theirs + CellIndex(above, row, col), n);
    });
  }
}

[[noreturn]] void FatalExit() {
  // The callback may return; the halt then ends the program.
  if (g_fatalExit) g_fatalExit();
  pc::Halt(1);
}

}  // namespace

const WindowRecord& CurrentWindow() { return Windows.Current; }

void SetWindowDefaults(uint16_t flags) { Windows.DefaultFlags = flags; }
void InstallWindowErrorReporter() { Windows.ErrorHandler = ReportWindowError; }
void SetFatalExit(void (*fatalExit)()) { g_fatalExit = fatalExit; }

// Resets the tables without freeing any save buffers, and makes the whole screen a frameless,
// permanent window in slot 0.
void InitWindows(int attr, bool clear) {
  CheckZenithBios();
  // Follows the Zenith test because that test can turn snow checking off.
  SetTextSnowCheck(Video.SnowCheck);
  Windows.Count = 0;
  Windows.CurrentIndex = 0;
  Windows.FirstHidden = kWindowSlots;
  WindowRecord base;
  base.BorderStyle = 0;
  SetGeometry(base, 1, 1, Video.Rows, Video.Cols);
  base.Attr = base.BorderAttr = attr;
  base.Id = 0;
  base.Flags = kWinOnScreen | kWinPermanent;
  base.CursorShape = Windows.DefaultCursorShape = GetCursorShape();
  base.SaveSize = 0;
  Windows.DefaultFlags = 0;
  Cur() = base;
  // Page 0 is chosen before clearing and before the target is recorded, so that both refer to its
  // buffer.
  SetWritePage(0);
  if (clear) ClearWindow();
  else Video.WritePos = 0;
  Cur().Target = LiveTarget();
  Windows.Slots[0] = Cur();
  SetTextScreen(Cur().Target);
  ActivateCurrent();
}

void OpenWindow(int row, int col, int rows, int cols, int windowAttr, int borderAttr,
                int borderStyle, int id) {
  // The visible and hidden ends of the table have met and no slot is free.
  if (Windows.Count == Windows.FirstHidden - 1) return RaiseError(kErrTooMany);
  LeaveCurrent();
  // Starts as a copy of the window being left; the fields that differ are set below.
  WindowRecord w = Cur();
  w.Flags = kWinOnScreen | Windows.DefaultFlags;
  w.CursorShape = Windows.DefaultCursorShape | ((w.Flags & kWinCursorOff) ? kCursorHideBit : 0);
  w.SaveSize = uint16_t(rows * cols * 2);
  const bool overlay = w.Flags & kWinOverlay;
  w.SaveBuf = FarPtr{};
  if (!overlay) {
    w.SaveBuf.Segment = AllocBytes(w.SaveSize);
    // Nothing has been counted or drawn yet, so the previous window is still current and intact.
    if (w.SaveBuf.Segment == 0) return RaiseError(kErrHeap);
  }
  if (overlay) {
    // An overlay is placed relative to the current interior: with InRow 6, row 1 becomes 6. It
    // adds no slot and saves nothing beneath it.
    row += Cur().InRow - 1;
    col += Cur().InCol - 1;
  } else {
    Windows.Count += 1;
    w.Id = uint8_t(id);
    Windows.CurrentIndex = Windows.Count;
  }
  w.Attr = windowAttr;
  w.BorderAttr = borderAttr;
  w.BorderStyle = uint8_t(borderStyle);
  SetGeometry(w, row, col, rows, cols);
  // Comes before the target is copied, so the window's stored write position is its first interior
  // cell. ActivateCurrent brings it back after drawing has moved the live one.
  SetWritePos(w.InRow, w.InCol);
  w.Target = LiveTarget();
  w.CurRow = w.CurCol = 1;
  Cur() = w;
  // The cells beneath must be saved before DrawWindow covers them.
  if (!overlay) SaveBlock(w.Row, w.Col, w.Rows, w.Cols, Bytes(w.SaveBuf));
  DrawWindow();
  if (!overlay) Windows.Slots[Windows.Count] = Cur();
  ActivateCurrent();
}

// With just the base window left it raises an error and reactivates the current window.
void CloseWindow() {
  if (Windows.Count == 0) {
    RaiseError(kErrNoWindow);
  } else {
    if (Windows.CurrentIndex != Windows.Count) {  // always close the top window
      LeaveCurrent();
      LoadSlot(Windows.Count);
    }
    const WindowRecord& w = Cur();
    // The buffer is used and freed before LoadSlot, because w refers to the working copy that
    // LoadSlot overwrites.
    RestoreBlock(w.Row, w.Col, w.Rows, w.Cols, Bytes(w.SaveBuf));
    pc::FreeParagraphs(w.SaveBuf.Segment);
    Windows.Count -= 1;
    LoadSlot(Windows.Count);
  }
  ActivateCurrent();
}

void ClearWindow() {
  WindowRecord& w = Cur();
  FillBlock(w.InRow, w.InCol, w.InRows, w.InCols, w.Attr, ' ');
  SetWritePos(w.InRow, w.InCol);
  w.CurRow = w.CurCol = 1;
  // For a window kept in memory the hardware cursor must not move.
  if (w.Flags & kWinOnScreen) GotoRC(w.InRow, w.InCol);
}

void ScrollWindowUp() {
  const WindowRecord& w = Cur();
  ScrollBlockUp(w.InRow, w.InCol, w.InRows, w.InCols, w.Attr);
}

void ScrollWindowDown() {
  const WindowRecord& w = Cur();
  ScrollBlockDown(w.InRow, w.InCol, w.InRows, w.InCols, w.Attr);
}

void WriteFrameText(int edge, int align, int attr, std::string_view text) {
  const WindowRecord& w = Cur();
  // Leaves at least one frame cell free next to each corner column: an interior of 40 takes 38
  // characters, and one of 2 or less takes none.
  text = text.substr(0, size_t(std::max(0, w.InCols - 2)));
  const int row = edge == kEdgeBottom ? w.LastRow : w.Row;
  // Restored at the end, so that continued writing in the interior resumes where it stopped.
  const uint16_t keep = Video.WritePos;
  if (align == kAlignLeft) WriteAt(row, w.InCol + 1, attr, text);
  else if (align == kAlignRight) WriteAt(row, w.InLastCol - int(text.size()), attr, text);
  else WriteCentred(row, w.InCol, w.InLastCol, attr, text);
  Video.WritePos = keep;
}

void WriteCentredInWindow(int row, std::string_view text) {
  const WindowRecord& w = Cur();
  // Row 1 is the first interior row; the text is not shortened to the window's width.
  WriteCentred(w.InRow + row - 1, w.InCol, w.InLastCol, w.Attr, text);
}

// If ids repeat, the topmost visible window wins, then the hidden one in the lowest slot.
// kWindowSlots means not found.
int FindWindow(int id) {
  for (int i = Windows.Count; i >= 0; --i)
    if (Windows.Slots[i].Id == id) return i;
  for (int i = Windows.FirstHidden; i < kWindowSlots; ++i)
    if (Windows.Slots[i].Id == id) return i;
  return kWindowSlots;
}

// Hides the top window, whichever one is current; a permanent window stays.
void HideWindow() {
  LeaveCurrent();
  LoadSlot(Windows.Count);
  WindowRecord& w = Cur();
  if (w.Flags & kWinPermanent) return;
  const uint16_t image = AllocBytes(w.SaveSize);
  if (image == 0) return RaiseError(kErrHeap);
  uint8_t* t = pc::Mem(image, 0);
  // Exchanges screen and save buffer through a temporary block: the screen gets back what was
  // beneath, and the buffer ends up with the window's image.
  SaveBlock(w.Row, w.Col, w.Rows, w.Cols, t);
  RestoreBlock(w.Row, w.Col, w.Rows, w.Cols, Bytes(w.SaveBuf));
  std::memcpy(Bytes(w.SaveBuf), t, w.SaveSize);
  pc::FreeParagraphs(image);
  w.HomeRow = w.Row;
  w.HomeCol = w.Col;
  // The image starts at its own cell 1,1, so the window is addressed from there; HomeRow and
  // HomeCol keep the place to return to.
  MoveTo(w, 1, 1);
  w.Flags = uint16_t((w.Flags & ~(kTypeBits | kWinHidden)) | kWinOffScreen | kWinHidden);
  // Writes now go to the image, with the window's width as row pitch and no snow checking, since
  // it is not video memory.
  w.Target = ScreenTarget{w.Rows, w.Cols, w.SaveSize, false, 0, w.SaveBuf.Offset, w.SaveBuf.Segment};
  w.Target.WritePos = cells::CellOffset(w.Target, w.InRow, w.InCol);
  Windows.FirstHidden -= 1;
  Windows.Count -= 1;
  // In a full table this is the slot the window itself has just given up, so no other record is
  // lost.
  Windows.Slots[Windows.FirstHidden] = w;
  LoadSlot(Windows.Count);
  ActivateCurrent();
}

void ShowWindow(int id) {
  const int i = FindWindow(id);
  // Unknown ids and windows already visible are ignored.
  if (i < Windows.FirstHidden || i >= kWindowSlots) return;
  // Allocated first, so a failure leaves the stack as it was.
  const uint16_t under = AllocBytes(Windows.Slots[i].SaveSize);
  if (under == 0) return RaiseError(kErrHeap);
  LeaveCurrent();
  LoadSlot(i);
  // Closes the gap at i, working downwards so no record is overwritten before it is copied. With
  // FirstHidden 5 and i 7, slot 6 moves to 7 and 5 to 6.
  for (int j = i - 1; j >= Windows.FirstHidden; --j) Windows.Slots[j + 1] = Windows.Slots[j];
  Windows.FirstHidden += 1;
  Windows.Count += 1;
  Windows.CurrentIndex = Windows.Count;
  WindowRecord& w = Cur();
  MoveTo(w, w.HomeRow, w.HomeCol);
  w.Flags = uint16_t((w.Flags & ~(kTypeBits | kWinHidden)) | kWinOnScreen);
  // Must be read before the target is replaced by the base window's screen target.
  const FarPtr image{w.Target.BufferSegment, w.Target.BufferOffset};
  w.Target = Windows.Slots[0].Target;
  w.Target.WritePos = cells::CellOffset(w.Target, w.InRow, w.InCol);
  LiveTarget() = w.Target;
  uint8_t* n = pc::Mem(under, 0);
  // The reverse of the exchange in HideWindow: save the screen, draw the image, then let the same
  // block hold what is now beneath.
  SaveBlock(w.Row, w.Col, w.Rows, w.Cols, n);
  RestoreBlock(w.Row, w.Col, w.Rows, w.Cols, Bytes(image));
  w.SaveBuf = image;
  std::memcpy(Bytes(w.SaveBuf), n, w.SaveSize);
  pc::FreeParagraphs(under);
  Windows.Slots[Windows.Count] = w;
  ActivateCurrent();
}

void ActivateWindow(int id) {
  LeaveCurrent();
  const int k = FindWindow(id);
  if (k == kWindowSlots) return;
  if (k > Windows.Count) return ShowWindow(id);
  const WindowRecord& target = Windows.Slots[k];
  // A permanent window becomes current where it stands, without being raised; the top window needs
  // no redrawing.
  if ((target.Flags & kWinPermanent) || k == Windows.Count) {
    LoadSlot(k);
    return ActivateCurrent();
  }
  const uint16_t s = AllocBytes(target.SaveSize);
  // One byte per cell, half the size of the cells. The second allocation is skipped if the first
  // failed, so testing m covers both.
  const uint16_t m = s ? AllocBytes(target.SaveSize / 2) : 0;
  if (m == 0) {
    if (s) pc::FreeParagraphs(s);
    return RaiseError(kErrHeap);
  }
  LoadSlot(k);
  const WindowRecord& w = Cur();
  uint8_t* screen = pc::Mem(s, 0);
  uint8_t* map = pc::Mem(m, 0);
  SaveBlock(w.Row, w.Col, w.Rows, w.Cols, screen);
  BuildOwnershipMap(k, map);
  // Uses the old slot numbers stored in the map, so it must run before the slots are shifted
  // below.
  Reshuffle(k, screen, map);
  RestoreBlock(w.Row, w.Col, w.Rows, w.Cols, Bytes(w.SaveBuf));
  std::memcpy(Bytes(w.SaveBuf), screen, w.SaveSize);
  pc::FreeParagraphs(s);
  pc::FreeParagraphs(m);
  // Windows above k move down one slot, and k takes the top one.
  for (int j = k; j < Windows.Count; ++j) Windows.Slots[j] = Windows.Slots[j + 1];
  Windows.Slots[Windows.Count] = w;
  Windows.CurrentIndex = Windows.Count;
  ActivateCurrent();
}

void ReportWindowError(uint8_t code) {
  static bool reporting = false;
  if (reporting) FatalExit();  // an error while the box itself is drawn
  reporting = true;
  struct Done {
    // Clears the flag if the exit callback leaves by an exception, so that a later error can be
    // reported again.
    ~Done() { reporting = false; }
  } done;
  // Stays empty for a code not in the table; the box then shows just the prompt.
  std::string message;
  for (const ErrorText& e : kErrorTexts)
    if (e.code == code) message = e.text;
  message.resize(std::min<size_t>(message.size(), 40));
  // The stack is abandoned where it stands; hidden windows go with it, so
  // the box always finds a free slot.
  Windows.Count = 0;
  Windows.FirstHidden = kWindowSlots;
  LoadSlot(0);
  // The box must be written to the page that is displayed.
  SetWritePage(0);
  SetDisplayPage(0);
  // An overlay needs no save buffer, so the box can open even when the heap is exhausted.
  Windows.DefaultFlags = kWinOverlay;
  // Centres the box: on 25 by 80 it starts at row 11, column 20, and its 40 interior columns fit
  // the shortened message.
  OpenWindow((Video.Rows - 5) / 2 + 1, (Video.Cols - 42) / 2 + 1, 5, 42, 0x70, 0xF0, 3, 6);
  WriteCentredInWindow(1, message);
  WriteCentredInWindow(3, "Hit Any Key...");
  serial::GetKey();
  SetCursorShape(Video.InitialCursorShape);
  FatalExit();
}

}  // namespace screen
