// ZoltTool's screen calls: rows and columns count from the top window's outer
// top-left corner (row 0, column 0 is the corner of its frame), and on a
// monochrome screen (video mode 7) windows, frame texts and written texts
// take attribute 3 whatever attribute is given. Attribute blocks, the cursor
// and attribute reads use the same coordinates without the monochrome rule.
#pragma once

#include <cstdint>
#include <string_view>

namespace dirtool {

constexpr int kMonoAttr = 3;

bool MonochromeScreen();
// attr, or 3 on a monochrome screen.
int ToolAttr(int attr);

void ToolOpenWindow(int row, int col, int rows, int cols, int windowAttr, int borderAttr,
                    int borderStyle, int id);
void ToolWriteFrameText(int edge, int align, int attr, std::string_view text);
void ToolWriteAt(int row, int col, int attr, std::string_view text);
void ToolSetAttrBlock(int row, int col, int rows, int cols, int attr);
void ToolGotoRC(int row, int col);
uint8_t ToolReadScreenAttr(int row, int col);

// The cursor shapes of the text fields, saved at start-up.
struct FieldCursors {
  uint16_t Normal = 0x0607;
  uint16_t Insert = 0x0307;
};
extern FieldCursors SavedCursors;
// Takes the cursor shape shown now as the normal one; the insert shape
// covers the lower half of the cell.
void SaveFieldCursors();

}  // namespace dirtool
