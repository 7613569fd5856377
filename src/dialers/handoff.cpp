#include "dialers/handoff.h"

#include <algorithm>
#include <array>

#include "forms/text.h"
#include "platform/pc.h"
#include "screen/textout.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/keys.h"
#include "serial/replace_file.h"
#include "serial/ticks.h"
#include "shell/flags.h"

namespace dialers {

namespace {

constexpr size_t kCopyBlock = 2048;
constexpr uint32_t kMaxScriptSize = 1 << 20;  // far above any login script
constexpr size_t kMaxLine = 255;
constexpr uint32_t kCountdownTicks = 91;  // five seconds
constexpr int kScreenCols = 80;

constexpr const char* kNoScriptLines[] = {
    "You do not have a script made for this BBS!",
    "And you do not have GENERIC.SCR in the current directory!",
    "You should have GENERIC.SCR in this directory.",
    "GENERIC.SCR can be found in the ZOLT archive...",
    "Hit any key...",
};

// A script is looked up in the current folder only: a name with a drive, a
// folder or nothing but dots is no script, so a shared directory cannot have
// any other file copied into "chain.scr".
bool PlainFileName(std::string_view name) {
  return !name.empty() && name.find_first_of("\\/:") == std::string_view::npos &&
         name.find_first_not_of('.') != std::string_view::npos;
}

// The programs' own files hold the user's id and password: never a script.
bool ConfigurationFile(std::string_view name) {
  const std::string upper = forms::UpperString(name);
  return upper == "ZOLT206.CFG" || upper == "ZOLT206.CLR";
}

// Opens name when it is a script: a regular file of the current folder (a
// link only to one in the same folder), not a configuration file, and of a
// size a script can have.
bool OpenScript(std::string_view name, pc::Handle& handle) {
  if (!PlainFileName(name) || ConfigurationFile(name) || pc::FileOpenHere(name, handle) != 0) return false;
  uint32_t size = 0;
  if (pc::FileSize(handle, size) == 0 && size <= kMaxScriptSize) return true;
  pc::FileClose(handle);
  return false;
}

// The program ends with a run-time error; the old file stays as it was.
[[noreturn]] void CopyFailed(pc::Handle source, serial::Replacement& chain, uint16_t result) {
  pc::FileClose(source);
  serial::AbandonReplace(chain);
  pc::RunError(uint8_t(result));
}

// Copies in blocks into the replacement of the destination.
void CopyBlocks(pc::Handle source, serial::Replacement& chain) {
  std::array<char, kCopyBlock> block;
  for (size_t got = 1; got != 0;) {
    uint16_t result = pc::FileRead(source, block.data(), block.size(), got);
    if (result == 0) result = serial::WriteReplace(chain, block.data(), got);
    if (result != 0) CopyFailed(source, chain, result);
  }
}

void TellNoScript() {
  screen::TextClrScr();
  for (const char* line : kNoScriptLines) screen::TextWriteLn(line);
  serial::GetKey();
}

// The first line of "Lastcity.ice"; false when it cannot be read.
bool ReadFirstLine(std::string& line) {
  pc::Handle handle;
  if (pc::FileOpen("Lastcity.ice", pc::OpenMode::Read, handle) != 0) return false;
  std::array<char, kMaxLine> buffer;
  size_t got = 0;
  const uint16_t result = pc::FileRead(handle, buffer.data(), buffer.size(), got);
  if (pc::FileClose(handle) != 0 || result != 0) return false;
  line.assign(buffer.data(), got);
  line.resize(std::min(line.size(), line.find_first_of("\r\n\x1A")));
  return true;
}

// Counts five seconds down; a key ends the countdown early and is consumed.
bool CountdownAborted() {
  const auto deadline = serial::Deadline::AfterTicks(kCountdownTicks);
  const serial::WaitEnd wake(deadline.EndTick());
  while (!deadline.Reached()) {
    if (pc::KeyPressed()) {
      serial::GetKey();
      return true;
    }
  }
  return false;
}

// The countdown window, centred on row 10 and never wider than the screen:
// a message too long for it is cut.
void OpenCountdownWindow(const std::string& message) {
  const int cols = std::min(int(message.size()) + 6, kScreenCols);
  const int col = std::max(1, (kScreenCols - cols) / 2);
  screen::OpenWindow(10, col, 3, cols, shell::ColorTable[14], shell::ColorTable[4], 7, 6);
  const screen::WindowRecord& w = screen::CurrentWindow();
  screen::WriteAt(w.InRow, w.InCol, screen::kKeepAttr, std::string_view(message).substr(0, w.InCols));
  screen::WriteFrameText(screen::kEdgeBottom, screen::kAlignCentre, 0x8F, "Press Any Key to Abort");
}

}  // namespace

void WriteLastCity(std::string_view code) { serial::ReplaceFile(kLastCityFile, std::string(code) + "\r\n"); }

void CopyScript(std::string_view source, std::string_view destination) {
  pc::Handle handle;
  std::string_view script = source;
  if (!OpenScript(script, handle) && !OpenScript(script = kGenericScript, handle)) return TellNoScript();
  serial::Replacement chain;
  if (serial::BeginReplace(destination, chain, {.Policy = serial::FailurePolicy::ReturnResult}) != 0) {
    pc::FileClose(handle);
    return;  // a destination that cannot be created is left as it is
  }
  pc::FileCopyAccess(script, chain.Handle);  // a script only its owner may read stays so
  CopyBlocks(handle, chain);
  if (const uint16_t closed = pc::FileClose(handle)) {
    serial::AbandonReplace(chain);
    pc::RunError(uint8_t(closed));
  }
  if (const uint16_t result = serial::FinishReplace(chain)) pc::RunError(uint8_t(result));
}

std::string ReadLastCity() {
  if (pc::KeyPressed()) serial::GetKey();
  std::string line;
  if (!ReadFirstLine(line)) return "";
  OpenCountdownWindow("Returning to BBS dialer for city " + line + " in 5 seconds");
  const bool aborted = CountdownAborted();
  screen::CloseWindow();
  return aborted ? "" : line;
}

}  // namespace dialers
