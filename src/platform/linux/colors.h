// PC text attributes as terminal colours and video attributes.
#pragma once

#include <cstdint>

namespace pc::host {

// What the terminal offers.
struct Palette {
  bool colour = true;  // false: draw the monochrome adapter's look
  int colours = 8;     // COLORS
  int pairs = 64;      // COLOR_PAIRS
};

// How one cell is drawn.
struct CellStyle {
  short pair = 0;  // colour pair number (0: the terminal's default pair)
  bool bold = false, blink = false, reverse = false, underline = false;
  bool blank = false;  // the character does not show (monochrome black on black)
  bool operator==(const CellStyle&) const = default;
};

// A PC colour number (bit 0 blue, 1 green, 2 red, 3 bright) as a terminal
// colour number (bit 0 red, 1 green, 2 blue, 3 bright): red and blue swap.
constexpr int TerminalColour(int pcColour) {
  return (pcColour & 0x0A) | ((pcColour & 1) << 2) | ((pcColour >> 2) & 1);
}

// With 16 colours and enough pairs every foreground has its own colour;
// with 8, a bright foreground is drawn bold.
constexpr bool HasBrightColours(const Palette& p) { return p.colours >= 16 && p.pairs > 128; }

// The colour pair that draws PC foreground fg (0..15) on background bg (0..7).
// With 8 colours the pair is bg * 8 + fg, pair 0 being set to black on black.
constexpr short PairFor(int fg, int bg, const Palette& p) {
  if (HasBrightColours(p)) return short(1 + bg * 16 + fg);
  return short(bg * 8 + (fg & 7));
}

// Attribute byte: bits 0-3 foreground, 4-6 background, 7 blink.
CellStyle StyleFor(uint8_t attr, const Palette& p);

}  // namespace pc::host
