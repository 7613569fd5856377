// Code page 437, the PC's character set, as Unicode: one table for the
// presenter (cells to glyphs) and for typed keys (glyphs to cells).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace codec {

// Every code has its own glyph, so the table can be read both ways. The NUL
// cell shows as a figure space (a blank of one column); 0xFF is the
// no-break space.
inline constexpr std::array<char32_t, 256> kCp437 = {
    U'\u2007', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•',  // 00
    U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',       // 08
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨',       // 10
    U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',       // 18
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'',      // 20
    U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',       // 28
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7',       // 30
    U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',       // 38
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G',       // 40
    U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',       // 48
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W',       // 50
    U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',      // 58
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g',       // 60
    U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',       // 68
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w',       // 70
    U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',       // 78
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',       // 80
    U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',       // 88
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù',       // 90
    U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',       // 98
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º',       // A0
    U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',       // A8
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖',       // B0
    U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',       // B8
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟',       // C0
    U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',       // C8
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫',       // D0
    U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',       // D8
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ',       // E0
    U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',       // E8
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',       // F0
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',  // F8
};

// The code whose glyph is ch, or -1 when code page 437 has none.
constexpr int Cp437FromUnicode(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return int(ch);
  for (int code = 0; code < 256; ++code)
    if (kCp437[code] == ch) return code;
  return -1;
}

// ch (any glyph of the table: all lie below U+10000) appended in UTF-8.
inline void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += char(ch);
  } else if (ch < 0x800) {
    out += char(0xC0 | (ch >> 6));
    out += char(0x80 | (ch & 0x3F));
  } else {
    out += char(0xE0 | (ch >> 12));
    out += char(0x80 | ((ch >> 6) & 0x3F));
    out += char(0x80 | (ch & 0x3F));
  }
}

}  // namespace codec
