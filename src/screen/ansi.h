// The ANSI output channel: text from the line shown in the current window
// with the subset of ANSI X3.64 sequences that bulletin boards use (cursor
// movement, erase, colours, saved position, line wrap).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace screen {

// The interpreter's state, kept for the whole run: a sequence left open by
// one screen goes on with the next character written by another.
struct AnsiState {
  bool WrapOn = true;
  bool SavedValid = false;
  bool DigitPending = false;
  bool InSequence = false;
  std::string Params;  // one byte per parameter, at most 255
  uint8_t PrevChar = 0;
  uint8_t Number = 0;
  uint8_t SavedCol = 0, SavedRow = 0;
  // Every visible character through the video BIOS, as the direct writes
  // inside a row do it (their reference).
  bool CellsThroughBios = false;
};

extern AnsiState Ansi;

// Interprets one character.
void AnsiWriteChar(uint8_t ch);
// The channel: a write hands its characters, in order, to AnsiWriteChar.
void AnsiOut(uint8_t ch);
void AnsiOut(std::string_view text);

}  // namespace screen
