#include "netsim/text.h"

#include "codec/cp437.h"
#include "codec/upper_case.h"

namespace netsim {

namespace {

// Decodes one UTF-8 sequence at text[i]; -1 when it is broken.
long NextCodePoint(std::string_view text, size_t& i) {
  const auto lead = uint8_t(text[i++]);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || lead >= 0xF8) return -1;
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
    const int code = codec::Cp437FromUnicode(char32_t(cp));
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
      cp437 = std::string(text);
      return true;
    }
    const int code = cp < 0x20 || cp == 0x7F ? int(cp) : codec::Cp437FromUnicode(char32_t(cp));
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
    codec::AppendUtf8(out, code < 0x80 ? char32_t(code) : codec::kCp437[code]);
  }
  return out;
}

std::string Wire(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  char previous = 0;
  for (char c : text) {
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
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

bool SameText(std::string_view a, std::string_view b) { return codec::UpperCased(a) == codec::UpperCased(b); }

}  // namespace netsim
