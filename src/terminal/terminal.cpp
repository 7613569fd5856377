#include "terminal/terminal.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "config/color_config.h"
#include "dialers/city_dialer.h"
#include "dialers/telenet.h"
#include "platform/pc.h"
#include "screen/ansi.h"
#include "screen/textout.h"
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

// Hides the cursor while the action runs and shows it again afterwards. A key without an entry in
// the table does nothing and is not sent to the line.
void RunFunctionKey(uint16_t key) {
  screen::SetCursorHidden(kHideCursor);
  for (const FunctionKey& f : kFunctionKeys)
    if (f.key == key) f.action();
  screen::SetCursorHidden(kShowCursor);
}

// Bytes that may begin a ZMODEM download's header are held back while more
// follow, and let go when the line pauses for a second: longer than the
// batches a stream may come in, so that a header split across two is found.
constexpr double kHoldSeconds = 1;
constexpr uint8_t kEsc = 0x1B;
ZmodemOffer Offer;
std::optional<serial::Deadline> HeldUntil;
bool ToldNoReceiver = false;

// A held star shown at once: its cell, the cursor and the interpreter's
// state from before it, to take it back should the header come. So a
// prompt or a password's echo that ends in "*" is not a second late.
struct StarShown {
  int row, col;
  uint8_t cell[2];
  screen::AnsiState ansi;
};
std::vector<StarShown> ShownAhead;  // the first bytes held, on the screen

void Show(std::string_view bytes) {
  for (const char c : bytes)
    if (c != 0) screen::AnsiOut(uint8_t(c));
}

// A star can be taken back when it neither wraps nor scrolls (short of the
// window's right edge) nor ends a sequence, on the page the ANSI output
// writes.
bool StarCanBeTakenBack() {
  const screen::TextWindowRect& w = screen::TextWindow();
  const int row = screen::CursorRow(), col = screen::CursorCol();
  return screen::Video.WritePage == 0 && !screen::Ansi.InSequence && screen::Ansi.PrevChar != kEsc &&
         row >= w.Row1 && row <= w.Row2 && col >= w.Col1 && col < w.Col2;
}

void ShowStarsAhead() {
  const std::string_view held = Offer.Held();
  while (ShownAhead.size() < held.size() && held[ShownAhead.size()] == '*' && StarCanBeTakenBack()) {
    StarShown star{screen::CursorRow(), screen::CursorCol(), {}, screen::Ansi};
    screen::SaveBlock(star.row, star.col, 1, 1, star.cell);
    ShownAhead.push_back(std::move(star));
    screen::AnsiOut('*');
  }
}

// Held bytes let go of: the first of them may be on the screen already.
void LetGo(std::string_view bytes) {
  const size_t ahead = std::min(bytes.size(), ShownAhead.size());
  ShownAhead.erase(ShownAhead.begin(), ShownAhead.begin() + long(ahead));
  Show(bytes.substr(ahead));
}

// The header has come: its stars leave the screen as it was before them.
void TakeBackStars() {
  for (auto star = ShownAhead.rbegin(); star != ShownAhead.rend(); ++star) {
    screen::RestoreBlock(star->row, star->col, 1, 1, star->cell);
    screen::GotoRC(star->row, star->col);
    screen::Ansi = star->ansi;
  }
  ShownAhead.clear();
}

// A received character other than NUL is shown, all eight bits of it; the
// start of a ZMODEM send hands the line to the download.
void ShowReceived() {
  uint8_t c;
  if (!serial::ReceiveChar(c)) {
    if (Offer.Holding() && HeldUntil->Reached()) LetGo(Offer.Release());
    return;
  }
  bool offered = false;
  LetGo(Offer.Take(c, offered));
  if (offered) {
    TakeBackStars();
    return Show(ReceiveDownload(ToldNoReceiver));
  }
  if (!Offer.Holding()) return;
  HeldUntil = serial::Deadline::After(kHoldSeconds);
  ShowStarsAhead();
}

// An ordinary key (Enter, Backspace and Esc included) goes out as its code.
// Before a function key acts, what is held back is shown: it came before
// what the key does (a dial, leaving terminal mode), and is no header then.
void HandleKey(uint16_t key) {
  if (key < 0x100) return serial::SendChar(uint8_t(key));
  LetGo(Offer.Release());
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
