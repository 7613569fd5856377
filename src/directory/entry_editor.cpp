// The entry editor's form, its normalisation and the re-sort of an entry
// whose sort field changed.
#include "directory/entry_editor.h"

#include <string>

#include "config/color_config.h"
#include "directory/browse_mode.h"
#include "directory/window_text.h"
#include "forms/fields.h"
#include "forms/text.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "shell/flags.h"

namespace directory {

namespace {

constexpr int kValueAttr = 0x70;  // on every display
constexpr int kLabelCol = 2;
constexpr int kValueCol = 30;
constexpr int kPromptRow = 23;
constexpr int kItemsWithoutScript = 7;
constexpr int kItemsWithScript = 8;

// Number and Name are edited in working copies, the rest in the entry.
struct Form {
  DirEntry& entry;
  std::string number;
  std::string name;
  int mode;
};

struct Item {
  int row;
  const char* label;
  std::string& (*text)(Form&);  // the text shown and edited; for a line
  int width;                    // format character, the whole format
  bool padded;                  // shown padded to width, else as stored
  int formatChar;               // 0..2: that character of LineFormat; -1: text
};

std::string& Number(Form& f) { return f.number; }
std::string& Name(Form& f) { return f.name; }
std::string& LineFormat(Form& f) { return f.entry.LineFormat; }
std::string& LastDate(Form& f) { return f.entry.LastDate; }
std::string& LastTime(Form& f) { return f.entry.LastTime; }
std::string& Script(Form& f) { return f.entry.Script; }

constexpr Item kItems[] = {
    {1, "1.  City code/Phone number. ", Number, 14, true, -1},
    {3, "2.  Name................... ", Name, 30, true, -1},
    {5, "3.  Data Bits.............. ", LineFormat, 1, false, 0},
    {7, "4.  Parity................. ", LineFormat, 1, false, 1},
    {9, "5.  Stop Bits.............. ", LineFormat, 1, false, 2},
    {11, "6.  Last Connect Date...... ", LastDate, 5, false, -1},
    {13, "7.  Last Connect Time...... ", LastTime, 5, false, -1},
    {15, "8.  Script................. ", Script, 12, true, -1},
};

// Script belongs to the Direct Connect and BBS Dialers, and to the City
// Dialer's addresses (a Name that begins with "*").
bool HasScript(const Form& f) { return f.mode != kCityDialer || (!f.name.empty() && f.name[0] == '*'); }

std::string ValueText(const Item& item, Form& f) {
  const std::string& text = item.text(f);
  if (item.formatChar >= 0) return text.substr(size_t(item.formatChar), 1);
  return item.padded ? forms::PadTo(text, size_t(item.width)) : text;
}

void DrawItems(Form& f, int items) {
  for (int i = 0; i < items; ++i) {
    const Item& item = kItems[i];
    WriteInWindow(item.row, kLabelCol, screen::kKeepAttr, item.label);
    WriteInWindow(item.row, kValueCol, kValueAttr, ValueText(item, f));
  }
}

void EditItem(const Item& item, Form& f) {
  const ScreenPlace p = InWindow(item.row, kValueCol);
  std::string& text = item.text(f);
  if (item.formatChar >= 0) forms::ReadCharField(p.row, p.col, text[size_t(item.formatChar)], kValueAttr);
  else forms::EditTextField(p.row, p.col, item.width, text, kValueAttr);
}

// The item to change, 0 for none; Esc clears open.
int ReadItemNumber(int items, bool& open) {
  WriteInWindow(kPromptRow, 2, screen::kKeepAttr, "Enter number to change (ESC to quit): ");
  const ScreenPlace p = InWindow(kPromptRow, 40);
  int16_t item = 0;
  forms::ReadNumberField(p.row, p.col, 2, item, int16_t(items), open, screen::kKeepAttr);
  WriteInWindow(kPromptRow, 40, screen::kKeepAttr, "  ");
  return item;
}

// The rows where a Script item stood, cleared when it no longer belongs.
void ClearScriptRows() { FillInWindow(12, 1, 9, 55, config::ColorAttr(config::Colors.Interior)); }

// Number in upper case; data bits 7 or 8, parity E or N, stop bits 1 or 2.
void Normalise(Form& f) {
  f.number = forms::UpperString(f.number);
  std::string& format = f.entry.LineFormat;
  format[1] = forms::UpperString(format.substr(1, 1))[0];
  if (format[0] != '7') format[0] = '8';
  if (format[1] != 'E') format[1] = 'N';
  if (format[2] != '1') format[2] = '2';
}

void RunForm(Form& f) {
  bool open = true;
  while (open) {
    const int items = HasScript(f) ? kItemsWithScript : kItemsWithoutScript;
    DrawItems(f, items);
    const int item = ReadItemNumber(items, open);
    if (item >= 1 && item <= kItemsWithoutScript) EditItem(kItems[item - 1], f);
    if (!HasScript(f)) ClearScriptRows();
    else if (item == kItemsWithScript) EditItem(kItems[kItemsWithScript - 1], f);
    Normalise(f);
  }
}

void OpenForm(const DirEntry& e) {
  using config::ColorAttr;
  using config::Colors;
  screen::OpenWindow(1, 10, 25, 62, ColorAttr(Colors.Interior), ColorAttr(Colors.Border), 2, 3);
  screen::WriteFrameText(screen::kEdgeTop, screen::kAlignCentre, shell::ColorTable[14],
                         "\x10" "Edit " + forms::Trim(e.Number) + " record\x11");
  screen::SetCursorHidden(0);
  WriteInWindow(22, 1, ColorAttr(Colors.Border), std::string(60, '\xC4'));
}

// Stores the working Number and Name; when the sort field changed, the
// entry is taken out and inserted again under its new key.
void StoreAndResort(DirList& list, DirNode*& current, const Form& f, uint16_t sortOrder) {
  DirEntry entry = current->Entry;
  const bool moved = sortOrder == kSortByNumber ? f.number != entry.Number : f.name != entry.Name;
  entry.Number = f.number;
  entry.Name = f.name;
  if (!moved) {
    current->Entry = entry;
    return;
  }
  RemoveNode(list, current);
  current = InsertSorted(list, SortKeyOf(entry, sortOrder), entry);
}

}  // namespace

void EditEntry(DirList& list, DirNode*& current, uint16_t sortOrder, int mode) {
  DirEntry& entry = current->Entry;
  // A damaged file can hold a short line format; its missing characters
  // are blanks, which the normalisation turns into 8, N and 2.
  if (entry.LineFormat.size() < kLineFormatCap) entry.LineFormat.resize(kLineFormatCap, ' ');
  Form form{entry, entry.Number, entry.Name, mode};
  OpenForm(entry);
  RunForm(form);
  StoreAndResort(list, current, form, sortOrder);
  screen::CloseWindow();
  screen::SetCursorHidden(0x2000);
}

}  // namespace directory
