// The anchor of the emulated path's instruction count: the same ANSI art
// through a plain ANSI parser into an 80x25 array of cells (character and
// attribute), nothing else: no line, no UART, no driver, no video BIOS.
// "--empty" reads and counts the art without parsing it; callgrind counts
// both (tests/bench/serial_instructions.sh).
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Turns a stream of text and escape sequences into a grid of 16-bit cells, then prints the byte
// count and one cell. The art files are joined into one string and fed to a single Screen, so
// cursor, colours and even an unfinished sequence carry over from one file to the next. Byte
// chooses by state: text goes to the cell at the cursor, while sequence bytes gather in the
// parameters until a final byte acts on them.
constexpr int kRows = 25, kCols = 80;

// The ANSI art that Debian's ansilove ships as examples.
std::string Corpus() {
  std::string all;
  std::error_code ec;
  // A missing directory sets ec, which ends the loop with an empty string instead of an exception.
  for (std::filesystem::recursive_directory_iterator it("/usr/share/doc/ansilove", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().extension() != ".ans" && it->path().extension() != ".ANS") continue;
    std::ifstream f(it->path(), std::ios::binary);
    all.append(std::istreambuf_iterator<char>(f), {});
  }
  return all;
}

class Screen {
 public:
  void Byte(uint8_t b) {
    if (state_ == State::Text) return Text(b);
    if (state_ == State::Escape) {
      // Anything but '[' after the escape is swallowed and ends the sequence.
      state_ = b == '[' ? State::Csi : State::Text;
      params_.fill(0);
      count_ = 0;
      return;
    }
    if (b >= '0' && b <= '9') {
      params_[count_] = params_[count_] * 10 + (b - '0');
    } else if (b == ';') {
      // Stays on the last slot once all 16 are used, which keeps count_ a valid index.
      if (count_ + 1 < int(params_.size())) ++count_;
    } else {
      Csi(b);
      state_ = State::Text;
    }
  }
  uint16_t At(int row, int col) const { return cells_[row][col]; }

 private:
  enum class State : uint8_t { Text, Escape, Csi };

  void Text(uint8_t b) {
    switch (b) {
      case 0x1B: state_ = State::Escape; return;
      case '\r': col_ = 0; return;
      case '\n': Down(); return;
      case '\b': if (col_ > 0) --col_; return;
      default: break;
    }
    cells_[row_][col_] = uint16_t(attr_ << 8 | b);
    // Wraps at once, so col_ stays below kCols; a CR LF after 80 characters therefore leaves an
    // empty row.
    if (++col_ == kCols) {
      col_ = 0;
      Down();
    }
  }
  void Down() {
    if (++row_ < kRows) return;
    row_ = kRows - 1;
    std::memmove(&cells_[0], &cells_[1], sizeof cells_[0] * (kRows - 1));
    cells_[kRows - 1].fill(0x0720);
  }
  // Missing and zero parameters both give the default: "ESC[;5H" goes to row 0, column 4.
  int Param(int i, int otherwise) const { return i <= count_ && params_[i] ? params_[i] : otherwise; }
  void Csi(uint8_t final) {
    switch (final) {
      // A bare "ESC[m" still runs once, with the cleared 0, and so resets the colours.
      case 'm': for (int i = 0; i <= count_; ++i) Sgr(params_[i]); break;
      case 'H': case 'f': row_ = Clamp(Param(0, 1) - 1, kRows); col_ = Clamp(Param(1, 1) - 1, kCols); break;
      case 'A': row_ = Clamp(row_ - Param(0, 1), kRows); break;
      case 'B': row_ = Clamp(row_ + Param(0, 1), kRows); break;
      case 'C': col_ = Clamp(col_ + Param(0, 1), kCols); break;
      case 'D': col_ = Clamp(col_ - Param(0, 1), kCols); break;
      case 'J': for (auto& row : cells_) row.fill(0x0720); row_ = col_ = 0; break;
      case 'K': for (int c = col_; c < kCols; ++c) cells_[row_][c] = 0x0720; break;
      case 's': savedRow_ = row_; savedCol_ = col_; break;
      case 'u': row_ = savedRow_; col_ = savedCol_; break;
      default: break;
    }
  }
  // "ESC[1;31m" from 0x07: 1 gives 0x0F, then 31 keeps the bright bit and gives 0x0C.
  void Sgr(int p) {
    static constexpr uint8_t kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI colour -> PC colour
    if (p == 0) attr_ = 0x07;
    else if (p == 1) attr_ |= 0x08;
    else if (p == 5) attr_ |= 0x80;
    else if (p >= 30 && p <= 37) attr_ = uint8_t((attr_ & 0xF8) | kPc[p - 30]);
    else if (p >= 40 && p <= 47) attr_ = uint8_t((attr_ & 0x8F) | kPc[p - 40] << 4);
  }
  static int Clamp(int v, int n) { return v < 0 ? 0 : v >= n ? n - 1 : v; }

  std::array<std::array<uint16_t, kCols>, kRows> cells_{};
  State state_ = State::Text;
  std::array<int, 16> params_{};
  int count_ = 0;
  int row_ = 0, col_ = 0, savedRow_ = 0, savedCol_ = 0;
  uint8_t attr_ = 0x07;
};

}  // namespace

int main(int argc, char** argv) {
  const bool empty = argc > 1 && std::strcmp(argv[1], "--empty") == 0;
  const std::string art = Corpus();
  size_t count = 0;
  for (char c : art) count += c != 0x11 && c != 0x13;  // without XON and XOFF, as the emulated path counts
  Screen screen;
  if (!empty)
    for (char c : art)
      if (c != 0x11 && c != 0x13) screen.Byte(uint8_t(c));
  // Printing a cell makes the output depend on the parsing, so the compiler can't drop that work.
  std::printf("bytes %zu\ncell %04x\n", empty ? 0 : count, screen.At(kRows - 1, 0));
  return 0;
}
