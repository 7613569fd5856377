#include "forms/exits.h"

#include "config/user_config.h"
#include "platform/pc.h"
#include "screen/textout.h"
#include "screen/video.h"
#include "serial/driver.h"
#include "shell/flags.h"

namespace forms {

namespace {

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
  config::CloseCfgFile();
  ExitProgram();
}

}  // namespace forms
