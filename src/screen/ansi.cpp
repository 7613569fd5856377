// The ANSI output channel. Cells go through the video BIOS (write at the
// cursor, scroll the window up) on page 0, or, for a visible character inside
// a row of the window, straight into video memory and the BIOS data area as
// the BIOS would store them; positions and erases inside the window go
// through the text-output layer, whose window and attribute are the current
// window's.
#include "screen/ansi.h"

#include <algorithm>

#include "platform/pc.h"
#include "screen/bios_video.h"
#include "screen/textout.h"

namespace screen {

AnsiState Ansi;

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxParams = 255;

// ---- Video BIOS on page 0 ------------------------------------------------------

// Absolute 1-based position, clamped into the window first.
void BiosGoto(int row, int col) {
  const TextWindowRect& w = TextWindow();
  bios::SetCursorPosition(std::clamp(row, w.Row1, w.Row2), std::clamp(col, w.Col1, w.Col2));
}

void BiosScrollWindow() {
  const TextWindowRect& w = TextWindow();
  bios::ScrollUp(w.Row1, w.Col1, w.Row2, w.Col2, 1, TextAttr());
}

// ---- Characters -------------------------------------------------------------------

// A visible character at page 0's cursor, short of the window's right edge
// on one of its rows: the cell and the cursor one column on, stored where the
// video BIOS calls of Put store them, without the calls (most characters of
// a screen). False when the BIOS must do it.
bool PutInRow(uint8_t ch) {
  if (Ansi.CellsThroughBios) return false;
  namespace bda = pc::bda;
  uint8_t* data = pc::Mem(bda::kSegment, 0);
  const int col = data[bda::CursorColumn(0)], row = data[bda::CursorRow(0)];  // 0-based
  const TextWindowRect& w = TextWindow();
  if (row + 1 < w.Row1 || row + 1 > w.Row2 || col + 1 < w.Col1 || col + 1 >= w.Col2) return false;
  const int cols = data[bda::kColumns] | (data[bda::kColumns + 1] << 8);
  if (col >= cols || row > data[bda::kRowsLessOne]) return false;  // off the screen
  uint8_t* cell = pc::Mem(data[bda::kVideoMode] == 7 ? 0xB000 : 0xB800, uint16_t((row * cols + col) * 2));
  cell[0] = ch;
  cell[1] = TextAttr();
  data[bda::CursorColumn(0)] = uint8_t(col + 1);
  return true;
}

// A visible character at the cursor, then the cursor moves on (wrapping and
// scrolling inside the window while WrapOn).
void Put(uint8_t ch) {
  if (PutInRow(ch)) return;
  bios::WriteCharAttr(ch, TextAttr(), 1);
  const TextWindowRect& w = TextWindow();
  int row, col;
  bios::GetCursorPosition(row, col);
  if (col < w.Col2) BiosGoto(row, col + 1);
  else if (!Ansi.WrapOn) return;
  else if (row < w.Row2) BiosGoto(row + 1, w.Col1);
  else {
    BiosScrollWindow();
    BiosGoto(row, w.Col1);
  }
}

// Backspace, line feed and carriage return move the cursor inside the window.
void MoveForControl(uint8_t ch) {
  const TextWindowRect& w = TextWindow();
  int row, col;
  bios::GetCursorPosition(row, col);
  switch (ch) {
    case 0x08:
      if (col > w.Col1) BiosGoto(row, col - 1);
      break;
    case 0x0A:
      if (row < w.Row2) BiosGoto(row + 1, col);
      else BiosScrollWindow();
      break;
    default: BiosGoto(row, w.Col1); break;  // carriage return
  }
}

void Control(uint8_t ch) {
  switch (ch) {
    case 0x07:
      pc::Sound(440);
      pc::Delay(100);
      pc::NoSound();
      break;
    case 0x08:
    case 0x0A:
    case 0x0D: MoveForControl(ch); break;
    case kEsc:
      if (Ansi.PrevChar == kEsc) Put(kEsc);
      break;
    default: break;
  }
}

// ---- Commands ---------------------------------------------------------------------

int Param(size_t i) { return i < Ansi.Params.size() ? uint8_t(Ansi.Params[i]) : 0; }
int Count() { return Param(0) ? Param(0) : 1; }
int Height() { return TextWindow().Row2 - TextWindow().Row1 + 1; }
int Width() { return TextWindow().Col2 - TextWindow().Col1 + 1; }

void CursorUp() {
  const int n = Count(), y = TextWhereY();
  // TextGotoXY ignores a position outside the window, so the move is cut short here first: from
  // row 3, up 5 goes to row 1.
  TextGotoXY(TextWhereX(), n < y ? y - n : 1);
}
void CursorDown() {
  const int n = Count(), y = TextWhereY();
  // From row 20 of 25, down 10 fails the test 10 < 5 and stops at row 25.
  TextGotoXY(TextWhereX(), n < Height() - y ? y + n : Height());
}
void CursorForward() {
  const int n = Count(), x = TextWhereX();
  TextGotoXY(n < Width() - x ? x + n : Width(), TextWhereY());
}
void CursorBack() {
  const int n = Count(), x = TextWhereX();
  TextGotoXY(n < x ? x - n : 1, TextWhereY());
}

void Position(uint8_t final) {
  const int row = Param(0) ? Param(0) : 1, col = Param(1) ? Param(1) : 1;
  // A position beyond the window moves nothing; the final letter is shown as text instead.
  if (row > Height() || col > Width()) Put(final);
  else TextGotoXY(col, row);
}
void CursorPosition() { Position('H'); }
void CursorPositionF() {
  // The final letter always adds one parameter, so two means that a ';' was received; 'F' without
  // one does nothing.
  if (Ansi.Params.size() >= 2) Position('F');
}

void EraseDisplay() {
  if (Param(0) == 2) TextClrScr();
  else Put('J');
}
void EraseLine() { TextClrEol(); }

void SavePosition() {
  // Kept relative to the window: after a window change the same numbers mean another screen cell,
  // or are ignored if they no longer fit.
  Ansi.SavedCol = uint8_t(TextWhereX());
  Ansi.SavedRow = uint8_t(TextWhereY());
  Ansi.SavedValid = true;
}
void RestorePosition() {
  if (Ansi.SavedValid) TextGotoXY(Ansi.SavedCol, Ansi.SavedRow);
}

void WrapMode(bool on, uint8_t final) {
  if (Param(0) == 7) Ansi.WrapOn = on;
  else Put(final);
}
void WrapOnMode() { WrapMode(true, 'h'); }
void WrapOffMode() { WrapMode(false, 'l'); }

// Colour order of the sequences (black, red, green, yellow, blue, magenta,
// cyan, white) as PC colours.
constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Applies one parameter to attribute a: bits 0-2 foreground, 3 intensity, 4-6 background, 7 blink.
// Unknown values leave it unchanged.
uint8_t Rendition(uint8_t a, int value) {
  if (value == 0) return 0x07;
  if (value == 1) return a | 0x08;
  if (value == 2) return a & ~0x08;
  if (value == 5 || value == 6) return a | 0x80;
  if (value == 7) return (a & 0x88) | 0x70;
  if (value == 8) return a & 0x88;
  if (value >= 30 && value <= 37) return (a & 0xF8) | kPcColour[value - 30];
  if (value >= 40 && value <= 47) return (a & 0x8F) | (kPcColour[value - 40] << 4);
  return a;
}

void SelectRendition() {
  uint8_t a = TextAttr();
  // Parameters act from left to right, each on the result of the last: 1;33;44 on 0x07 gives 0x0F,
  // 0x0E, then 0x1E.
  for (char p : Ansi.Params) a = Rendition(a, uint8_t(p));
  SetTextAttr(a);
}

struct Command {
  char final;
  void (*run)();
};

constexpr Command kCommands[] = {
    {'A', CursorUp},     {'B', CursorDown},   {'C', CursorForward},   {'D', CursorBack},
    {'H', CursorPosition}, {'F', CursorPositionF}, {'J', EraseDisplay}, {'K', EraseLine},
    {'s', SavePosition}, {'u', RestorePosition}, {'h', WrapOnMode},   {'l', WrapOffMode},
    {'m', SelectRendition},
};

void AddParam() {
  // Parameters past the limit are dropped, while the sequence itself goes on.
  if (Ansi.Params.size() < kMaxParams) Ansi.Params += char(Ansi.Number);
}

void EndSequence() {
  Ansi.Params.clear();
  Ansi.Number = 0;
  Ansi.DigitPending = false;
  Ansi.InSequence = false;
}

// Digits and separators first: most of a sequence's characters.
void InSequence(uint8_t ch) {
  if (ch >= '0' && ch <= '9') {
    const uint8_t digit = uint8_t(ch - '0');
    Ansi.Number = Ansi.DigitPending ? uint8_t(Ansi.Number * 10 + digit) : digit;
    Ansi.DigitPending = !Ansi.DigitPending;
    return;
  }
  if (ch == ';') {
    AddParam();
    Ansi.Number = 0;
    Ansi.DigitPending = false;
    return;
  }
  for (const Command& c : kCommands) {
    if (c.final != char(ch)) continue;
    AddParam();
    c.run();
    break;
  }
  EndSequence();
}

}  // namespace

void AnsiWriteChar(uint8_t ch) {
  // Tested first, so that control codes inside a sequence reach InSequence and not Control.
  if (Ansi.InSequence) {
    InSequence(ch);
  } else if (ch < 0x20) {
    Control(ch);
  } else if (Ansi.PrevChar != kEsc) {
    Put(ch);
  } else if (ch == '[') {
    EndSequence();
    Ansi.InSequence = true;
  } else {
    // The ESC held back by Control turned out not to open a sequence, so it is drawn before this
    // character.
    Put(kEsc);
    Put(ch);
  }
  // Set last, since the tests above and Control need the character before this one.
  Ansi.PrevChar = ch;
}

void AnsiOut(uint8_t ch) { AnsiWriteChar(ch); }

void AnsiOut(std::string_view text) {
  for (char c : text) AnsiWriteChar(uint8_t(c));
}

}  // namespace screen
