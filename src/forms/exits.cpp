#include "forms/exits.h"

#include "platform/pc.h"
#include "screen/textout.h"
#include "screen/video.h"
#include "shell/flags.h"

namespace config {
// The configuration library closes "ZOLT206.CFG"; a program built without it
// has no configuration file open.
[[gnu::weak]] void CloseCfgFile() {}
}  // namespace config

namespace forms {

namespace {

// The serial line: the driver gives the port back (DTR dropped unless
// shell::Returning) and discards what is still arriving; a port never opened
// is left alone. SERIAL: ClosePort(!shell::Returning) and PurgeInput from
// serial/driver.h, when PortIsOpen(), go here once zolt_serial links.
void GiveBackSerialPort() {}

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
  config::CloseCfgFile();
  ExitProgram();
}

}  // namespace forms
