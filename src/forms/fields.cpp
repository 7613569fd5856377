#include "forms/fields.h"

#include "forms/text.h"
#include "forms/text_edit.h"
#include "platform/pc.h"
#include "screen/bios_video.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/keys.h"
#include "serial/ticks.h"
#include "serial/tunes.h"
#include "shell/flags.h"

namespace forms {
namespace {

// ---- Digit fields ------------------------------------------------------------

struct DigitField {
  int row, col, width;
  size_t bufferLength;  // width, or width + 1 for the 32-bit field
  int32_t max;
  bool shortValue;      // the value is the low 16 bits, taken as signed
  int attr;
};

// The first count characters of buffer are digits and the rest are blanks, so the buffer can be
// written to the screen as it stands.
struct DigitState {
  std::string buffer;
  int count = 0;  // digits typed, from the buffer's left
};

// Steps for one plain key; true when the field is finished.
bool DigitKey(uint16_t key, DigitState& s, const DigitField& f, bool& ok) {
  if (key >= '0' && key <= '9') {
    if (s.count < f.width)
      s.buffer[s.count++] = char(key);
    else
      serial::Beep();
  } else if (key == serial::kKeyEnter) {
    // A blank first cell means that no digit is typed; Enter then leaves the field open, without a
    // beep.
    return s.buffer[0] != ' ';
  } else if (key == serial::kKeyBackspace) {
    if (s.count > 0)
      s.buffer[--s.count] = ' ';
    else
      serial::Beep();
  } else if (key == serial::kKeyEsc) {
    ok = false;
    return true;
  } else {
    serial::Beep();
  }
  return false;
}

// Needs count to be at least 1. Both callers hold to this: with no digits the number is 0, which
// is not negative, and the empty case is tested before the comparison with max.
void DropLastDigit(DigitState& s) {
  serial::Beep();
  s.buffer[--s.count] = ' ';
}

// Evaluates the typed digits; a digit that makes the value negative or
// greater than max is taken back.
int32_t CheckDigits(DigitState& s, const DigitField& f, bool& ok) {
  int64_t number = 0;
  for (int i = 0; i < s.count; ++i) number = number * 10 + (s.buffer[i] - '0');
  // In a 16-bit field 40000 becomes -25536 and is refused as negative, while 70000 wraps to 4464.
  // That is why the comparison with max below uses the unwrapped number.
  const int32_t value = f.shortValue ? int16_t(uint16_t(number & 0xFFFF)) : int32_t(number);
  if (value < 0) {
    DropLastDigit(s);
    ok = false;
  } else if (s.count == 0) {
    ok = false;
  } else if (number > f.max) {
    DropLastDigit(s);
  }
  return value;
}

int32_t ReadDigits(const DigitField& f, bool& ok) {
  DigitState s{std::string(f.bufferLength, ' ')};
  int32_t value = 0;
  bool finished = false;
  while (!finished) {
    // ok is judged anew for each key, so a refused digit does not spoil a later Enter. CheckDigits
    // never sets it to true, which keeps the false that Esc leaves.
    ok = true;
    const uint16_t key = serial::GetKey();
    if (key > 0xFF) {
      serial::Beep();
      continue;
    }
    finished = DigitKey(key, s, f, ok);
    value = CheckDigits(s, f, ok);
    screen::WriteAt(f.row, f.col, f.attr, s.buffer);
    // In a full field the cursor rests on the last digit instead of beyond the field: with col 10
    // and width 5, both four and five digits put it at column 14.
    screen::GotoRC(f.row, f.col + s.count - (s.count == f.width ? 1 : 0));
  }
  return ok ? value : 0;
}

// Widths beyond the display buffer's are held to 9 digits, which a 64-bit
// evaluation never overflows.
int DigitWidth(int width) { return width < 1 ? 1 : width > 9 ? 9 : width; }

}  // namespace

void ReadNumberField(int row, int col, int width, int16_t& value, int16_t max, bool& ok,
                     int attr) {
  width = DigitWidth(width);
  screen::GotoRC(row, col);
  screen::SetAttrBlock(row, col, 1, width, attr);
  value = int16_t(ReadDigits({row, col, width, size_t(width), max, true, attr}, ok));
}

void ReadLongField(int row, int col, int width, int32_t& value, int32_t max, bool& ok,
                   int attr) {
  width = DigitWidth(width);
  screen::GotoRC(row, col);
  value = ReadDigits({row, col, width, size_t(width) + 1, max, false, attr}, ok);
}

std::string MaskedText(const std::string& text) {
  std::string shown = text;
  // Blanks inside the text are masked too, and trailing ones stay: "ab c  " becomes "****  ".
  const size_t last = shown.find_last_not_of(' ');
  if (last != std::string::npos)
    for (size_t i = 0; i <= last; ++i) shown[i] = '*';
  return shown;
}

void EditTextField(int row, int col, int width, std::string& text, int attr, FieldEcho echo) {
  if (width < 1) return;
  // The edit works on a padded copy, so Esc can drop it without touching text. Nothing is written
  // to the field until the first key has been handled.
  TextEdit e{PadTo(text, size_t(width)), size_t(width)};
  e.insertCursor = screen::SetInsertCursor;
  e.normalCursor = screen::SetNormalCursor;
  screen::GotoRC(row, col);
  EditOutcome outcome;
  do {
    outcome = EditKey(e, serial::GetKey());
    const std::string shown = TrimEndTo(e.buffer, e.width);
    screen::WriteAt(row, col, attr, echo == FieldEcho::Masked ? MaskedText(shown) : shown);
    // e.p may equal the width, which puts the cursor one cell past the field.
    screen::GotoRC(row, col + int(e.p));
  } while (outcome == EditOutcome::Continue);
  screen::SetNormalCursor();
  if (outcome == EditOutcome::Take) text = TrimEndTo(e.buffer, e.width);
}

void ReadCharField(int row, int col, char& c, int attr) {
  screen::GotoRC(row, col);
  const uint16_t key = serial::GetKey();
  if (key > 0xFF) {
    serial::Beep();
  } else if (key != serial::kKeyEsc) {
    c = char(key);
    screen::WriteAt(row, col, attr, std::string(1, c));
  }
}

void ShowTimedMessage(const std::string& text, double seconds) {
  const int cols = int(text.size()) + 6;
  const int col = (80 - cols) / 2;
  screen::OpenWindow(10, col, 3, cols, shell::ColorTable[14], shell::ColorTable[4], 7, 6);
  screen::WriteAt(11, col + 1, screen::kKeepAttr, text);
  screen::WriteFrameText(screen::kEdgeBottom, screen::kAlignCentre, 0x8F, "Press Any Key");
  const auto deadline = serial::Deadline::After(seconds);
  const serial::WaitEnd wake(deadline.EndTick());
  while (!deadline.Reached()) {
    if (pc::KeyPressed()) {
      serial::GetKey();
      break;
    }
  }
  screen::CloseWindow();
}

}  // namespace forms
