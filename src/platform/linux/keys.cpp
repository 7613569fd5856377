#include "platform/linux/keys.h"

#include <curses.h>

#include <span>
#include <string_view>

#include "codec/cp437.h"

namespace pc::host {

namespace {

constexpr uint16_t Extended(uint8_t scan) { return uint16_t(scan << 8); }

struct CodeKey {
  uint32_t code;
  uint8_t scan;
};

// Cursor and editing keys, with the keypad's names for the same keys.
constexpr CodeKey kCodeKeys[] = {
    {KEY_UP, 0x48},   {KEY_DOWN, 0x50}, {KEY_LEFT, 0x4B}, {KEY_RIGHT, 0x4D},
    {KEY_PPAGE, 0x49}, {KEY_NPAGE, 0x51}, {KEY_HOME, 0x47}, {KEY_END, 0x4F},
    {KEY_IC, 0x52},   {KEY_DC, 0x53},   {KEY_A1, 0x47},   {KEY_A3, 0x49},
    {KEY_B2, 0x4C},   {KEY_C1, 0x4F},   {KEY_C3, 0x51},   {KEY_BTAB, 0x0F},
    {KEY_F(11), 0x85}, {KEY_F(12), 0x86},
};

// Function keys: terminfo numbers shifted F1..F10 as F13..F22, with Ctrl as
// F25..F34 and with Alt as F49..F58.
struct FunctionRange {
  int firstF;
  uint8_t firstScan;
};
constexpr FunctionRange kFunctionRanges[] = {{1, 0x3B}, {13, 0x54}, {25, 0x5E}, {49, 0x68}};

// Keys whose character codes differ between the terminal and the PC.
struct CharKey {
  char32_t ch;
  uint16_t bios;
};
constexpr CharKey kCharKeys[] = {{U'\r', 0x000D}, {0x7F, 0x0008}};
constexpr CharKey kNamedCodes[] = {{KEY_ENTER, 0x000D}, {KEY_BACKSPACE, 0x0008}};

// Alt with a letter, digit or punctuation key: the key's scan code,
// character 0, as the enhanced keyboard's BIOS gives them.
struct AltRow {
  std::string_view keys;
  uint8_t firstScan;
};
constexpr AltRow kAltRows[] = {{"qwertyuiop[]", 0x10}, {"asdfghjkl;'`", 0x1E}, {"\\zxcvbnm,./", 0x2B},
                               {"1234567890-=", 0x78}};

// Alt with Enter or Backspace, as characters and as decoded keys.
constexpr CharKey kAltChars[] = {{U'\r', 0x1C00}, {0x7F, 0x0E00}, {0x08, 0x0E00}};
constexpr CharKey kAltCodes[] = {{KEY_ENTER, 0xA600}, {KEY_BACKSPACE, 0x0E00}};

// What common terminals send for these keys whether or not they are in
// keypad-transmit mode, for terminal descriptions that know only one form.
struct KnownSequence {
  const char* sequence;
  int code;
};
constexpr KnownSequence kKnownSequences[] = {
    {"\x1b[A", KEY_UP},     {"\x1b[B", KEY_DOWN},   {"\x1b[C", KEY_RIGHT},  {"\x1b[D", KEY_LEFT},
    {"\x1bOA", KEY_UP},     {"\x1bOB", KEY_DOWN},   {"\x1bOC", KEY_RIGHT},  {"\x1bOD", KEY_LEFT},
    {"\x1b[H", KEY_HOME},   {"\x1b[F", KEY_END},    {"\x1bOH", KEY_HOME},   {"\x1bOF", KEY_END},
    {"\x1b[1~", KEY_HOME},  {"\x1b[4~", KEY_END},   {"\x1b[7~", KEY_HOME},  {"\x1b[8~", KEY_END},
    {"\x1b[2~", KEY_IC},    {"\x1b[3~", KEY_DC},    {"\x1b[5~", KEY_PPAGE}, {"\x1b[6~", KEY_NPAGE},
    {"\x1bOP", KEY_F(1)},   {"\x1bOQ", KEY_F(2)},   {"\x1bOR", KEY_F(3)},   {"\x1bOS", KEY_F(4)},
    {"\x1b[11~", KEY_F(1)}, {"\x1b[12~", KEY_F(2)}, {"\x1b[13~", KEY_F(3)}, {"\x1b[14~", KEY_F(4)},
    {"\x1b[15~", KEY_F(5)}, {"\x1b[17~", KEY_F(6)}, {"\x1b[18~", KEY_F(7)}, {"\x1b[19~", KEY_F(8)},
    {"\x1b[20~", KEY_F(9)}, {"\x1b[21~", KEY_F(10)}, {"\x1b[[A", KEY_F(1)}, {"\x1b[[B", KEY_F(2)},
    {"\x1b[[C", KEY_F(3)},  {"\x1b[[D", KEY_F(4)},  {"\x1b[[E", KEY_F(5)},  {"\x1b[Z", KEY_BTAB},
};

}  // namespace

void DefineKnownSequences() {
  for (const KnownSequence& k : kKnownSequences)
    if (key_defined(k.sequence) == 0) define_key(k.sequence, k.code);
}

std::optional<uint16_t> BiosForCode(uint32_t code) {
  for (const CodeKey& k : kCodeKeys)
    if (k.code == code) return Extended(k.scan);
  for (const FunctionRange& r : kFunctionRanges) {
    const int n = int(code) - KEY_F(r.firstF);
    if (n >= 0 && n < 10) return Extended(uint8_t(r.firstScan + n));
  }
  for (const CharKey& k : kNamedCodes)
    if (k.ch == code) return k.bios;
  return std::nullopt;
}

std::optional<uint16_t> BiosForChar(char32_t ch) {
  for (const CharKey& k : kCharKeys)
    if (k.ch == ch) return k.bios;
  if (ch < 0x80) return uint16_t(ch);
  const int code = codec::Cp437FromUnicode(ch);
  if (code < 0x80) return std::nullopt;  // no such character, or a control glyph
  return uint16_t(code);
}

std::optional<uint16_t> BiosForAlt(const KeyEvent& after) {
  char32_t ch = after.value;
  const std::span<const CharKey> keys = after.kind == KeyEvent::Char ? std::span<const CharKey>(kAltChars) : kAltCodes;
  for (const CharKey& k : keys)
    if (k.ch == ch) return k.bios;
  if (after.kind != KeyEvent::Char) return std::nullopt;
  if (ch >= U'A' && ch <= U'Z') ch += U'a' - U'A';
  for (const AltRow& row : kAltRows) {
    const size_t at = ch < 0x80 ? row.keys.find(char(ch)) : std::string_view::npos;
    if (at != std::string_view::npos) return Extended(uint8_t(row.firstScan + at));
  }
  return std::nullopt;
}

bool DecodeKeys(const std::function<KeyEvent()>& next, std::deque<uint16_t>& out) {
  bool resized = false;
  KeyEvent e = next();
  while (e.kind != KeyEvent::None) {
    if (e.kind == KeyEvent::Char && e.value == kBiosEsc) {
      const KeyEvent after = next();
      const auto alt = BiosForAlt(after);
      out.push_back(alt ? *alt : kBiosEsc);
      e = alt ? next() : after;
      continue;
    }
    std::optional<uint16_t> key;
    if (e.kind == KeyEvent::Code && e.value == uint32_t(KEY_RESIZE)) resized = true;
    else key = e.kind == KeyEvent::Char ? BiosForChar(e.value) : BiosForCode(e.value);
    if (key) out.push_back(*key);
    e = next();
  }
  return resized;
}

}  // namespace pc::host
