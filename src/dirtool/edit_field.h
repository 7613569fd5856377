// ZoltTool's text field: the line editor with insert and overwrite, in the
// tool's window-relative coordinates.
#pragma once

#include <cstdint>
#include <string>

namespace dirtool {

// Edits text in width cells at (row, col) of the top window, written in attr
// (-1 keeps the attributes there). Enter or an extended key other than the
// editing keys takes the text, trailing blanks removed (a text of blanks only
// stays as it is); Esc and Tab leave it unchanged. Returns the GetKey code of
// the key that ended the edit.
uint16_t EditTextFieldEx(int row, int col, int width, std::string& text, int attr);

}  // namespace dirtool
