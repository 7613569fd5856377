#include "forms/text_edit.h"

#include "serial/keys.h"
#include "serial/tunes.h"

namespace forms {
namespace {

// Deletes the character at index i of the field; the rest of the field moves
// left and its last cell becomes a blank. Text beyond the width stays.
void RemoveAt(TextEdit& e, size_t i) {
  for (; i + 1 < e.width; ++i) e.buffer[i] = e.buffer[i + 1];
  e.buffer[e.width - 1] = ' ';
}

void TypeChar(TextEdit& e, char ch) {
  if (e.p >= e.width) {
    serial::Beep();
    return;
  }
  ++e.p;
  if (e.insert)
    for (size_t i = e.width - 1; i >= e.p; --i) e.buffer[i] = e.buffer[i - 1];
  e.buffer[e.p - 1] = ch;
}

void Backspace(TextEdit& e) {
  if (e.p == 0) {
    serial::Beep();
    return;
  }
  RemoveAt(e, e.p - 1);
  --e.p;
}

void ToggleInsert(TextEdit& e) {
  e.insert = !e.insert;
  void (*shape)() = e.insert ? e.insertCursor : e.normalCursor;
  if (shape) shape();
}

void DeleteAtCursor(TextEdit& e) {
  if (e.p == e.width)
    serial::Beep();
  else
    RemoveAt(e, e.p);
}

void CursorEnd(TextEdit& e) {
  e.p = e.width;
  while (e.p > 0 && e.buffer[e.p - 1] == ' ') --e.p;
}

void CursorHome(TextEdit& e) { e.p = 0; }

void CursorRight(TextEdit& e) {
  if (e.p < e.width)
    ++e.p;
  else
    serial::Beep();
}

void CursorLeft(TextEdit& e) {
  if (e.p > 0)
    --e.p;
  else
    serial::Beep();
}

struct EditingKey {
  uint16_t key;
  void (*action)(TextEdit&);
};

// The extended keys that edit; every other extended key ends the field.
constexpr EditingKey kEditingKeys[] = {
    {serial::kKeyIns, ToggleInsert}, {serial::kKeyDel, DeleteAtCursor},
    {serial::kKeyEnd, CursorEnd},    {serial::kKeyHome, CursorHome},
    {serial::kKeyRight, CursorRight}, {serial::kKeyLeft, CursorLeft},
};

}  // namespace

EditOutcome EditKey(TextEdit& e, uint16_t key) {
  if (key > 0xFF) {
    for (const EditingKey& k : kEditingKeys)
      if (k.key == key) {
        k.action(e);
        return EditOutcome::Continue;
      }
    return EditOutcome::Take;
  }
  if (key == serial::kKeyEnter) return EditOutcome::Take;
  if (key == serial::kKeyEsc) return EditOutcome::Drop;
  if (key == serial::kKeyBackspace)
    Backspace(e);
  else
    TypeChar(e, char(key));
  return EditOutcome::Continue;
}

}  // namespace forms
