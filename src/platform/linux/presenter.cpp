#include "platform/linux/presenter.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cstdlib>

#include "platform/machine.h"

namespace pc::host {

namespace {

constexpr uint32_t kUnknown = 0xFFFFFFFF;
constexpr int kEscDelayMs = 25;
constexpr int kMaxRows = 50, kMaxCols = 132;

// The screen ncurses works on. set_term copies much of its state, so it is
// called only when another screen was in use.
SCREEN* g_currentScreen = nullptr;
void Use(SCREEN* screen) {
  if (screen == g_currentScreen) return;
  set_term(screen);
  g_currentScreen = screen;
}

void Delete(SCREEN* screen) {
  delscreen(screen);
  if (screen == g_currentScreen) g_currentScreen = nullptr;
}

// BIOS cursor shape: 0x2000 hides it; a tall cursor (insert mode) is a block.
int CursorVisibility(uint16_t shape) {
  if (shape & 0x2000) return 0;
  const int first = (shape >> 8) & 0x1F, last = shape & 0x1F;
  return last - first >= 3 ? 2 : 1;
}

}  // namespace

Frame FrameOf(const Machine& machine) {
  Frame f;
  f.cells = machine.memory() + Linear(machine.ActivePageSegment(), 0);
  f.rows = std::min<int>(machine.Rows(), kMaxRows);
  f.cols = std::min<int>(machine.Cols(), kMaxCols);
  f.cursorRow = machine.CursorRow();
  f.cursorCol = machine.CursorCol();
  f.cursorShape = machine.CursorShape();
  f.mono = machine.VideoMode() == 7;
  return f;
}

std::unique_ptr<Presenter> Presenter::Open(FILE* out, FILE* in, const char* type, std::string& error) {
  std::unique_ptr<Presenter> p(new Presenter());
  p->screen_ = newterm(type, out, in);
  if (p->screen_) g_currentScreen = p->screen_;  // newterm made it the current one
  // A terminal that cannot place the cursor (TERM=dumb) would show nothing.
  if (p->screen_ && TerminfoString("cup").empty()) {
    Delete(p->screen_);
    p->screen_ = nullptr;
  }
  if (!p->screen_) {
    const char* term = type ? type : std::getenv("TERM");
    error = term ? std::string("cannot use the terminal \"") + term + "\"" : "TERM is not set";
    return nullptr;
  }
  p->in_ = in;
  p->outFd_ = fileno(out);
  p->Setup();
  return p;
}

void Presenter::Setup() {
  Use(screen_);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  DefineKnownSequences();
  colours_.colour = has_colors();
  if (colours_.colour) {
    start_color();
    colours_.colours = COLORS;
    colours_.pairs = COLOR_PAIRS;
  }
  // ncurses's own picture of the screen is never drawn: the first key read
  // would otherwise paint it, a write a row, before the first frame.
  untouchwin(stdscr);
  output_.Load(colours_, LINES, COLS);
  restoreSequence_ = TerminfoString("sgr0") + TerminfoString("cnorm") + TerminfoString("rmkx") +
                     TerminfoString("rmcup");
}

Presenter::~Presenter() { Close(); }

int Presenter::InputFd() const { return fileno(in_); }

KeyEvent Presenter::ReadEvent() {
  if (!screen_) return {};
  Use(screen_);
  wint_t ch = 0;
  const int r = wget_wch(stdscr, &ch);
  if (r == ERR) return {};
  // ncurses's own picture of the screen is never drawn: a new size leaves
  // it untouched, so that the next key read paints nothing over the frame.
  if (r == KEY_CODE_YES && ch == KEY_RESIZE) untouchwin(stdscr);
  return {r == KEY_CODE_YES ? KeyEvent::Code : KeyEvent::Char, uint32_t(ch)};
}

bool LeavesTooSmallTerminal(uint16_t biosKey) {
  return biosKey == 'q' || biosKey == 'Q' || biosKey == kBiosEsc || biosKey == 0x0003;
}

bool Presenter::TooSmall() const { return tooSmall_ && (LINES < neededRows_ || COLS < neededCols_); }

std::string Presenter::TooSmallReason() const {
  return "terminal too small (" + std::to_string(COLS) + "x" + std::to_string(LINES) + "; " +
         std::to_string(neededCols_) + "x" + std::to_string(neededRows_) + " needed)";
}

// The sizes it has and needs, and the way out for a terminal that cannot
// grow (a console, a pane of fixed size).
void Presenter::ShowEnlargeRequest(const Frame& f) {
  if (tooSmall_ && !repaintAll_ && f.rows == neededRows_ && f.cols == neededCols_) return;
  tooSmall_ = true;
  repaintAll_ = false;
  neededRows_ = f.rows;
  neededCols_ = f.cols;
  shadow_.clear();
  output_.Resize(LINES, COLS);
  output_.Clear();
  const std::string request[] = {
      "Please enlarge the terminal to " + std::to_string(f.cols) + " x " + std::to_string(f.rows) + " or more.",
      "It is " + std::to_string(COLS) + " x " + std::to_string(LINES) + " now.",
      "Press q, Esc or Ctrl-C to leave the program.",
  };
  for (int row = 0; row < 3 && row < LINES; ++row) {
    output_.MoveTo(row, 0);
    output_.Text(request[row].substr(0, size_t(std::max(COLS - 1, 0))));  // the last column could scroll
  }
  output_.Flush(outFd_);
  SetCursorVisibility(0);
}

void Presenter::SetCursorVisibility(int visibility) {
  if (visibility == cursorVisibility_) return;
  curs_set(visibility);
  cursorVisibility_ = visibility;
}

// The hardware cursor ends the frame where the BIOS has it.
void Presenter::PlaceCursor(const Frame& f, bool cellsChanged) {
  const bool inside = f.cursorRow < f.rows && f.cursorCol < f.cols;
  const bool moved = f.cursorRow != cursorRow_ || f.cursorCol != cursorCol_;
  cursorRow_ = f.cursorRow;
  cursorCol_ = f.cursorCol;
  if (inside && (cellsChanged || moved)) output_.MoveTo(f.cursorRow, f.cursorCol);
  output_.Flush(outFd_);
  SetCursorVisibility(inside ? CursorVisibility(f.cursorShape) : 0);
}

bool Presenter::RowShown(const Frame& f, int frameRow, int shadowRow) const {
  const uint8_t* cells = f.cells + size_t(frameRow) * f.cols * 2;
  const uint32_t* shown = &shadow_[size_t(shadowRow) * f.cols];
  for (int c = 0; c < f.cols; ++c)
    if (shown[c] != uint32_t(cells[2 * c] | (cells[2 * c + 1] << 8))) return false;
  return true;
}

// How many rows the screen moved up since the last frame: the shift under
// which the most rows of the frame are rows the terminal shows lower down,
// when that beats leaving the rows where they are by more than one row.
int Presenter::RowsScrolled(const Frame& f) const {
  const auto same = [&](int k) {
    int n = 0;
    for (int r = 0; r + k < f.rows; ++r) n += RowShown(f, r, r + k);
    return n;
  };
  const int still = same(0);
  if (still >= f.rows - 1) return 0;
  int best = 0, bestSame = still + 1;
  for (int k = 1; k < f.rows && f.rows - k > bestSame; ++k)
    if (const int n = same(k); n > bestSame) best = k, bestSame = n;
  return best;
}

// Moves the rows on the terminal (a scroll of the screen's rows) and in the
// shadow; the rows that come in at the bottom are drawn as changed cells.
void Presenter::Scroll(const Frame& f, int rows) {
  if (!output_.ScrollUp(f.rows, rows)) return;
  const auto cols = long(f.cols);
  std::copy(shadow_.begin() + rows * cols, shadow_.end(), shadow_.begin());
  std::fill(shadow_.end() - rows * cols, shadow_.end(), kUnknown);
}

int Presenter::Draw(const Frame& f) {
  if (!screen_ || !f.cells) return 0;
  Use(screen_);
  if (LINES < f.rows || COLS < f.cols) {
    ShowEnlargeRequest(f);
    return 0;
  }
  const size_t count = size_t(f.rows) * size_t(f.cols);
  if (repaintAll_ || tooSmall_ || shadow_.size() != count || shadowCols_ != f.cols ||
      shadowMono_ != f.mono) {
    shadow_.assign(count, kUnknown);
    shadowCols_ = f.cols;
    shadowMono_ = f.mono;
    output_.Resize(LINES, COLS);
    output_.Clear();
    repaintAll_ = tooSmall_ = false;
  } else if (const int rows = RowsScrolled(f)) {
    Scroll(f, rows);
  }
  int drawn = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t cell = uint16_t(f.cells[2 * i] | (f.cells[2 * i + 1] << 8));
    if (shadow_[i] == cell) continue;
    shadow_[i] = cell;
    output_.Cell(int(i / f.cols), int(i % f.cols), cell, f.mono);
    ++drawn;
  }
  PlaceCursor(f, drawn > 0);
  return drawn;
}

// ncurses never draws its own picture of the screen, so it takes the cursor
// to be where its set-up left it, at the top left: the cursor goes back
// there before ncurses gives the terminal back from that position.
void Presenter::LeaveTerminal() {
  output_.Home();
  output_.Flush(outFd_);
  endwin();
}

void Presenter::Suspend() {
  if (!screen_) return;
  Use(screen_);
  LeaveTerminal();
  repaintAll_ = true;
}

// The first refresh after endwin takes the terminal again (alternate screen,
// keypad); the next Draw paints everything.
void Presenter::Resume() {
  if (!screen_) return;
  Use(screen_);
  reset_prog_mode();
  wrefresh(stdscr);
  repaintAll_ = true;
  cursorVisibility_ = -1;
}

void Presenter::Bell() {
  if (!screen_) return;
  Use(screen_);
  beep();
}

void Presenter::Close() {
  if (!screen_) return;
  Use(screen_);
  curs_set(1);
  LeaveTerminal();
  Delete(screen_);
  screen_ = nullptr;
}

}  // namespace pc::host
