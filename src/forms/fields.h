// Single-line field editors and the timed message box.
//
// Each routine is modal: it draws at a fixed screen position (1-based row
// and column), reads keys with serial::GetKey until the field is finished
// and gives the value back. Rejected keys beep. attr is the attribute of the
// field's contents; -1 keeps the attributes on the screen. ok is true when
// the value was confirmed and false when the user pressed Esc; callers may
// pass a flag of their own that also controls their loop.
#pragma once

#include <cstdint>
#include <string>

namespace forms {

// Digits only, a signed 16-bit value, width 1 to 6. A digit that would make
// the value exceed max (or 32767) is refused; Enter on an empty field is
// ignored; Esc gives value 0 and ok false.
void ReadNumberField(int row, int col, int width, int16_t& value, int16_t max, bool& ok,
                     int attr);

// The 32-bit twin, width 1 to 5: a blank always follows the digits, and the
// field's cells keep their attributes until the first key.
void ReadLongField(int row, int col, int width, int32_t& value, int32_t max, bool& ok,
                   int attr);

// How a text field shows its contents.
enum class FieldEcho { Plain, Masked };

// Edits text in a field of width cells, overwrite mode first (Ins switches
// to insert mode and back). Enter or any unlisted extended key takes the
// text, padded with blanks to the width; Esc leaves it unchanged. Masked
// shows a '*' for every character up to the last non-blank, for secrets.
void EditTextField(int row, int col, int width, std::string& text, int attr,
                   FieldEcho echo = FieldEcho::Plain);

// One key: a plain character other than Esc is shown and stored in c; an
// extended key beeps; Esc does nothing.
void ReadCharField(int row, int col, char& c, int attr);

// A box on row 10 with text and a blinking "Press Any Key", closed after
// seconds (x 18.2 ticks, rounded), at a key, or when midnight falls inside
// the wait.
void ShowTimedMessage(const std::string& text, double seconds);

// Each character up to the last non-blank as '*': a secret shown on screen.
std::string MaskedText(const std::string& text);

}  // namespace forms
