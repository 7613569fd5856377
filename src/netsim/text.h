// Small text helpers of the simulated world.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace netsim {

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
