// The editing core of the one-line text fields: a buffer of a field's width,
// the cursor position and the insert mode, changed one key at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace forms {

struct TextEdit {
  std::string buffer;  // at least width characters
  size_t width = 1;
  size_t p = 0;  // characters left of the cursor
  bool insert = false;
  // The cursor shapes of the two modes (Ins switches them).
  void (*insertCursor)() = nullptr;
  void (*normalCursor)() = nullptr;
};

enum class EditOutcome { Continue, Take, Drop };

// One key: Enter and any extended key that does not edit take the text, Esc
// drops it; Backspace, Ins, Del, End, Home and the arrows edit; any other
// character is typed (overwriting, or pushing the rest right in insert mode).
// Keys that cannot act sound the beep.
EditOutcome EditKey(TextEdit& e, uint16_t key);

}  // namespace forms
