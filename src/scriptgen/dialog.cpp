// The question dialog of ZOLTGEN: ordinary text lines in a window, answered
// by single keys and lines typed as on the console.
#include <string>

#include "config/color_config.h"
#include "forms/text.h"
#include "screen/attr.h"
#include "scriptgen/generator.h"
#include "screen/textout.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/keys.h"
#include "shell/flags.h"

namespace scriptgen {

namespace {

constexpr uint16_t kHideCursor = 0x2000;
constexpr uint16_t kShowCursor = 0;

// A line read as the console does: characters are echoed, Backspace takes
// the last one back, Enter ends the line.
std::string ReadLine() {
  std::string line;
  for (;;) {
    const uint16_t key = serial::GetKey();
    if (key == serial::kKeyEnter) break;
    if (key == serial::kKeyBackspace) {
      // Nothing of the answer is left to erase, and going on would wipe out the prompt.
      if (line.empty()) continue;
      line.pop_back();
      screen::TextWrite("\b \b");
    } else if (key >= 0x20 && key <= 0xFF && line.size() < forms::kMaxText) {
      // Other control keys and codes above 0xFF are dropped. Once the line holds kMaxText
      // characters, further ones are neither stored nor echoed.
      line += char(key);
      screen::TextWriteChar(uint8_t(key));
    }
  }
  screen::TextWriteLn();
  return line;
}

// The window's inside cleared; its texts start after an empty line.
void FreshPage() {
  screen::ClearWindow();
  screen::TextWriteLn();
}

void OpenDialog() {
  screen::OpenWindow(8, 5, 9, 70, screen::MakeAttr(0, uint8_t(config::Colors.Interior)),
                     screen::MakeAttr(0, uint8_t(config::Colors.Border)), 10, 6);
  screen::WriteFrameText(screen::kEdgeTop, screen::kAlignCentre, shell::ColorTable[12], "\x10 ZOLTGEN \x11");
  // This has to follow OpenWindow, which ends by setting the new window's own cursor shape.
  screen::SetCursorHidden(kHideCursor);
  screen::TextWriteLn();
}

void AskSpeed() {
  screen::TextWriteLn(" Do you want a (1)200 baud or a (2)400 baud script?");
  const bool fast = serial::GetKey() == '2';
  Values.SpeedChoice = fast ? '2' : '1';
  Values.ScriptSpeed = fast ? 2400 : 1200;
  // ScriptName must already be "ZOLT" plus its extension. Position 4 is just behind "ZOLT", so key
  // 2 puts "-24" between name and extension; other keys count as 1200 baud.
  ScriptName.insert(4, fast ? "-24" : "-12");
}

void AskConnectMessage() {
  FreshPage();
  screen::SetCursorHidden(kShowCursor);
  screen::TextWriteLn(" What is your modem's connect message (usually CONNECT)?");
  screen::TextWriteLn(" You can just hit enter if it is \"CONNECT\"...");
  screen::TextWriteLn(" --(remember to enter EXACTLY, case counts)--");
  screen::TextWrite(" --> ");
  Values.ConnectMessage = ReadLine();
  // The scripts thus get a connect text even when Enter is the only key pressed.
  if (Values.ConnectMessage.empty()) Values.ConnectMessage = "CONNECT";
}

void AskLink() {
  FreshPage();
  screen::TextWriteLn(" Do you want the script to be a (L)ink to your comm ");
  screen::TextWriteLn(" program's dialing directory, or do the dialup (I)tself? ");
  const uint16_t key = serial::GetKey();
  const bool known = key == 'I' || key == 'i' || key == 'L' || key == 'l';
  // The letter keeps the case it was typed in, so 'l' and 'L' both occur; an unknown key counts as
  // 'I'.
  Values.LinkAnswer = known ? char(key) : 'I';
}

void AskAccess800() {
  FreshPage();
  screen::TextWrite(" What is your local area code (xxx)? ");
  Values.AreaCode = ReadLine();
  screen::TextWrite(" What is your local exchange (yyy)? ");
  Values.Exchange = ReadLine();
}

void TellName() {
  FreshPage();
  screen::SetCursorHidden(kHideCursor);
  screen::TextWriteLn("  The script generated will have the name " + ScriptName + ".");
  screen::TextWriteLn("  If you wish to change this, then rename it from DOS.");
  screen::TextWriteLn("             Press <ENTER> to continue.");
  serial::GetKey();
  // CloseWindow afterwards activates the window below, which brings back that window's stored
  // shape.
  screen::SetCursorHidden(kShowCursor);
}

}  // namespace

// WriteScript sets ScriptName beforehand. AskSpeed must precede TellName, which shows the name
// with the speed in it. The area code and exchange are asked for only if Flag800, taken from the
// configuration, is set.
void AskQuestions() {
  OpenDialog();
  AskSpeed();
  AskConnectMessage();
  AskLink();
  if (Values.Flag800) AskAccess800();
  TellName();
  screen::CloseWindow();
}

}  // namespace scriptgen
