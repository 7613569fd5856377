/*
 * Converts text between UTF-8 and CP437, one character at a time. Control codes keep their values
 * in both directions instead of going through the glyph table, so tabs and line ends survive.
 */
#include "codec/cp437_text.h"

#include <cstdint>

#include "codec/cp437.h"

namespace codec {

namespace {

// Decodes one UTF-8 sequence at text[i]; -1 when it is broken.
long NextCodePoint(std::string_view text, size_t& i) {
  const auto lead = uint8_t(text[i++]);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || lead >= 0xF8) return -1;
  // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes. For C3 A9
  // it leaves 3, and 3 << 6 | 0x29 gives 0xE9, "é".
  long cp = lead & (0x3F >> extra);
  for (; extra > 0; --extra, ++i) {
    if (i >= text.size() || (uint8_t(text[i]) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (uint8_t(text[i]) & 0x3F);
  }
  return cp;
}

}  // namespace

bool Utf8ToCp437(std::string_view utf8, std::string& cp437) {
  cp437.clear();
  for (size_t i = 0; i < utf8.size();) {
    const long cp = NextCodePoint(utf8, i);
    if (cp < 0) return false;
    if (cp < 0x20 || cp == 0x7F) {
      cp437 += char(cp);
      continue;
    }
    const int code = Cp437FromUnicode(char32_t(cp));
    // On failure cp437 holds the part converted so far.
    if (code < 0) return false;
    cp437 += char(code);
  }
  return true;
}

bool AnyTextToCp437(std::string_view text, std::string& cp437) {
  std::string out;
  bool whole = true;
  for (size_t i = 0; i < text.size();) {
    const long cp = NextCodePoint(text, i);
    if (cp < 0) {  // not UTF-8: the bytes are CP437 already
      // One broken sequence makes the whole text count as CP437, and what was converted before it
      // is dropped.
      cp437 = std::string(text);
      return true;
    }
    const int code = cp < 0x20 || cp == 0x7F ? int(cp) : Cp437FromUnicode(char32_t(cp));
    whole = whole && code >= 0;
    out += code >= 0 ? char(code) : '?';
  }
  cp437 = std::move(out);
  return whole;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) {
    const auto code = uint8_t(c);
    // The table would turn 0x7F into "⌂" and 0x0A into "◙".
    AppendUtf8(out, code < 0x80 ? char32_t(code) : kCp437[code]);
  }
  return out;
}

}  // namespace codec
