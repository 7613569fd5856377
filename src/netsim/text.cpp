/*
 * Turns text into what the line carries and typed bytes into lines. A party feeds each byte to
 * TypedLine::Take, passes the result to Echo, and calls Finish once Take reports Line.
 */
#include "netsim/text.h"

#include "codec/upper_case.h"

namespace netsim {

std::string Wire(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  char previous = 0;
  for (char c : text) {
    // A CR LF already in the text is not doubled: "a\r\nb" stays as it is.
    if (c == '\n' && previous != '\r') out += '\r';
    out += c;
    previous = c;
  }
  return out;
}

std::string Digits(std::string_view number) {
  std::string out;
  for (char c : number)
    if ((c >= '0' && c <= '9') || c == '*' || c == '#') out += c;
  return out;
}

TypedLine::Took TypedLine::Take(uint8_t byte) {
  // Tested before the limit, so a full line can still be ended or corrected.
  if (byte == '\r') return Took::Line;
  if (byte == 8 || byte == 127) {
    if (text_.empty()) return Took::Nothing;
    text_.pop_back();
    return Took::Erased;
  }
  if (byte < 0x20 || text_.size() >= max_) return Took::Nothing;
  text_ += char(byte);
  return Took::Char;
}

std::string TypedLine::Finish() {
  std::string line;
  line.swap(text_);
  return line;
}

std::string Echo(TypedLine::Took took, uint8_t byte, char mask) {
  switch (took) {
    case TypedLine::Took::Char: return std::string(1, mask ? mask : char(byte));
    case TypedLine::Took::Erased: return "\b \b";
    default: return {};
  }
}

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  // Text that is empty or all blanks ends here, before npos could enter the length below.
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

bool SameText(std::string_view a, std::string_view b) { return codec::UpperCased(a) == codec::UpperCased(b); }

}  // namespace netsim
