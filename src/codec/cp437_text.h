// Text between UTF-8 (scenario files, users' lists, the system's messages)
// and CP437 bytes, the characters of the PC's screen and files.
#pragma once

#include <string>
#include <string_view>

namespace codec {

// UTF-8 text (as scenario files hold it) as CP437 bytes. Control characters
// stay as they are; false when a character has no CP437 form or the UTF-8 is
// broken.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437);
// The same for text from elsewhere, taken whatever it holds: a character
// that code page 437 lacks becomes "?", and text that is not UTF-8 at all is
// taken as CP437 bytes already (as older files hold them). False when a
// character was replaced.
bool AnyTextToCp437(std::string_view text, std::string& cp437);
// CP437 bytes as UTF-8; control characters stay as they are, so that
// Utf8ToCp437 gives the bytes back.
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace codec
