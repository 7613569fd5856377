// Upper case as DOS programs made it: only a..z change, whatever the locale.
#pragma once

#include <string>

namespace serial {

constexpr char UpperCase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

inline void UpperCaseInPlace(std::string& text) {
  for (char& c : text) c = UpperCase(c);
}

}  // namespace serial
