/*
 * Runs one text field on the screen: each key goes to forms::EditKey, and the whole buffer and the
 * cursor are then drawn again from the editor's state. The caller's string is touched only when
 * the edit ends with Take.
 */
#include "dirtool/edit_field.h"

#include "dirtool/toolscreen.h"
#include "forms/text.h"
#include "forms/text_edit.h"
#include "screen/video.h"
#include "serial/keys.h"

namespace dirtool {

namespace {

void InsertCursor() { screen::SetCursorShape(SavedCursors.Insert); }
void NormalCursor() { screen::SetCursorShape(SavedCursors.Normal); }

}  // namespace

uint16_t EditTextFieldEx(int row, int col, int width, std::string& text, int attr) {
  // The first cell's attribute stands for the whole field when the colours are put back.
  const uint8_t oldAttr = ToolReadScreenAttr(row, col);
  ToolSetAttrBlock(row, col, 1, width, attr);
  forms::TextEdit e;
  e.width = size_t(width < 1 ? 1 : width);
  e.buffer = forms::PadTo(text, e.width);
  e.insertCursor = InsertCursor;
  e.normalCursor = NormalCursor;
  ToolGotoRC(row, col);
  uint16_t key;
  forms::EditOutcome outcome;
  do {
    key = serial::GetKey();
    // Tab ends the field like Esc.
    outcome = key == serial::kKeyTab ? forms::EditOutcome::Drop : forms::EditKey(e, key);
    ToolWriteAt(row, col, attr, e.buffer);
    ToolGotoRC(row, col + int(e.p));
  } while (outcome == forms::EditOutcome::Continue);
  // The edit may end in insert mode, which would leave the insert shape on the screen.
  NormalCursor();
  ToolSetAttrBlock(row, col, 1, width, oldAttr);
  if (outcome == forms::EditOutcome::Take) text = forms::TrimEnd(e.buffer);
  return key;
}

}  // namespace dirtool
