#include "shell/status_check.h"

#include <string>

#include "config/color_config.h"
#include "dialers/handoff.h"
#include "dialers/telenet.h"
#include "directory/city_chooser.h"
#include "screen/attr.h"
#include "screen/textout.h"
#include "screen/windows.h"
#include "serial/driver.h"
#include "serial/keys.h"
#include "serial/reply.h"
#include "serial/ticks.h"
#include "shell/flags.h"
#include "shell/program.h"

namespace shell {

namespace {

// Of the last city's line the BBS Dialer gets this many characters (the
// countdown shows the whole line).
constexpr size_t kCityCodeCap = 5;

// Six lines, the last without a line break: with one line of what arrived
// before them they still fill the window's seven rows without scrolling.
constexpr const char* kCannotTell =
    "You are connected to something....\r\n"
    "...but I can't tell what!\r\n"
    "\r\n"
    "Press \"D\" to hang up and dial your\r\n"
    "local PcPursuit number, or tap any \r\n"
    "other key to enter into the main menu.";

// Telenet's command level answers a carriage return with "@".
bool AtTelenetPrompt() {
  if (serial::CharWaiting()) serial::EchoUntilQuiet();
  serial::SendChar('\r');
  return serial::WaitForText("@", 3, false) == 1;
}

// Hangs up twice, two seconds apart, dials the local Telenet number and
// runs the City flow. The dial's dialogue goes on the bare screen, whose
// attribute is black on black: it is written in light grey instead.
void RedialTelenet() {
  serial::HangUp();
  serial::WaitMs(2000);
  serial::HangUp();
  screen::SetTextAttr(0x07);
  dialers::DialTelenet();
  ResultText = CityFlow();
}

// Neither Telenet nor a last city: the user decides. The question starts
// on a line of its own after what the line showed.
void AskUser() {
  if (screen::TextWhereX() != 1) screen::TextWriteLn();
  screen::TextWrite(kCannotTell);
  const uint16_t key = serial::GetKey();
  screen::CloseWindow();
  if (key == 'D' || key == 'd') RedialTelenet();
}

}  // namespace

void OpenStartupWindow() {
  screen::OpenWindow(8, 12, 9, 56, screen::MakeAttr(0, uint8_t(config::Colors.Interior)),
                     screen::MakeAttr(0, uint8_t(config::Colors.Border)), 10, 6);
}

void StatusCheck() {
  if (!serial::CarrierPresent() && !IgnoreCarrier) return;
  OpenStartupWindow();
  screen::WriteFrameText(screen::kEdgeTop, screen::kAlignCentre, ColorTable[12],
                         "\x10 Checking current status \x11");
  if (AtTelenetPrompt()) {
    screen::CloseWindow();
    ResultText = CityFlow();
    return;
  }
  const std::string city = dialers::ReadLastCity().substr(0, kCityCodeCap);
  if (city.empty()) return AskUser();
  screen::CloseWindow();
  ResultText = directory::ChooseCity(city, BbsDialerMode);
}

}  // namespace shell
