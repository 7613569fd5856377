// Places inside the current window's interior, counted from 1 at its
// top-left cell, as the directory screens give them.
#pragma once

#include <string_view>

#include "screen/video.h"
#include "screen/windows.h"

namespace directory {

struct ScreenPlace {
  int row, col;
};

inline ScreenPlace InWindow(int row, int col) {
  const screen::WindowRecord& w = screen::CurrentWindow();
  return {w.InRow + row - 1, w.InCol + col - 1};
}

inline void WriteInWindow(int row, int col, int attr, std::string_view text) {
  const ScreenPlace p = InWindow(row, col);
  screen::WriteAt(p.row, p.col, attr, text);
}

inline void FillInWindow(int row, int col, int rows, int cols, int attr) {
  const ScreenPlace p = InWindow(row, col);
  screen::FillBlock(p.row, p.col, rows, cols, attr, ' ');
}

}  // namespace directory
