#include "terminal/terminal.h"

#include <optional>

#include "config/color_config.h"
#include "dialers/city_dialer.h"
#include "dialers/telenet.h"
#include "platform/pc.h"
#include "screen/ansi.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/driver.h"
#include "serial/keys.h"
#include "serial/reply.h"
#include "serial/ticks.h"
#include "terminal/dos_shell.h"
#include "terminal/help_screen.h"
#include "terminal/zmodem.h"

namespace terminal {

namespace {

constexpr int kTerminalId = 5;
constexpr uint16_t kShowCursor = 0, kHideCursor = 0x2000;

// Set while terminal mode runs; only F10 clears it.
bool Running = false;

struct FunctionKey {
  uint16_t key;
  void (*action)();
};

constexpr FunctionKey kFunctionKeys[] = {
    {serial::kKeyF1, ShowHelpScreen},
    {serial::kKeyF2, dialers::DialTelenet},
    {serial::kKeyF3, [] { dialers::DisconnectCity(); }},
    {serial::kKeyF4, serial::HangUp},
    {serial::kKeyF5, ShellFromTerminal},
    {serial::kKeyF6, serial::SendBreak},
    {serial::kKeyF7, [] { serial::SetProtocol('2'); }},
    {serial::kKeyF8, [] { serial::SetProtocol('N'); }},
    {serial::kKeyF9, [] { serial::SetProtocol('1'); }},
    {serial::kKeyF10, [] { Running = false; }},
};

void RunFunctionKey(uint16_t key) {
  screen::SetCursorHidden(kHideCursor);
  for (const FunctionKey& f : kFunctionKeys)
    if (f.key == key) f.action();
  screen::SetCursorHidden(kShowCursor);
}

// Bytes that may begin a ZMODEM download's header are held back while more
// follow, and shown when the line pauses for a second: longer than the
// batches a stream may come in.
constexpr double kHoldSeconds = 1;
ZmodemOffer Offer;
std::optional<serial::Deadline> HeldUntil;
bool ToldNoReceiver = false;

void Show(std::string_view bytes) {
  for (const char c : bytes)
    if (c != 0) screen::AnsiOut(uint8_t(c));
}

// A received character other than NUL is shown, all eight bits of it; the
// start of a ZMODEM send hands the line to the download.
void ShowReceived() {
  uint8_t c;
  if (!serial::ReceiveChar(c)) {
    if (Offer.Holding() && HeldUntil->Reached()) Show(Offer.Release());
    return;
  }
  bool offered = false;
  Show(Offer.Take(c, offered));
  if (Offer.Holding()) HeldUntil = serial::Deadline::After(kHoldSeconds);
  if (offered) Show(ReceiveDownload(ToldNoReceiver));
}

// An ordinary key (Enter, Backspace and Esc included) goes out as its code.
// Before a function key acts, what is held back is shown: it came before
// what the key does (a dial, leaving terminal mode), and is no header then.
void HandleKey(uint16_t key) {
  if (key < 0x100) return serial::SendChar(uint8_t(key));
  Show(Offer.Release());
  RunFunctionKey(key);
}

}  // namespace

std::string Terminal() {
  screen::OpenWindow(1, 1, 25, 80, config::ColorAttr(config::Colors.Interior),
                     config::ColorAttr(config::Colors.Border), 0, kTerminalId);
  screen::SetCursorHidden(kShowCursor);
  Running = true;
  ToldNoReceiver = false;
  while (Running) {
    ShowReceived();
    if (pc::KeyPressed()) HandleKey(serial::GetKey());
  }
  screen::CloseWindow();
  screen::SetCursorHidden(kHideCursor);
  return "";
}

}  // namespace terminal
