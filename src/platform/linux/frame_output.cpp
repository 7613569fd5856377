/*
 * Builds a frame's escape sequences and glyphs in out_ and sends them with Flush. Load must come
 * first, once the terminal is set up, because it fetches the strings the other methods append.
 * row_, col_ and the three rendition keys mirror the real terminal, so that Cell can leave out
 * moves and colours already in force; where that state becomes uncertain it is set to -1, and the
 * next cell sends it anew. Renditions, glyphs and cursor addresses are cached on first use.
 */
#include "platform/linux/frame_output.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>

#include "codec/cp437.h"

namespace pc::host {

namespace {

// A string as it goes to the terminal: the delays terminfo asks for
// ("$<5>", "$<2*/>") are left out, as a terminal on a pseudo-terminal or a
// network needs none.
std::string WithoutPadding(const char* s) {
  std::string out;
  for (; *s; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      const char* end = s + 2;
      while ((*end >= '0' && *end <= '9') || *end == '.' || *end == '*' || *end == '/') ++end;
      // s stops on the ">", which the loop's ++s then passes. A "$<" that no ">" closes is kept as
      // ordinary text.
      if (*end == '>') {
        s = end;
        continue;
      }
    }
    out += *s;
  }
  return out;
}

std::string Expanded(const std::string& capability, long p1, long p2 = 0) {
  if (capability.empty()) return {};
  const char* s = tiparm(capability.c_str(), p1, p2);
  return s ? WithoutPadding(s) : std::string();
}


// Bold, blink, reverse and underline as the terminal sets them: through sgr
// when it has one (attributes reset in the same string), else sgr0 and one
// string each.
std::string VideoAttributes(const CellStyle& s) {
  const std::string sgr = TerminfoString("sgr");
  if (!sgr.empty()) {
    // The zeros are standout, dim, invisible, protected and the alternate character set, which
    // CellStyle does not have.
    const char* out = tiparm(sgr.c_str(), 0L, long(s.underline), long(s.reverse), long(s.blink), 0L,
                             long(s.bold), 0L, 0L, 0L);
    if (out) return WithoutPadding(out);
  }
  std::string out = TerminfoString("sgr0");
  if (s.bold) out += TerminfoString("bold");
  if (s.blink) out += TerminfoString("blink");
  if (s.reverse) out += TerminfoString("rev");
  if (s.underline) out += TerminfoString("smul");
  return out;
}

}  // namespace

std::string TerminfoString(const char* name) {
  const char* s = tigetstr(name);
  // tigetstr returns null for a capability the terminal lacks and -1 for a name that is no string
  // capability; both become empty.
  return s && s != reinterpret_cast<const char*>(-1) ? WithoutPadding(s) : std::string();
}

void FrameOutput::Load(const Palette& palette, int height, int width) {
  clear_ = TerminfoString("clear");
  csr_ = TerminfoString("csr");
  ind_ = TerminfoString("ind");
  sgr0_ = TerminfoString("sgr0");
  cup_ = TerminfoString("cup");
  setaf_ = TerminfoString("setaf");
  setab_ = TerminfoString("setab");
  // A terminal with automatic margins (am) wraps right after the last column unless it has xenl,
  // which delays the wrap until the next character.
  lastCellScrolls_ = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  palette_ = palette;
  renditionAt_.fill(0);
  renditions_.clear();
  glyphs_.fill({});
  addresses_.clear();
  Resize(height, width);
}

const FrameOutput::Rendition& FrameOutput::RenditionOf(uint8_t attr, bool mono) {
  // The slot holds the index plus one, so 0 can mean not made. The returned reference points into
  // renditions_ and holds only until a later call adds an entry.
  uint16_t& at = renditionAt_[size_t(mono) * 256 + attr];
  if (at == 0) {
    renditions_.push_back(MakeRendition(attr, mono));
    at = uint16_t(renditions_.size());
  }
  return renditions_[at - 1];
}

FrameOutput::Rendition FrameOutput::MakeRendition(uint8_t attr, bool mono) const {
  Palette p = palette_;
  p.colour = palette_.colour && !mono;
  const CellStyle s = StyleFor(attr, p);
  Rendition r;
  r.blank = s.blank;
  r.attributes = VideoAttributes(s);
  // One bit per attribute: bold with reverse gives 1 + 4 = 5.
  r.attributesKey = s.bold | s.blink << 1 | s.reverse << 2 | s.underline << 3;
  if (!p.colour) return r;
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  // With 8 colours, bright red 12 loses its bright bit and becomes 4, which is terminal colour 1;
  // StyleFor has made it bold instead.
  r.foregroundKey = TerminalColour(HasBrightColours(p) ? fg : fg & 7);
  r.backgroundKey = TerminalColour(bg);
  r.foreground = Expanded(setaf_, r.foregroundKey);
  r.background = Expanded(setab_, r.backgroundKey);
  return r;
}

