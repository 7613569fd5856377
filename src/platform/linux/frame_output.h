// The bytes of one frame for the real terminal, made from its terminfo
// strings: cursor addressing, one rendition per PC attribute, CP437 glyphs
// in the locale's encoding, scrolling. The presenter sends a frame in one
// write, so the terminal (and a multiplexer reading it) wakes once a frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/linux/colors.h"

namespace pc::host {

// A string capability of the current terminal; empty when it has none.
std::string TerminfoString(const char* name);

class FrameOutput {
 public:
  // Takes the strings of the terminal that ncurses has set up (set_term),
  // its size, and how PC colours show on it.
  void Load(const Palette& palette, int height, int width);
  // The terminal has a new size; where its cursor is is not known.
  void Resize(int height, int width);
  // Erases the terminal in its default colours.
  void Clear();
  void MoveTo(int row, int col);
  // The cursor to the top left, wherever the terminal has it.
  void Home();
  // A cell (character, attribute): a move when the cursor is elsewhere, the
  // rendition when it changes, then the glyph.
  void Cell(int row, int col, uint16_t cell, bool mono);
  // Text at the cursor in the terminal's default rendition.
  void Text(const std::string& text);
  // Moves the top rows rows of the terminal up by count; false (nothing
  // done) when the terminal has no way to scroll just them.
  bool ScrollUp(int rows, int count);
  // Writes what was built in one write; the next frame starts empty.
  void Flush(int fd);

 private:
  // A PC attribute as the terminal shows it: its video attributes (which
  // reset the colours too), then foreground and background, each sent only
  // when it differs from the one in force.
  struct Rendition {
    std::string attributes, foreground, background;
    int attributesKey = 0, foregroundKey = -1, backgroundKey = -1;
    bool blank = false;  // the glyph does not show
  };
  // A glyph in the locale's encoding; size 0 until it is first drawn.
  struct Glyph {
    std::array<char, 15> bytes;
    uint8_t size = 0;
  };
  const Rendition& RenditionOf(uint8_t attr, bool mono);
  Rendition MakeRendition(uint8_t attr, bool mono) const;
  const Glyph& GlyphOf(uint8_t ch);
  void UseRendition(const Rendition& r);
  void ForgetRendition();
  const std::string& CursorAddress(int row, int col);

  std::string out_;
  std::string clear_, csr_, ind_, sgr0_, cup_, setaf_, setab_;
  Palette palette_;
  // The renditions, glyphs and cursor addresses are made as they are first
  // needed: a screen uses a few of them, and a table of all would stay in
  // memory for nothing.
  std::array<uint16_t, 512> renditionAt_{};  // mono * 256 + attr -> 1 + index in renditions_; 0: not made
  std::vector<Rendition> renditions_;
  std::array<Glyph, 256> glyphs_{};
  std::unordered_map<uint32_t, std::string> addresses_;  // row * cols + col
  int lines_ = 0, cols_ = 0;
  bool lastCellScrolls_ = false;  // writing the terminal's last cell scrolls it
  int row_ = -1, col_ = -1;       // where the terminal's cursor is; -1 unknown
  // The rendition in force, as Rendition keys; -1 unknown.
  int attributes_ = -1, foreground_ = -1, background_ = -1;
};

}  // namespace pc::host
