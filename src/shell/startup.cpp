#include "shell/startup.h"

#include <algorithm>
#include <string>

#include "config/color_config.h"
#include "config/user_config.h"
#include "diag/error_report.h"
#include "forms/exits.h"
#include "platform/pc.h"
#include "screen/ansi.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/driver.h"
#include "serial/keys.h"
#include "serial/multitasker.h"
#include "serial/reply.h"
#include "screen/textout.h"
#include "serial/ticks.h"
#include "shell/flags.h"
#include "shell/status_check.h"

namespace shell {

namespace {

// 1. The subsystems: video detection (which also settles the cursor shape),
// the ANSI channel outside any sequence, the window toolkit's error box
// ending through ExitClosingConfig, the run-time error report, and the
// multitasker, found at the first time slice given up. An outside request to
// end (a signal) ends as Exit does.
void InitSubsystems() {
  screen::InitVideo();
  screen::Ansi = screen::AnsiState{};
  forms::SetConfigFileCloser(config::CloseCfgFile);
  screen::SetFatalExit(forms::ExitClosingConfig);
  screen::InstallWindowErrorReporter();
  diag::InstallErrorReport();
  pc::SetEndRequestProc(forms::ExitProgram);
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

// 4. The serial driver's buffers and flow-control levels, a BREAK of two
// seconds, all eight bits of what arrives; console text through the video
// BIOS.
void InitSerialBuffers() {
  serial::SerialInit(8192, 1024, 0, 0, 0);
  serial::BreakLength = 200;
  serial::SevenBitMask = false;
  screen::SetTextBiosOutput(true);
}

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
// then the tick clock. In ZOLT206 every edit of the user configuration
// restarts the serial port with the new settings.
void LoadConfiguration() {
  config::RestartSerialAfterEdit = true;
  config::LoadUserConfig(ForceConfig);
  config::LoadColorConfig();
  serial::InitTicks();
}

// 8. Port 4, and port 3 when the BIOS lists no address for it, take the
// driver's built-in address, interrupt line and vector.
void InstallBuiltInPorts() {
  if (!serial::PortKnownToBios(3)) serial::SetPortConfig(3, -1, -1, -1);
  serial::SetPortConfig(4, -1, -1, -1);
}

constexpr const char* kPortNotOpened[] = {
    "    *** Comm port not properly opened ***",
    "",
    " Most likely cause is incorrect assignment of your",
    " communications port, check your port number in the",
    " user configuration (Selection \"U\" from main menu).",
    " ***               Press any key                ***",
};

// The device's own reason, on the screen's last row below the window while
// it is up (the row is blank then: the screen was cleared at the start).
void ShowPortReason(const std::string& reason) {
  const int row = screen::Video.Rows, cols = screen::Video.Cols;
  if (reason.empty()) return;
  screen::WriteAt(row, 1, ColorTable[14], reason.substr(0, size_t(cols)));
}

void ClearPortReason() { screen::FillBlock(screen::Video.Rows, 1, 1, screen::Video.Cols, 0, ' '); }

// 9. The configured port; when it cannot be opened the user is told and the
// program goes on with the line closed.
void OpenSerialPort() {
  if (serial::OpenConfiguredPort()) return;
  OpenStartupWindow();
  for (const char* line : kPortNotOpened) screen::TextWriteLn(line);
  ShowPortReason(pc::LineOpenError(std::clamp<int>(config::Cfg.Port, 1, 4)));  // as OpenPort takes it
  serial::GetKey();
  ClearPortReason();
  screen::CloseWindow();
}

// 10 and 11. With "-D" the speed and format found on the port become the
// configured ones; then the line takes them.
void SetLine() {
  if (Returning) serial::AdoptPortSettings();
  serial::SetConfiguredLine();
  ResultText.clear();
}

}  // namespace

void StartUp() {
  InitSubsystems();
  SetDefaults();
  ReadCommandLine();
  InitSerialBuffers();
  UseMultitaskerVideoBuffer();
  InitScreen();
  LoadConfiguration();
  InstallBuiltInPorts();
  OpenSerialPort();
  SetLine();
}

}  // namespace shell
