#include "shell/startup.h"

#include "config/color_config.h"
#include "config/user_config.h"
#include "forms/exits.h"
#include "platform/pc.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/clock.h"
#include "shell/flags.h"

namespace shell {

namespace {

// 1. The subsystems: video detection (which also settles the cursor shape),
// the window toolkit's error box ending through ExitClosingConfig, and the
// multitasker, found at the first time slice given up.
void InitSubsystems() {
  screen::InitVideo();
  screen::SetFatalExit(forms::ExitClosingConfig);
  screen::InstallWindowErrorReporter();
  serial::MultitaskerKind = serial::kMultitaskerUnknown;
}

// 2. Flags, the display's colours and the colour configuration's defaults
// (the notices shown while the user configuration loads use them).
void SetDefaults() {
  SetFlagDefaults();
  config::SetColorDefaults();
}

// 3. The command line.
void ReadCommandLine() { ReadOptions(pc::Args()); }

// 5. Under DESQview the screen is written into its shadow buffer.
void UseMultitaskerVideoBuffer() {
  if (!serial::DetectVideoBuffer() || serial::VideoEnvironment != 2) return;
  screen::Video.BaseSegment = serial::ShadowBuffer.Segment;
  screen::Video.BufferSegment = serial::ShadowBuffer.Segment;
  screen::Video.BufferOffset = serial::ShadowBuffer.Offset;
}

// 6. The window stack over a blank black screen, windows without a cursor.
void InitScreen() {
  screen::InitWindows(0, false);
  screen::SetWindowDefaults(screen::kWinCursorOff);
  screen::FillBlock(1, 1, screen::Video.Rows, screen::Video.Cols, 0, ' ');
  screen::SetCursorHidden(0x2000);
}

// 7. "ZOLT206.CFG" and "ZOLT206.CLR" (each opens its editor when missing),
// then the tick clock.
void LoadConfiguration() {
  config::LoadUserConfig(ForceConfig);
  config::LoadColorConfig();
  serial::InitTicks();
}

}  // namespace

void StartUp() {
  InitSubsystems();
  SetDefaults();
  ReadCommandLine();
  UseMultitaskerVideoBuffer();
  InitScreen();
  LoadConfiguration();
}

}  // namespace shell
