/*
 * Copies printable characters and spells out the other bytes, one escape per byte; after a broken
 * UTF-8 sequence only its first byte is consumed, and the scan resumes at the next.
 */
#include "codec/visible.h"

#include <cstdint>

namespace codec {

namespace {

// Length of the well-formed UTF-8 sequence at text[at] that encodes a
// printable character (not a C1 control), or 0.
size_t PrintableUtf8(std::string_view text, size_t at) {
  // Reading past the end gives 0, which is no continuation byte, so a sequence cut short fails the
  // test in the loop.
  const auto byte = [&](size_t i) { return i < text.size() ? uint8_t(text[i]) : uint8_t(0); };
  const uint8_t lead = byte(at);
  const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                      : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  // Indexed by length: C2 9B decodes to 0x9B, below 0xA0, and is refused as a C1 control; E0 80 AF
  // decodes to 0x2F, below 0x800, and is refused as overlong.
  const uint32_t least[] = {0, 0, 0xA0, 0x800, 0x10000};  // below: overlong, or C1 for two bytes
  if (length == 0 || code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

void AppendEscaped(std::string& out, uint8_t b) {
  switch (b) {
    case 0x1B: out += "\\e"; return;
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    default: break;
  }
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 0x0F];
}

}  // namespace

std::string Visible(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto b = uint8_t(text[i]);
    // A backslash is copied unchanged, so the result is for reading and can't be reliably decoded
    // back.
    if (b >= 0x20 && b < 0x7F) {
      out += char(b);
      ++i;
    } else if (const size_t n = b >= 0x80 ? PrintableUtf8(text, i) : 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      AppendEscaped(out, b);
      ++i;
    }
  }
  return out;
}

}  // namespace codec
