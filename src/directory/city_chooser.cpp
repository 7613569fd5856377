// The city chooser's pick list.
#include "directory/city_chooser.h"

#include "config/color_config.h"
#include "config/user_config.h"
#include "directory/browser.h"
#include "directory/window_text.h"
#include "forms/text.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/keys.h"
#include "serial/tunes.h"
#include "shell/flags.h"

namespace directory {

namespace {

// Window rows count from 1. The frame opened in OpenPickWindow runs from row 1 to 22, which leaves
// 20 rows inside it, so this value must change together with that call.
constexpr int kPickRows = 20;
// A Number of the full 14 characters covers columns 2 to 15, so names starting at 17 stay clear of
// it.
constexpr int kNumberCol = 2;
constexpr int kNameCol = 17;

// What is left to choose from: no addresses (a Name that begins with "*"),
// and of entries with equal keys only the last.
void Thin(DirList& list) {
  for (DirNode* n = list.Head; n;) {
    // Both the successor and the end of the ring are settled before the removal, because
    // RemoveNode frees n and may move Head.
    DirNode* next = n->Next == list.Head ? nullptr : n->Next;
    if (!n->Entry.Name.empty() && n->Entry.Name[0] == '*') RemoveNode(list, n);
    n = next;
  }
  for (DirNode* n = list.Head; n && n->Next != list.Head;) {
    DirNode* next = n->Next;
    // Equal keys are neighbours in the sorted ring, so comparing each node with the next is
    // enough. InsertSorted puts a new node before its equals, so the survivor is the one that came
    // first in the file.
    if (next->SortKey == n->SortKey) RemoveNode(list, n);
    n = next;
  }
}

void WriteCity(int row, const DirEntry& e, int attr) {
  WriteInWindow(row, kNumberCol, attr, e.Number);
  WriteInWindow(row, kNameCol, attr, e.Name);
}

void WriteFirstCities(const DirList& list) {
  // The list must not be empty, since Head is used unchecked; PickCity tests it before calling
  // this and Pick.
  const DirNode* n = list.Head;
  for (int row = 1; row <= kPickRows; ++row) {
    WriteCity(row, n->Entry, screen::kKeepAttr);
    n = n->Next;
    if (n == list.Head) break;
  }
}

// The pick loop: the city code picked, or empty after Esc.
std::string Pick(const DirList& list) {
  const DirNode* current = list.Head;
  int row = 1;
  for (;;) {
    WriteCity(row, current->Entry, shell::FieldAttr);
    const ScreenPlace p = InWindow(row, kNumberCol);
    screen::GotoRC(p.row, p.col);
    const uint16_t key = serial::GetKey();
    // The highlight is taken off before the key is acted on, so a row that scrolls or loses the
    // selection is already in the normal colour.
    WriteCity(row, current->Entry, config::ColorAttr(config::Colors.Interior));
    if (key == serial::kKeyEnter) return forms::Trim(current->Entry.Number);
    if (key == serial::kKeyEsc) return "";
    if (key == serial::kKeyUp && current != list.Head) {
      current = current->Prev;
      if (--row == 0) {
        row = 1;
        screen::ScrollWindowDown();
      }
    } else if (key == serial::kKeyDown && current->Next != list.Head) {
      current = current->Next;
      // From row 20 the step gives 21, so row goes back to 20 and the window scrolls; the next
      // pass of the loop writes the new current entry there.
      if (++row > kPickRows) {
        row = kPickRows;
        screen::ScrollWindowUp();
      }
    } else {
      serial::Beep();
    }
  }
}

void OpenPickWindow() {
  using config::ColorAttr;
  using config::Colors;
  screen::OpenWindow(1, 16, 22, 49, ColorAttr(Colors.Interior), ColorAttr(Colors.Border), 12, 6);
  screen::WriteFrameText(screen::kEdgeTop, screen::kAlignCentre, shell::ColorTable[14],
                         "\x10Use arrow keys to highlight your choice\x11");
  screen::WriteFrameText(screen::kEdgeBottom, screen::kAlignCentre, shell::ColorTable[14],
                         "\x10Press Enter to select highlighted choice\x11");
  screen::SetCursorHidden(0);
  screen::ClearWindow();
}

std::string PickCity() {
  OpenPickWindow();
  DirList cities;
  LoadDirectory(config::Cfg.SupportDir + std::string(kCityListName), cities);
  Thin(cities);
  std::string city;
  // A city list that is missing, empty or thinned to nothing shows no list and waits for no key;
  // the result is empty, as after Esc.
  if (cities.Head) {
    WriteFirstCities(cities);
    city = Pick(cities);
  }
  FreeDirectory(cities);
  screen::CloseWindow();
  return city;
}

}  // namespace

std::string ChooseCity(std::string_view preset, const BbsModeMaker& bbsMode) {
  const std::string city = preset.empty() ? PickCity() : forms::Trim(preset);
  std::string result;
  if (!city.empty()) result = Browse(bbsMode(city), shell::AutoDial);
  screen::SetCursorHidden(0x2000);
  return result;
}

}  // namespace directory
