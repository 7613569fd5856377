#include "dirtool/edit_field.h"

#include "dirtool/toolscreen.h"
#include "forms/text.h"
#include "screen/video.h"
#include "serial/clock.h"

namespace dirtool {

namespace {

enum class Outcome { Continue, Take, Drop };

// p characters lie left of the cursor; positions 1..width are the field's.
struct Field {
  std::string buffer;
  size_t width = 0;
  size_t p = 0;
  bool insert = false;
};

// Removes position at (1-based): the rest of the field moves left, a blank
// comes in at its end.
void RemoveAt(Field& f, size_t at) {
  for (size_t i = at - 1; i + 1 < f.width; ++i) f.buffer[i] = f.buffer[i + 1];
  f.buffer[f.width - 1] = ' ';
}

Outcome Take(Field&) { return Outcome::Take; }
Outcome Drop(Field&) { return Outcome::Drop; }

Outcome Backspace(Field& f) {
  if (f.p == 0) {
    serial::Beep();
  } else {
    RemoveAt(f, f.p);
    --f.p;
  }
  return Outcome::Continue;
}

Outcome Delete(Field& f) {
  if (f.p == f.width) serial::Beep();
  else RemoveAt(f, f.p + 1);
  return Outcome::Continue;
}

Outcome ToggleInsert(Field& f) {
  f.insert = !f.insert;
  screen::SetCursorShape(f.insert ? SavedCursors.Insert : SavedCursors.Normal);
  return Outcome::Continue;
}

Outcome Home(Field& f) {
  f.p = 0;
  return Outcome::Continue;
}

// Behind the last non-blank.
Outcome End(Field& f) {
  f.p = f.width;
  while (f.p > 0 && f.buffer[f.p - 1] == ' ') --f.p;
  return Outcome::Continue;
}

Outcome Right(Field& f) {
  if (f.p < f.width) ++f.p;
  else serial::Beep();
  return Outcome::Continue;
}

Outcome Left(Field& f) {
  if (f.p > 0) --f.p;
  else serial::Beep();
  return Outcome::Continue;
}

Outcome Type(Field& f, char ch) {
  if (f.p >= f.width) {
    serial::Beep();
    return Outcome::Continue;
  }
  ++f.p;
  if (f.insert)
    for (size_t i = f.width - 1; i >= f.p; --i) f.buffer[i] = f.buffer[i - 1];
  f.buffer[f.p - 1] = ch;
  return Outcome::Continue;
}

struct KeyAction {
  uint16_t key;
  Outcome (*action)(Field&);
};

constexpr KeyAction kKeys[] = {
    {serial::kKeyEnter, Take},      {serial::kKeyEsc, Drop},   {serial::kKeyTab, Drop},
    {serial::kKeyBackspace, Backspace}, {serial::kKeyIns, ToggleInsert}, {serial::kKeyDel, Delete},
    {serial::kKeyEnd, End},         {serial::kKeyHome, Home},  {serial::kKeyRight, Right},
    {serial::kKeyLeft, Left},
};

Outcome Apply(Field& f, uint16_t key) {
  for (const KeyAction& k : kKeys)
    if (k.key == key) return k.action(f);
  if (key >= 0x100) return Outcome::Take;  // any other extended key
  return Type(f, char(key));
}

}  // namespace

uint16_t EditTextFieldEx(int row, int col, int width, std::string& text, int attr) {
  const uint8_t oldAttr = ToolReadScreenAttr(row, col);
  ToolSetAttrBlock(row, col, 1, width, attr);
  Field f;
  f.width = size_t(width < 1 ? 1 : width);
  f.buffer = forms::PadTo(text, f.width);
  ToolGotoRC(row, col);
  uint16_t key;
  Outcome outcome;
  do {
    key = serial::GetKey();
    outcome = Apply(f, key);
    ToolWriteAt(row, col, attr, f.buffer);
    ToolGotoRC(row, col + int(f.p));
  } while (outcome == Outcome::Continue);
  screen::SetCursorShape(SavedCursors.Normal);
  ToolSetAttrBlock(row, col, 1, width, oldAttr);
  if (outcome == Outcome::Take) text = forms::TrimEnd(f.buffer);
  return key;
}

}  // namespace dirtool
