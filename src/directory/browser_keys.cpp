// What each key of the browser does.
#include <algorithm>
#include <iterator>

#include "codec/upper_case.h"
#include "config/color_config.h"
#include "config/user_config.h"
#include "directory/browser_state.h"
#include "directory/entry_editor.h"
#include "directory/window_text.h"
#include "forms/fields.h"
#include "forms/text.h"
#include "platform/pc.h"
#include "screen/textout.h"
#include "screen/windows.h"
#include "serial/keys.h"
#include "serial/ticks.h"
#include "serial/tunes.h"
#include "serial/driver.h"
#include "serial/reply.h"
#include "shell/flags.h"

namespace directory::browser {

namespace {

using config::ColorAttr;
using config::Colors;

// The list is a ring, so the head's Prev is its last entry. The list must not be empty.
DirNode* Last(const Browser& b) { return b.list.Head->Prev; }

// Stops at the last entry instead of wrapping to the head, so fewer steps than asked may be taken.
DirNode* StepForward(const Browser& b, DirNode* node, int steps) {
  for (; steps > 0 && node != Last(b); --steps) node = node->Next;
  return node;
}

// The counterpart of StepForward: it stops at the head, where Prev would wrap to the last entry.
DirNode* StepBack(const Browser& b, DirNode* node, int steps) {
  for (; steps > 0 && node != b.list.Head; --steps) node = node->Prev;
  return node;
}

PageMove Beeped() {
  serial::Beep();
  return PageMove::None;
}

void OpenDialog(int row, int col, int rows, int cols, int style) {
  screen::OpenWindow(row, col, rows, cols, ColorAttr(Colors.Interior), ColorAttr(Colors.Border), style,
                     kDialogWindow);
}

void WriteDialogTitle(const char* title) {
  screen::WriteFrameText(screen::kEdgeTop, screen::kAlignCentre, shell::ColorTable[12],
                         std::string("\x10") + title + "\x11");
}

// A dialog of lines from its first interior row, closed at a key.
template <size_t N>
void ShowUntilKey(const char* const (&lines)[N]) {
  int row = 1;
  for (const char* line : lines) WriteInWindow(row++, 1, screen::kKeepAttr, line);
  serial::GetKey();
  screen::CloseWindow();
}

// The page that holds current: the page's first entry becomes top and
// current's place on it the row. (The walk looks for current itself, so an
// entry behind others with its key is found too.)
void Relocate(Browser& b) {
  int i = 0;
  for (const DirNode* n = b.list.Head; n != b.current; n = n->Next) ++i;
  // With 17 rows a page, the entry at index 20 lies on the page that starts at index 17, in row 20
  // % 17 + 1 = 4.
  b.top = StepForward(b, b.list.Head, kPageRows * (i / kPageRows));
  b.row = i % kPageRows + 1;
}

// ---- Moving ----

PageMove Down(Browser& b) {
  if (b.current == Last(b)) return Beeped();
  const bool wasBottom = b.current == b.bottom;
  b.current = b.current->Next;
  // Leaving a full page takes row to 18 for a moment; FirstRow makes ApplyPageMove set it back to
  // 1 before the page is drawn.
  ++b.row;
  if (!wasBottom) return PageMove::None;
  b.top = b.current;
  return PageMove::FirstRow;
}

// Leaving the page at its top moves top back a whole page while current goes back one entry, which
// is that page's last row. Row is 0 until LastRow sets it.
PageMove Up(Browser& b) {
  if (b.current == b.list.Head) return Beeped();
  const bool wasTop = b.current == b.top;
  b.current = b.current->Prev;
  --b.row;
  if (!wasTop) return PageMove::None;
  b.top = StepBack(b, b.top, kPageRows);
  return PageMove::LastRow;
}

PageMove PageDown(Browser& b) {
  // Tests bottom, which DrawPage keeps at the last entry shown, so a page that already ends the
  // list is not left.
  if (b.bottom == Last(b)) return Beeped();
  b.top = b.current = StepForward(b, b.top, kPageRows);
  return PageMove::FirstRow;
}

PageMove PageUp(Browser& b) {
  if (b.top == b.list.Head) return Beeped();
  b.top = b.current = StepBack(b, b.top, kPageRows);
  return PageMove::FirstRow;
}

// ---- Directories of a city ----

PageMove SwitchDirectory(Browser& b, int step) {
  if (b.mode.Mode != kBbsDialer) return Beeped();
  // Saving comes before OpenDirectory, which replaces both fileName and the list. It also happens
  // when the neighbouring directory turns out not to exist and the key only beeps.
  SaveIfModified(b);
  const int n = b.dirNumber + step;
  if (n < 1 || n > kLastDirectory || !pc::FileExists(BrowseFileName(b.mode, n))) return Beeped();
  b.dirNumber = n;
  OpenDirectory(b);
  WriteTitle(b);
  return PageMove::FirstRow;
}

PageMove PreviousDirectory(Browser& b) { return SwitchDirectory(b, -1); }
PageMove NextDirectory(Browser& b) { return SwitchDirectory(b, +1); }

constexpr const char* kDirectoryLimit[] = {
    " You have the maximum amount of directories for this city.",
    " You cannot [M]ake any more, the limit is 99 directories.",
    "                 Press any key to continue",
};

PageMove MakeDirectory(Browser& b) {
  if (b.mode.Mode != kBbsDialer) return Beeped();
  // Takes the first free number from 2 up, so a gap is filled: with 2 and 4 present, 3 is made.
  int n = 2;
  while (n <= kLastDirectory && pc::FileExists(BrowseFileName(b.mode, n))) ++n;
  if (n > kLastDirectory) {
    OpenDialog(10, 10, 5, 60, 3);
    serial::Beep();
    ShowUntilKey(kDirectoryLimit);
    return PageMove::None;
  }
  SaveIfModified(b);
  b.dirNumber = n;
  WriteTitle(b);
  screen::ClearWindow();
  OpenDirectory(b);
  return PageMove::FirstRow;
}

// ---- Tags ----

PageMove ToggleTag(Browser& b) {
  DirEntry& e = b.current->Entry;
  // Only this entry's mark changes, so WriteTag redraws it alone and no page move is asked for.
  e.Tagged = e.Tagged ? 0 : 1;
  WriteTag(b);
  b.modified = true;
  return PageMove::None;
}

PageMove SetAllTags(Browser& b, uint8_t tagged) {
  DirNode* n = b.list.Head;
  // The ring's start is also its end, so the test must follow the first step; tested beforehand,
  // the loop would visit nothing.
  do {
    n->Entry.Tagged = tagged;
    n = n->Next;
  } while (n != b.list.Head);
  b.modified = true;
  return PageMove::Redraw;
}

PageMove ClearTags(Browser& b) { return SetAllTags(b, 0); }
PageMove SetTags(Browser& b) { return SetAllTags(b, 1); }

// ---- Adding, editing, deleting ----

constexpr const char* kListFull[] = {
    "Sorry...the list is full to capacity.",
    "You must select or make another directory.",
    "Use the [M] or the left/right arrow keys.",
    "         Press any key to continue ",
};

PageMove Add(Browser& b) {
  if (b.list.Count >= kListLimit) {
    OpenDialog(10, 23, 6, 44, 3);
    WriteDialogTitle("Add an entry");
    ShowUntilKey(kListFull);
    return PageMove::None;
  }
  const DirEntry entry = NewDirEntry(config::Cfg.DataStopParity.substr(0, kLineFormatCap));
  // The blank entry is inserted first, under the key of its empty state, because EditEntry works
  // on a node of the list. Its key is worked out again after editing, when the fields it is built
  // from may have changed.
  b.current = InsertSorted(b.list, SortKeyOf(entry, b.list.SortOrder), entry);
  ++b.list.Count;
  EditEntry(b.list, b.current, b.list.SortOrder, b.mode.Mode);
  b.current->SortKey = SortKeyOf(b.current->Entry, b.list.SortOrder);
  b.modified = true;
  Relocate(b);
  return PageMove::Redraw;
}

// Counts the directory as modified even if the user leaves the entry as it was. The page is then
// looked up afresh rather than taken to be the same.
PageMove Edit(Browser& b) {
  b.modified = true;
  EditEntry(b.list, b.current, b.list.SortOrder, b.mode.Mode);
  Relocate(b);
  return PageMove::Redraw;
}

// The Number typed into the delete dialog, upper case and 14 wide, or empty.
std::string ReadNumberToDelete(int mode) {
  WriteInWindow(1, 2, screen::kKeepAttr, mode == kBbsDialer ? "Phone :" : "Code  :");
  std::string typed;
  const ScreenPlace p = InWindow(1, 10);
  forms::EditTextField(p.row, p.col, int(kNumberCap), typed, shell::FieldAttr);
  // Blanks alone count as no number, and the empty result makes Delete skip the search and leave
  // modified alone.
  if (forms::Trim(typed).empty()) return "";
  return forms::PadTo(forms::UpperString(typed), kNumberCap);
}

PageMove Delete(Browser& b) {
  OpenDialog(10, 23, 4, 26, 3);
  screen::SetCursorHidden(0);  // after the window, which opens without one
  WriteDialogTitle("Delete an entry");
  if (const std::string number = ReadNumberToDelete(b.mode.Mode); !number.empty()) {
    b.modified = true;
    if (DeleteByNumber(b.list, number)) {
      b.list.Count = std::max(0, b.list.Count - 1);
    } else {
      WriteInWindow(2, 2, screen::kKeepAttr, "Could not find entry...");
      serial::GetKey();
    }
  }
  screen::CloseWindow();
  screen::SetCursorHidden(0x2000);
  // The deleted entry may have been top or current, so both start again from the head. If the list
  // is now empty they are null, and the main loop clears the window instead of drawing.
  b.top = b.current = b.list.Head;
  return PageMove::FirstRow;
}

bool ConfirmKill(const DirEntry& e) {
  OpenDialog(10, 20, 3, 40, 7);
  screen::WriteFrameText(screen::kEdgeBottom, screen::kAlignCentre, 0x8F, " Y=Yes , N = No ");
  WriteInWindow(1, 1, screen::kKeepAttr, " Kill " + forms::Trim(e.Name) + "?");
  const uint16_t key = serial::GetKey();
  screen::CloseWindow();
  // Every other key, Esc included, means no.
  return key == 'Y' || key == 'y';
}

// Chooses the new top, current and row while the killed node's links can still be read, and only
// then removes it. The test for top comes before the one for the last entry, so killing an entry
// that is alone on a later page goes back to the page before.
PageMove Kill(Browser& b) {
  if (!ConfirmKill(b.current->Entry)) return PageMove::None;
  DirNode* killed = b.current;
  PageMove move = PageMove::Redraw;
  // An entry that is its own successor is the only one in the ring, so nothing is left to point
  // at.
  if (killed->Next == killed) {
    b.top = b.current = nullptr;
  } else if (killed == b.top && killed == b.list.Head) {
    b.top = b.current = killed->Next;
    move = PageMove::FirstRow;
  } else if (killed == b.top) {
    // Killing index 17, the top of the second page, shows the page from index 0 with index 16
    // current in row 17.
    b.top = StepBack(b, b.top, kPageRows);
    b.current = killed->Prev;
    move = PageMove::LastRow;
  } else if (killed == Last(b)) {
    // Next would wrap to the head here, so the highlight moves up one row instead.
    b.current = killed->Prev;
    --b.row;
  } else {
    // The following entry moves up into the killed one's place, so row stays as it is.
    b.current = killed->Next;
  }
  RemoveNode(b.list, killed);
  b.list.Count = std::max(0, b.list.Count - 1);
  b.modified = true;
  return move;
}

// ---- The line ----

PageMove Disconnect(Browser& b) {
  OpenDialog(9, 12, 8, 56, 7);
  const bool left = b.mode.Disconnect();
  serial::EchoUntilQuiet();
  screen::TextWriteLn();
  screen::TextWriteLn(left ? "Successfully disconnected from current city..."
                           : "Could not successfully disconnect from current city...");
  serial::WaitMs(2000);
  screen::CloseWindow();
  return PageMove::None;
}

PageMove SwitchSort(Browser& b) {
  // The order is changed by way of the file: the list is saved at once under the other order and
  // read back. Pointers into the old list must not be used after that, so top and current are
  // taken from the new head.
  const uint16_t order = b.list.SortOrder == kSortByNumber ? kSortByName : kSortByNumber;
  SaveDirectory(b.fileName, b.list, order);
  LoadDirectory(b.fileName, b.list);
  b.modified = true;
  b.top = b.current = b.list.Head;
  return PageMove::FirstRow;
}

// The character is a template argument so that each protocol key has a plain function that fits
// the key table.
template <char kKey>
PageMove SwitchProtocol(Browser&) {
  serial::SetProtocol(kKey);
  return PageMove::None;
}

// Hides the browser while the dialer runs; a result ends the browser.
PageMove StartDialing(Browser& b) {
  // Clearing autoDial matters on each failure: while it is set, the main loop supplies Enter
  // instead of reading a key and would start dialing again without end.
  const auto refuse = [&b](const char* text) {
    forms::ShowTimedMessage(text, 7);
    b.autoDial = false;
    return PageMove::None;
  };
  if (!serial::CarrierPresent() && !shell::IgnoreCarrier) return refuse(" No Carrier! ");
  if (QueueIsEmpty(b.list)) return refuse(" Queue is Empty! ");
  screen::HideWindow();
  screen::HideWindow();
  serial::PurgeInput();
  b.result = b.mode.Dial(b.fileName, b.list);
  if (!b.result.empty()) {
    // The entries were changed in place, so they are to be saved. Finish looks at dialed and
    // result to decide whether the program ends with the line up.
    b.modified = b.dialed = b.done = true;
  } else {
    b.autoDial = false;
  }
  // Both windows come back even when the browser is done, because Finish closes them. The list is
  // shown last, as it was opened last.
  screen::ShowWindow(kCommandWindow);
  screen::ShowWindow(kListWindow);
  return PageMove::Redraw;  // the dialer changed the entries in place
}

struct KeyAction {
  uint16_t key;
  PageMove (*act)(Browser&);
  // False where the action relies on a current entry or a head; ActOnKey then beeps on an empty
  // list instead of calling it.
  bool onEmptyList;
};

// Letters stand here in upper case only, since ActOnKey converts the key before the search.
constexpr KeyAction kKeyActions[] = {
    {serial::kKeyDown, Down, false},
    {serial::kKeyUp, Up, false},
    {serial::kKeyPgDn, PageDown, false},
    {serial::kKeyPgUp, PageUp, false},
    {serial::kKeyLeft, PreviousDirectory, true},
    {serial::kKeyRight, NextDirectory, true},
    {serial::kKeySpace, ToggleTag, false},
    {'A', Add, true},
    {'D', Delete, false},
    {'K', Kill, false},
    {'E', Edit, false},
    {'H', Disconnect, false},
    {'C', ClearTags, false},
    {'T', SetTags, false},
    {'S', SwitchSort, false},
    {'M', MakeDirectory, true},
    {'1', SwitchProtocol<'1'>, false},
    {'N', SwitchProtocol<'N'>, false},
    {'2', SwitchProtocol<'2'>, false},
    {serial::kKeyEnter, StartDialing, false},
};

}  // namespace

PageMove ActOnKey(Browser& b, uint16_t key) {
  key = codec::UpperCaseKey(key);
  if (key == serial::kKeyEsc) {
    b.done = true;
    return PageMove::None;
  }
  const auto* action = std::find_if(std::begin(kKeyActions), std::end(kKeyActions),
                                    [key](const KeyAction& a) { return a.key == key; });
  if (action == std::end(kKeyActions) || (!b.list.Head && !action->onEmptyList)) return Beeped();
  return action->act(b);
}

}  // namespace directory::browser
