/*
 * Turns the tool's window-relative places into screen places and passes the calls on to the screen
 * library. The origin is read from the current window at each call, so the same row and column
 * mean another cell once a window is opened or closed.
 */
#include "dirtool/toolscreen.h"

#include "screen/video.h"
#include "screen/windows.h"

namespace dirtool {

FieldCursors SavedCursors;

namespace {

int AbsRow(int row) { return screen::CurrentWindow().Row + row; }
int AbsCol(int col) { return screen::CurrentWindow().Col + col; }

}  // namespace

bool MonochromeScreen() { return screen::Video.VideoMode == 7; }

// On a monochrome screen this replaces screen::kKeepAttr too.
int ToolAttr(int attr) { return MonochromeScreen() ? kMonoAttr : attr; }

void ToolOpenWindow(int row, int col, int rows, int cols, int windowAttr, int borderAttr,
                    int borderStyle, int id) {
  // The place is worked out before the new window exists, so it counts from the window that is on
  // top until then.
  screen::OpenWindow(AbsRow(row), AbsCol(col), rows, cols, ToolAttr(windowAttr), ToolAttr(borderAttr),
                     borderStyle, id);
}

void ToolWriteFrameText(int edge, int align, int attr, std::string_view text) {
  screen::WriteFrameText(edge, align, ToolAttr(attr), text);
}

void ToolWriteAt(int row, int col, int attr, std::string_view text) {
  screen::WriteAt(AbsRow(row), AbsCol(col), ToolAttr(attr), text);
}

void ToolSetAttrBlock(int row, int col, int rows, int cols, int attr) {
  screen::SetAttrBlock(AbsRow(row), AbsCol(col), rows, cols, attr);
}

void ToolGotoRC(int row, int col) { screen::GotoRC(AbsRow(row), AbsCol(col)); }

uint8_t ToolReadScreenAttr(int row, int col) { return screen::ReadScreenAttr(AbsRow(row), AbsCol(col)); }

void SaveFieldCursors() {
  const uint16_t shape = screen::GetCursorShape() & 0x1F1F;  // without the hide bits
  const uint16_t last = shape & 0xFF;
  SavedCursors.Normal = shape;
  // The shape holds the first scan line in the high byte and the last in the low one: 0x0607 gives
  // 7 / 2 = 3, hence 0x0307.
  SavedCursors.Insert = uint16_t(((last / 2) << 8) | last);
}

}  // namespace dirtool
