// Text and number helpers on the program's strings (CP437 bytes, at most 255
// of them). A blank is the space character only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace forms {

inline constexpr size_t kMaxText = 255;

// Leading, then trailing blanks removed; blanks only give the empty text.
std::string Trim(std::string_view text);
// Trailing blanks removed while the length is over n; a text of blanks only
// (or an empty one) is returned unchanged.
std::string TrimEndTo(std::string_view text, size_t n);
// All trailing blanks removed, unless the text is blanks only.
std::string TrimEnd(std::string_view text);
// Blanks (or fill) appended up to length n; a longer text stays as it is.
std::string PadTo(std::string_view text, size_t n);
std::string PadWith(std::string_view text, char fill, size_t n);
// The decimal text of value, cut to its first n characters, padded to n.
std::string IntToStrPadded(int16_t value, size_t n);
// "TRUE " or "FALSE".
std::string BoolText(bool value);
// Two digits of a value 0 to 99.
std::string TwoDigits(int value);
// MM-DD-YY.
std::string DateText(int month, int day, int year);
// HH:MM.
std::string TimeText(int hour, int minute);
// a..z upper-cased, every other character kept.
std::string UpperString(std::string_view text);
// The pattern scan of the script generator: a character that breaks a
// partial match is not compared again with the pattern's first character.
bool Contains(std::string_view pattern, std::string_view text);

}  // namespace forms
