// The browser's screen, its main loop and its two ends.
#include "directory/browser.h"

#include <algorithm>

#include "config/color_config.h"
#include "directory/browser_state.h"
#include "directory/window_text.h"
#include "forms/exits.h"
#include "forms/text.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/keys.h"
#include "shell/flags.h"

namespace directory {

namespace browser {

namespace {

using config::ColorAttr;
using config::Colors;

constexpr const char* kCommandLines[] = {
    " [A] = add an entry        [C] = clear all tags       [D] = delete an entry   ",
    " [H] = disconnect city     [K] = kill entry           [M] = make a new dir    ",
    " [E] = edit entry          [T] = set all tags         [1] = set modem to 7E1  ",
    " [SP] = toggle queue tag   [S] = Switch sorting       [N] = set modem to 8N1 ",
    " [CR] = start dialing      [ESC] = exit               [2] = set modem to 8N2",
};

// The list and command windows' frame character (border style 11).
constexpr int kFrameStyle = 11;
constexpr uint8_t kFrameChar = 0xB1;

// The columns of a list row. Each text is written as stored, filled out
// with blanks to its column's width so that no part of an entry shown there
// before stays behind.
struct Column {
  int col;
  size_t width;
  std::string DirEntry::*field;
  uint16_t config::ColorConfig::*colour;
};
constexpr Column kNumberColumn = {2, 14, &DirEntry::Number, &config::ColorConfig::Col1Name};
constexpr Column kTextColumns[] = {
    {17, 30, &DirEntry::Name, &config::ColorConfig::Col2Description},
    {48, 3, &DirEntry::LineFormat, &config::ColorConfig::Col3DataParityStop},
    {52, 12, &DirEntry::Script, &config::ColorConfig::Col4ScriptName},
    {65, 5, &DirEntry::LastDate, &config::ColorConfig::Col5LastDate},
    {74, 5, &DirEntry::LastTime, &config::ColorConfig::Col6LastTime},
};
constexpr int k2400Col = 8;
constexpr int kListCols = 78;

std::string Fit(std::string_view text, size_t width) { return forms::PadTo(text.substr(0, width), width); }

// Number, with "(2400)" over it for a 2400 bit/s city.
void WriteNumber(int row, const DirEntry& e, int attr) {
  WriteInWindow(row, kNumberColumn.col, attr, Fit(e.Number, kNumberColumn.width));
  if (!e.Name.empty() && e.Name[0] == '#') WriteInWindow(row, k2400Col, attr, "(2400)");
}

void WriteTagAt(int row, const DirEntry& e) {
  if (e.Tagged) WriteInWindow(row, 1, ColorAttr(Colors.Col0Tag), "+");
  else WriteInWindow(row, 1, screen::kKeepAttr, " ");
}

void WriteRow(int row, const DirEntry& e) {
  WriteTagAt(row, e);
  WriteNumber(row, e, ColorAttr(Colors.*kNumberColumn.colour));
  for (const Column& c : kTextColumns) WriteInWindow(row, c.col, ColorAttr(Colors.*c.colour), Fit(e.*c.field, c.width));
}

void OpenWindows(const Browser& b) {
  const int interior = ColorAttr(Colors.Interior), border = ColorAttr(Colors.Border);
  screen::OpenWindow(19, 1, 7, 80, interior, border, kFrameStyle, kCommandWindow);
  int row = 1;
  for (const char* line : kCommandLines) WriteInWindow(row++, 1, interior, line);
  if (b.mode.Mode != kBbsDialer) WriteInWindow(2, 54, (Colors.Border & 0xF0) | 15, "*");
  screen::OpenWindow(1, 1, 19, 80, interior, border, kFrameStyle, kListWindow);
  WriteTitle(b);
}

// The highlighted row while a key is awaited, then its normal colours.
uint16_t ReadKeyOnCurrentRow(Browser& b) {
  b.row = std::min(b.row, kPageRows);
  const bool shown = b.list.Head != nullptr;
  if (shown) WriteNumber(b.row, b.current->Entry, shell::FieldAttr);
  const uint16_t key = b.autoDial && shown ? serial::kKeyEnter : serial::GetKey();
  if (shown) WriteNumber(b.row, b.current->Entry, ColorAttr(Colors.*kNumberColumn.colour));
  return key;
}

void RunLoop(Browser& b) {
  while (!b.done) {
    const PageMove move = ActOnKey(b, ReadKeyOnCurrentRow(b));
    if (!b.list.Head) screen::ClearWindow();
    else ApplyPageMove(b, move);
  }
}

// Closes the windows, saves, and ends the program when a connection is to
// be kept for the communications program.
std::string Finish(Browser& b) {
  screen::CloseWindow();
  screen::CloseWindow();
  if (b.modified && !shell::NoSave) SaveDirectory(b.fileName, b.list);
  if (b.dialed && b.result == shell::kConnectionMark && shell::Returning) forms::ExitProgram();
  FreeDirectory(b.list);
  return b.result;
}

}  // namespace

void DrawPage(Browser& b) {
  const DirNode* last = b.list.Head->Prev;
  DirNode* node = b.top;
  int row = 1;
  for (;; node = node->Next) {
    WriteRow(row, node->Entry);
    b.bottom = node;
    if (node == last || row == kPageRows) break;
    ++row;
  }
  if (row < kPageRows) FillInWindow(row + 1, 1, kPageRows - row, kListCols, ColorAttr(Colors.Col1Name));
}

void ApplyPageMove(Browser& b, PageMove move) {
  if (move == PageMove::None) return;
  if (move == PageMove::FirstRow) b.row = 1;
  if (move == PageMove::LastRow) b.row = kPageRows;
  DrawPage(b);
}

// The mark as Space changes it: the blank too in Col0Tag.
void WriteTag(const Browser& b) {
  WriteInWindow(b.row, 1, ColorAttr(Colors.Col0Tag), b.current->Entry.Tagged ? "+" : " ");
}

void WriteTitle(const Browser& b) {
  const screen::WindowRecord& w = screen::CurrentWindow();
  screen::FillBlock(w.Row, w.InCol, 1, w.InCols, w.BorderAttr, kFrameChar);  // a shorter title leaves no rest
  screen::WriteFrameText(screen::kEdgeTop, screen::kAlignCentre, shell::ColorTable[14], BrowseTitle(b.mode, b.dirNumber));
}

void OpenDirectory(Browser& b) {
  b.fileName = BrowseFileName(b.mode, b.dirNumber);
  LoadDirectory(b.fileName, b.list);
  b.top = b.bottom = b.current = b.list.Head;
  b.row = 1;
}

void SaveIfModified(Browser& b) {
  if (!b.modified) return;
  SaveDirectory(b.fileName, b.list);
  b.modified = false;
}

}  // namespace browser

std::string Browse(const BrowseMode& mode, bool& autoDial) {
  const std::string name = forms::UpperString(mode.ListName);
  if (name.empty()) return "";
  if (name == "FOOBAR") return shell::kConnectionMark;
  browser::Browser b(mode, autoDial);
  screen::SetCursorHidden(0x2000);
  browser::OpenWindows(b);
  browser::OpenDirectory(b);
  if (b.list.Head) browser::DrawPage(b);
  browser::RunLoop(b);
  return browser::Finish(b);
}

}  // namespace directory
