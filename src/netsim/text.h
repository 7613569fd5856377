// Small text helpers of the simulated world.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace netsim {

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

// Text as it goes on the line: each "\n" becomes CR LF.
std::string Wire(std::string_view text);

// The digits of a telephone number ("555-0142" and "(555) 0142" are alike).
std::string Digits(std::string_view number);

// A line typed at a party: printable bytes are kept (up to a limit),
// backspace and DEL take one back, a carriage return ends the line.
class TypedLine {
 public:
  enum class Took : uint8_t { Nothing, Char, Erased, Line };
  explicit TypedLine(size_t max) : max_(max) {}
  Took Take(uint8_t byte);
  std::string Finish();  // the whole line; the next one starts empty
  void Clear() { text_.clear(); }

 private:
  std::string text_;
  size_t max_;
};

// The echo of what a TypedLine took: the byte (or mask, for a hidden
// entry), or backspace-blank-backspace for an erased one.
std::string Echo(TypedLine::Took took, uint8_t byte, char mask = 0);

std::string Trim(std::string_view text);
bool SameText(std::string_view a, std::string_view b);  // ignoring letter case

}  // namespace netsim
