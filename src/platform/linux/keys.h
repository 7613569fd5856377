// Terminal keys as BIOS key codes (high byte scan code, low byte character;
// an extended key has character 0). Ordinary characters carry no scan code.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace pc::host {

// One result of the terminal's key reader (ncurses' wget_wch): a character,
// a decoded key (KEY_UP, KEY_F(1), KEY_RESIZE, ...), or nothing waiting.
struct KeyEvent {
  enum Kind : uint8_t { None, Char, Code };
  Kind kind = None;
  uint32_t value = 0;
};

inline constexpr uint16_t kBiosEsc = 0x001B;

// A decoded key (KEY_*), a typed character (Unicode, CR, DEL), and a key
// that followed a bare Esc at once (the terminal's Alt prefix).
std::optional<uint16_t> BiosForCode(uint32_t code);
std::optional<uint16_t> BiosForChar(char32_t ch);
std::optional<uint16_t> BiosForAlt(const KeyEvent& after);

// Teaches the current ncurses screen the sequences common terminals send
// for the cursor, editing and function keys, where its terminal
// description lacks them.
void DefineKnownSequences();

// Reads events from next until it has none and appends their BIOS codes to
// out. An Esc followed at once by a letter, digit, punctuation key, Enter
// or Backspace is that Alt key, an extended key; any other Esc is the Esc
// key. Returns true when the terminal changed its size.
bool DecodeKeys(const std::function<KeyEvent()>& next, std::deque<uint16_t>& out);

}  // namespace pc::host
