// The start-up steps that tests repeat on a fresh simulated PC.
#pragma once

#include "config/user_config.h"
#include "screen/ansi.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/driver.h"
#include "serial/reply.h"
#include "serial/ticks.h"
#include "shell/flags.h"

namespace test_support {

// The screen toolkit, the flags and the clock as a screen program sets them
// up: windows with the cursor off, the window error box installed.
inline void StartScreenProgram() {
  screen::InitVideo();
  screen::InitWindows(0x07, false);
  screen::SetWindowDefaults(screen::kWinCursorOff);
  screen::InstallWindowErrorReporter();
  shell::SetFlagDefaults();
  serial::InitTicks();
}

// The serial side of ZOLT206 before its port is opened: a cleared screen
// for the ANSI output, the driver's buffers, no seven-bit mask, the default
// configuration.
inline void StartSerialLine() {
  shell::SetFlagDefaults();
  screen::InitVideo();
  screen::InitWindows(0x07, true);
  screen::Ansi = screen::AnsiState{};
  serial::InitTicks();
  serial::SerialInit(8192, 1024, 0, 0, 0);
  serial::SevenBitMask = false;
  config::SetUserDefaults();
}

}  // namespace test_support
