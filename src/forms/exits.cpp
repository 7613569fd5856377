#include "forms/exits.h"

#include "platform/pc.h"
#include "screen/textout.h"
#include "screen/video.h"
#include "serial/driver.h"
#include "shell/flags.h"

namespace forms {

namespace {

void (*g_closeConfigFile)() = nullptr;

// The port goes back as it was found, hung up unless the communications
// program is to keep the line ("-D"); what still arrives is discarded. A
// port never opened (ZOLTGEN) is left alone.
void GiveBackSerialPort() {
  if (!serial::PortIsOpen()) return;
  serial::ClosePort(!shell::Returning);
  serial::PurgeInput();
}

}  // namespace

void ExitProgram() {
  GiveBackSerialPort();
  screen::SetCursorHidden(0);
  screen::SetTextWindow(1, 1, screen::Video.Cols, screen::Video.Rows);
  screen::SetTextAttr(3);
  screen::TextClrScr();
  pc::Halt(0);
}

void ExitClosingConfig() {
  if (g_closeConfigFile) g_closeConfigFile();
  ExitProgram();
}

void SetConfigFileCloser(void (*close)()) { g_closeConfigFile = close; }

}  // namespace forms
