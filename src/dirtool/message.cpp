#include "dirtool/message.h"

#include "dirtool/timer.h"
#include "dirtool/toolscreen.h"
#include "platform/pc.h"
#include "screen/windows.h"
#include "serial/keys.h"

namespace dirtool {

namespace {

constexpr int kBoxAttr = 0x7F;     // white on light grey
constexpr int kPromptAttr = 0xF4;  // blinking red on white
constexpr int kBoxStyle = 7;
constexpr int kBoxId = 6;
constexpr uint16_t kSliceMs = 100;

// The box is placed on the screen itself (the base window), so that it is
// centred and whole even when it opens over another window.
void OpenBoxOnScreen(int length) {
  const screen::WindowRecord& top = screen::CurrentWindow();
  const int row = 10 - (top.Row - 1);
  const int col = (80 - (length + 6)) / 2 - (top.Col - 1);
  ToolOpenWindow(row, col, 3, length + 6, kBoxAttr, kBoxAttr, kBoxStyle, kBoxId);
}

}  // namespace

void ShowTimedMessageMs(std::string_view text, uint32_t ms) {
  OpenBoxOnScreen(int(text.size()));
  ToolWriteAt(1, 1, screen::kKeepAttr, text);
  ToolWriteFrameText(screen::kEdgeBottom, screen::kAlignCentre, kPromptAttr, "Press Any Key");
  ResetSection(1);
  StartSection(1);
  const int64_t limit = int64_t(ms) * 1000;
  bool keyRead = false, over = false;
  while (!keyRead && !over) {
    if (pc::KeyPressed()) {
      serial::GetKey();
      keyRead = true;
    }
    int32_t count, total;
    GetSection(1, count, total);
    pc::Delay(kSliceMs);
    StopSection(1);
    StartSection(1);
    over = total > limit;
  }
  screen::CloseWindow();
  StopSection(1);
}

}  // namespace dirtool
