#include "dialers/dial_windows.h"

#include <string>

#include "config/color_config.h"
#include "screen/textout.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/keys.h"
#include "shell/flags.h"

namespace dialers {

namespace {

constexpr int kNoticeId = 6;
constexpr int kValueCol = 12;

int InteriorAttr() { return config::ColorAttr(config::Colors.Interior); }
int BorderAttr() { return config::ColorAttr(config::Colors.Border); }

std::string Framed(std::string_view text) { return "\x10" + std::string(text) + "\x11"; }

// Row and col count from 1 inside the frame of the current window, so row 1, column 1 is InRow,
// InCol itself.
void WriteInterior(int row, int col, std::string_view text) {
  const screen::WindowRecord& w = screen::CurrentWindow();
  screen::WriteAt(w.InRow + row - 1, w.InCol + col - 1, screen::kKeepAttr, text);
}

}  // namespace

void OpenDialWindows(const DialWindows& w) {
  screen::OpenWindow(1, 15, w.statsRows, 50, InteriorAttr(), BorderAttr(), 3, w.statsId);
  screen::WriteFrameText(screen::kEdgeTop, screen::kAlignCentre, shell::ColorTable[12],
                         Framed("Dialing Statistics"));
  int row = 1;
  for (const char* label : w.labels) WriteInterior(row++, 1, label);
  screen::OpenWindow(w.displayRow, 1, w.displayRows, 80, InteriorAttr(), BorderAttr(), 3, kDisplayId);
  screen::WriteFrameText(screen::kEdgeTop, screen::kAlignCentre, shell::ColorTable[12],
                         Framed("Dialing Display"));
  screen::WriteFrameText(screen::kEdgeBottom, screen::kAlignCentre, shell::ColorTable[w.bottomColour],
                         Framed(w.bottomText));
}

void CloseDialWindows() {
  // CloseWindow takes no id, so one call is needed for each window OpenDialWindows opened.
  screen::CloseWindow();
  screen::CloseWindow();
}

void ShowStatistics(int statsId, std::initializer_list<std::string_view> values) {
  screen::ActivateWindow(statsId);
  int row = 1;
  // Values start at column 12, which leaves a label the 11 columns before it.
  for (std::string_view value : values) WriteInterior(row++, kValueCol, value);
  screen::ActivateWindow(kDisplayId);
}

void OpenNotice() { screen::OpenWindow(10, 14, 5, 52, InteriorAttr(), BorderAttr(), 7, kNoticeId); }

// What the line echoed into the notice may have left the cursor inside a
// row: the lines start on a row of their own, so that the three rows show
// them whole.
void WriteLines(std::initializer_list<const char*> lines) {
  if (screen::TextWhereX() != 1) screen::TextWriteLn();
  for (const char* line : lines) screen::TextWriteLn(line);
}

void CloseNotice(bool waitForKey) {
  if (waitForKey) serial::GetKey();
  screen::CloseWindow();
}

}  // namespace dialers
