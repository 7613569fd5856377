// Upper case as DOS programs made it: only a..z change, whatever the locale.
// One helper for the programs' logic (hot keys, parity letters, directory
// names, reply matching) and for the simulated world's command parsers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace codec {

constexpr char UpperCase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// A BIOS key code: an ordinary key's character upper-cased, an extended key
// (high byte set) as it is.
constexpr uint16_t UpperCaseKey(uint16_t key) {
  return key < 0x100 ? uint16_t(uint8_t(UpperCase(char(key)))) : key;
}

inline void UpperCaseInPlace(std::string& text) {
  for (char& c : text) c = UpperCase(c);
}

inline std::string UpperCased(std::string_view text) {
  std::string out(text);
  UpperCaseInPlace(out);
  return out;
}

}  // namespace codec
