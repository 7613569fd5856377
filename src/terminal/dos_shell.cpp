/*
 * Hands the machine to the command interpreter and takes it back. ShellFromTerminal saves the
 * screen and cursor, runs ExecShell, then restores both and sets the line again.
 */
#include "terminal/dos_shell.h"

#include <array>

#include "platform/pc.h"
#include "screen/textout.h"
#include "screen/video.h"
#include "serial/keys.h"
#include "serial/reply.h"

namespace terminal {

namespace {

constexpr int kRows = 25, kCols = 80;

// The screen and the cursor while the interpreter has the terminal.
struct SavedScreen {
  // Two bytes a cell, character and attribute: 25 * 80 * 2 = 4000 bytes.
  std::array<uint8_t, kRows * kCols * 2> cells{};
  int row = 1, col = 1;
};

void Save(SavedScreen& s) {
  screen::SetCursorHidden(0);
  s.row = screen::CursorRow();
  s.col = screen::CursorCol();
  screen::SaveBlock(1, 1, kRows, kCols, s.cells.data());
}

void Restore(const SavedScreen& s) {
  screen::RestoreBlock(1, 1, kRows, kCols, s.cells.data());
  screen::GotoRC(s.row, s.col);
}

}  // namespace

int16_t ExecShell(const std::string& command) {
  const std::string arguments = command.empty() ? "" : "/C " + command;
  // Only a negative return counts as a failure to start; its code then comes from ExecError.
  if (pc::Exec(pc::GetEnv("COMSPEC"), arguments) >= 0) return 0;
  return int16_t(pc::ExecError());
}

void ShellFromTerminal() {
  SavedScreen saved;
  Save(saved);
  const int16_t result = ExecShell("");
  if (result != 0) {
    screen::TextWriteLn("Error " + std::to_string(result) + ", cannot exec shell...");
    // Holds the message until a key, because Restore paints over it.
    serial::GetKey();
  }
  Restore(saved);
  serial::SetConfiguredLine();
}

}  // namespace terminal
