/*
 * Sets up the timer, screen and windows once, then shows the menu again after each conversion that
 * returns, until the user picks exit.
 */
#include "dirtool/zolttool.h"

#include "dirtool/convert.h"
#include "dirtool/timer.h"
#include "dirtool/tool_menu.h"
#include "dirtool/toolscreen.h"
#include "platform/pc.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace dirtool {

namespace {

void StartUp() {
  StartSectionTimer();
  screen::InitVideo();
  screen::InitWindows(3, false);
  screen::InstallWindowErrorReporter();
  screen::SetWindowDefaults(screen::kWinCursorOff);
  SaveFieldCursors();
  screen::SetCursorHidden(0x2000);
  screen::ClearWindow();
}

}  // namespace

void ZoltToolMain() {
  StartUp();
  for (;;) {
    switch (RunToolMenu(kToolMenu)) {
      case '1': ConvertFiles(Direction::Export); break;
      case '2': ConvertFiles(Direction::Import); break;
      // RunToolMenu returns only hot keys of the menu, so this is E; the timer chip is restored
      // before the halt.
      default:
        StopSectionTimer();
        pc::Halt(0);
    }
  }
}

}  // namespace dirtool
