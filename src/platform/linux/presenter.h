// The screen presenter: draws the emulated text screen on the real terminal,
// which ncursesw sets up and reads keys from. A frame draws only the cells
// that changed since the last one (rows that moved up are scrolled on the
// terminal) and goes out in one write.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/colors.h"
#include "platform/linux/frame_output.h"
#include "platform/linux/keys.h"

struct screen;  // ncurses' SCREEN

namespace pc {
class Machine;
}

namespace pc::host {

// One picture of the emulated screen: cells (character, attribute) row by
// row, the BIOS cursor (0-based) and its shape word.
struct Frame {
  const uint8_t* cells = nullptr;
  int rows = 25, cols = 80;
  int cursorRow = 0, cursorCol = 0;
  uint16_t cursorShape = 0x0607;
  bool mono = false;  // video mode 7
};

// The displayed page of the machine's video memory.
Frame FrameOf(const Machine& machine);

// The keys that leave a program while the terminal is too small for its
// screen: q, Esc and Ctrl-C.
bool LeavesTooSmallTerminal(uint16_t biosKey);

class Presenter {
 public:
  // Takes the terminal on the given streams (type: a terminfo name, nullptr
  // for $TERM). Returns nullptr and an explanation when it cannot.
  static std::unique_ptr<Presenter> Open(FILE* out, FILE* in, const char* type, std::string& error);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  bool HasColours() const { return colours_.colour; }
  int InputFd() const;
  // The next key event waiting at the terminal, without waiting for one.
  KeyEvent ReadEvent();
  // Draws the frame; returns the number of cells written to the terminal.
  int Draw(const Frame& frame);
  // The terminal changed its size (or was used by another program): the
  // next Draw paints everything.
  void NoteResize() { repaintAll_ = true; }
  // The last frame did not fit, and the terminal is still smaller than it:
  // the request to enlarge it is shown instead of the screen.
  bool TooSmall() const;
  // What the request says on standard error when the program is left from
  // it: "terminal too small (80x24; 80x25 needed)".
  std::string TooSmallReason() const;
  // Gives the terminal back for a while (another program runs) and takes it
  // again; the next Draw paints everything.
  void Suspend();
  void Resume();
  void Bell();
  // Gives the terminal back for good: attributes reset, cursor visible, the
  // alternate screen left. Further calls do nothing.
  void Close();
  // The terminal's own sequences that do what Close does, for a crash.
  const std::string& RestoreSequence() const { return restoreSequence_; }

 private:
  Presenter() = default;
  void Setup();
  void ShowEnlargeRequest(const Frame& frame);
  void SetCursorVisibility(int visibility);
  void LeaveTerminal();
  void PlaceCursor(const Frame& frame, bool cellsChanged);
  bool RowShown(const Frame& frame, int frameRow, int shadowRow) const;
  int RowsScrolled(const Frame& frame) const;
  void Scroll(const Frame& frame, int rows);

  screen* screen_ = nullptr;
  FILE* in_ = nullptr;
  int outFd_ = -1;
  Palette colours_;
  FrameOutput output_;
  std::vector<uint32_t> shadow_;  // what the terminal shows; kUnknown = must draw
  int shadowCols_ = 0;
  int neededRows_ = 0, neededCols_ = 0;  // the frame that did not fit
  bool repaintAll_ = true, tooSmall_ = false, shadowMono_ = false;
  int cursorRow_ = -1, cursorCol_ = -1, cursorVisibility_ = -1;
  std::string restoreSequence_;
};

}  // namespace pc::host
