// Text from outside the program (an environment value, a file name, a
// scenario's text, a device's error) made safe for a real terminal: every
// control character is written out visibly, so that none of it can move the
// cursor, set a title or start an escape sequence.
#pragma once

#include <string>
#include <string_view>

namespace codec {

// text with ESC as "\e", tab, CR and LF as "\t", "\r" and "\n", any other
// C0 control, DEL, a C1 control (as a byte or in UTF-8) and a byte that is
// no part of well-formed UTF-8 as "\xNN"; printable ASCII and other UTF-8
// characters stay as they are.
std::string Visible(std::string_view text);

}  // namespace codec
