// The state of one browser run, shared by its drawing and its key actions.
#pragma once

#include <cstdint>
#include <string>

#include "directory/browse_mode.h"
#include "directory/dirlist.h"

namespace directory::browser {

inline constexpr int kPageRows = 17;
inline constexpr int kListLimit = 150;
inline constexpr int kLastDirectory = 99;
inline constexpr int kListWindow = 1;
inline constexpr int kCommandWindow = 2;
inline constexpr int kDialogWindow = 6;

struct Browser {
  Browser(const BrowseMode& m, bool& dialAtOnce) : mode(m), autoDial(dialAtOnce) {}
  const BrowseMode& mode;
  bool& autoDial;
  DirList list;
  std::string fileName;
  int dirNumber = 1;  // BBS Dialer only
  DirNode* top = nullptr;
  DirNode* bottom = nullptr;
  DirNode* current = nullptr;
  int row = 1;  // of current on the page, 1 to 17
  bool modified = false;
  bool dialed = false;
  bool done = false;
  std::string result;
};

// How the page follows an action. The action has set current (and top when
// the page changes); the move puts current's row and draws.
enum class PageMove {
  None,
  FirstRow,  // a page starting with current
  LastRow,   // current at row 17 of the page from top
  Redraw,    // current and row stay
};

// ---- Drawing (browser.cpp) ----
void DrawPage(Browser& b);
void ApplyPageMove(Browser& b, PageMove move);
void WriteTag(const Browser& b);
void WriteTitle(const Browser& b);
// Loads directory dirNumber (or the list) with Head current at row 1.
void OpenDirectory(Browser& b);
void SaveIfModified(Browser& b);

// ---- Keys (browser_keys.cpp) ----
PageMove ActOnKey(Browser& b, uint16_t key);

}  // namespace directory::browser