// The glyph in the locale's encoding; one it cannot encode shows as "?".
const FrameOutput::Glyph& FrameOutput::GlyphOf(uint8_t ch) {
  Glyph& g = glyphs_[ch];
  if (g.size > 0) return g;
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const size_t n = std::wcrtomb(bytes, wchar_t(codec::kCp437[ch]), &state);
  if (n == size_t(-1) || n > g.bytes.size()) {
    g.bytes[0] = '?';
    g.size = 1;
  } else {
    std::copy(bytes, bytes + n, g.bytes.begin());
    g.size = uint8_t(n);
  }
  return g;
}

void FrameOutput::Resize(int height, int width) {
  // The keys depend on the width: 85 is row 1, column 5 at 80 columns but row 0, column 85 at 100.
  if (height != lines_ || width != cols_) addresses_.clear();
  lines_ = height;
  cols_ = width;
  row_ = col_ = -1;
  ForgetRendition();
}

void FrameOutput::Clear() {
  out_ += sgr0_;
  out_ += clear_;
  ForgetRendition();
  // The clear string also homes the cursor; without one nothing was sent that moves it to a known
  // place.
  row_ = col_ = clear_.empty() ? -1 : 0;
}

const std::string& FrameOutput::CursorAddress(int row, int col) {
  std::string& s = addresses_[uint32_t(row) * uint32_t(cols_) + uint32_t(col)];
  if (s.empty()) s = Expanded(cup_, row, col);
  return s;
}

void FrameOutput::MoveTo(int row, int col) {
  if (row == row_ && col == col_) return;
  out_ += CursorAddress(row, col);
  row_ = row;
  col_ = col;
}

void FrameOutput::Home() {
  row_ = col_ = -1;
  MoveTo(0, 0);
}

void FrameOutput::UseRendition(const Rendition& r) {
  // The attributes go first because their string resets the colours, which must therefore be sent
  // again after it.
  if (r.attributesKey != attributes_) {
    out_ += r.attributes;
    attributes_ = r.attributesKey;
    foreground_ = background_ = -1;
  }
  if (r.foregroundKey != foreground_) {
    out_ += r.foreground;
    foreground_ = r.foregroundKey;
  }
  if (r.backgroundKey != background_) {
    out_ += r.background;
    background_ = r.backgroundKey;
  }
}

void FrameOutput::ForgetRendition() { attributes_ = foreground_ = background_ = -1; }

void FrameOutput::Cell(int row, int col, uint16_t cell, bool mono) {
  const bool last = row == lines_ - 1 && col == cols_ - 1;
  if (last && lastCellScrolls_) return;  // it would scroll the terminal
  MoveTo(row, col);
  const Rendition& r = RenditionOf(uint8_t(cell >> 8), mono);
  UseRendition(r);
  if (r.blank) {
    out_ += ' ';
  } else {
    const Glyph& g = GlyphOf(uint8_t(cell & 0xFF));
    out_.append(g.bytes.data(), g.size);
  }
  // At the right margin the cursor waits to wrap: its place is not known.
  if (col + 1 < cols_) ++col_;
  else row_ = col_ = -1;
}

void FrameOutput::Text(const std::string& text) {
  out_ += sgr0_;
  ForgetRendition();
  out_ += text;
  row_ = col_ = -1;
}

bool FrameOutput::ScrollUp(int rows, int count) {
  const bool whole = rows >= lines_;
  if (ind_.empty() || (!whole && csr_.empty())) return false;
  out_ += sgr0_;
  ForgetRendition();
  // To scroll 25 rows of a 30-line terminal, the region becomes 0 to 24, the cursor goes to row
  // 24, where ind scrolls, and the region is then set back to 0 to 29.
  if (!whole) out_ += Expanded(csr_, 0, rows - 1);
  out_ += CursorAddress(rows - 1, 0);
  for (int i = 0; i < count; ++i) out_ += ind_;
  if (!whole) out_ += Expanded(csr_, 0, lines_ - 1);
  row_ = col_ = -1;  // setting the scroll region moves the cursor
  return true;
}

void FrameOutput::Flush(int fd) {
  size_t at = 0;
  // A terminal may take just part of the frame, so the rest is written from where the last write
  // stopped.
  while (at < out_.size()) {
    const ssize_t n = ::write(fd, out_.data() + at, out_.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the terminal is gone: nothing more to show
    at += size_t(n);
  }
  out_.clear();
}

}  // namespace pc::host
