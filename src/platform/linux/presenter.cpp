#include "platform/linux/presenter.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cstdlib>

#include "codec/cp437.h"
#include "platform/machine.h"

namespace pc::host {

namespace {

constexpr uint32_t kUnknown = 0xFFFFFFFF;
constexpr int kEscDelayMs = 25;
constexpr int kMaxRows = 50, kMaxCols = 132;

// Colour pairs for every PC foreground on every PC background.
void InitPairs(const Palette& p) {
  const bool bright = HasBrightColours(p);
  if (!bright) assume_default_colors(COLOR_BLACK, COLOR_BLACK);  // pair 0: black on black
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < (bright ? 16 : 8); ++fg) {
      const short pair = PairFor(fg, bg, p);
      if (pair != 0) init_pair(pair, short(TerminalColour(fg)), short(TerminalColour(bg)));
    }
}

std::string TerminfoString(const char* name) {
  const char* s = tigetstr(name);
  return s && s != reinterpret_cast<const char*>(-1) ? std::string(s) : std::string();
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
  // A terminal that cannot place the cursor (TERM=dumb) would show nothing.
  if (p->screen_ && TerminfoString("cup").empty()) {
    delscreen(p->screen_);
    p->screen_ = nullptr;
  }
  if (!p->screen_) {
    const char* term = type ? type : std::getenv("TERM");
    error = term ? std::string("cannot use the terminal \"") + term + "\"" : "TERM is not set";
    return nullptr;
  }
  p->in_ = in;
  p->Setup();
  return p;
}

void Presenter::Setup() {
  set_term(screen_);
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
    InitPairs(colours_);
  }
  restoreSequence_ = TerminfoString("sgr0") + TerminfoString("cnorm") + TerminfoString("rmkx") +
                     TerminfoString("rmcup");
}

Presenter::~Presenter() { Close(); }

int Presenter::InputFd() const { return fileno(in_); }

KeyEvent Presenter::ReadEvent() {
  if (!screen_) return {};
  set_term(screen_);
  wint_t ch = 0;
  const int r = wget_wch(stdscr, &ch);
  if (r == ERR) return {};
  return {r == KEY_CODE_YES ? KeyEvent::Code : KeyEvent::Char, uint32_t(ch)};
}

void Presenter::PutCell(int row, int col, uint16_t cell, const Palette& palette) {
  const CellStyle s = StyleFor(uint8_t(cell >> 8), palette);
  const wchar_t glyph[2] = {s.blank ? L' ' : wchar_t(codec::kCp437[cell & 0xFF]), 0};
  attr_t attrs = A_NORMAL;
  if (s.bold) attrs |= A_BOLD;
  if (s.blink) attrs |= A_BLINK;
  if (s.reverse) attrs |= A_REVERSE;
  if (s.underline) attrs |= A_UNDERLINE;
  cchar_t cc;
  setcchar(&cc, glyph, attrs, s.pair, nullptr);
  mvwadd_wch(stdscr, row, col, &cc);
}

void Presenter::ShowEnlargeRequest() {
  if (tooSmall_ && !repaintAll_) return;
  tooSmall_ = true;
  repaintAll_ = false;
  shadow_.clear();
  wattrset(stdscr, colours_.colour ? COLOR_PAIR(PairFor(7, 0, colours_)) : A_NORMAL);
  werase(stdscr);
  mvwaddstr(stdscr, 0, 0, kEnlargeRequest);
  wattrset(stdscr, A_NORMAL);
  curs_set(0);
  cursorVisibility_ = 0;
  wrefresh(stdscr);
}

void Presenter::PlaceCursor(const Frame& f, bool cellsChanged) {
  const bool inside = f.cursorRow < f.rows && f.cursorCol < f.cols;
  const int visibility = inside ? CursorVisibility(f.cursorShape) : 0;
  const bool moved = f.cursorRow != cursorRow_ || f.cursorCol != cursorCol_;
  if (!cellsChanged && !moved && visibility == cursorVisibility_) return;
  if (visibility != cursorVisibility_) curs_set(visibility);
  cursorVisibility_ = visibility;
  cursorRow_ = f.cursorRow;
  cursorCol_ = f.cursorCol;
  if (inside) wmove(stdscr, f.cursorRow, f.cursorCol);
  wrefresh(stdscr);
}

int Presenter::Draw(const Frame& f) {
  if (!screen_ || !f.cells) return 0;
  set_term(screen_);
  if (LINES < f.rows || COLS < f.cols) {
    ShowEnlargeRequest();
    return 0;
  }
  const size_t count = size_t(f.rows) * size_t(f.cols);
  if (repaintAll_ || tooSmall_ || shadow_.size() != count || shadowCols_ != f.cols ||
      shadowMono_ != f.mono) {
    shadow_.assign(count, kUnknown);
    shadowCols_ = f.cols;
    shadowMono_ = f.mono;
    wattrset(stdscr, A_NORMAL);
    werase(stdscr);
    clearok(curscr, TRUE);
    repaintAll_ = tooSmall_ = false;
    cursorVisibility_ = -1;
  }
  Palette palette = colours_;
  palette.colour = colours_.colour && !f.mono;
  int drawn = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t cell = uint16_t(f.cells[2 * i] | (f.cells[2 * i + 1] << 8));
    if (shadow_[i] == cell) continue;
    shadow_[i] = cell;
    PutCell(int(i / f.cols), int(i % f.cols), cell, palette);
    ++drawn;
  }
  PlaceCursor(f, drawn > 0);
  return drawn;
}

void Presenter::Suspend() {
  if (!screen_) return;
  set_term(screen_);
  endwin();
  repaintAll_ = true;
}

void Presenter::Resume() {
  if (!screen_) return;
  set_term(screen_);
  reset_prog_mode();
  repaintAll_ = true;
}

void Presenter::Bell() {
  if (!screen_) return;
  set_term(screen_);
  beep();
}

void Presenter::Close() {
  if (!screen_) return;
  set_term(screen_);
  wattrset(stdscr, A_NORMAL);
  curs_set(1);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
}

}  // namespace pc::host
