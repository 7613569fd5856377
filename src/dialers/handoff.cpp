#include "dialers/handoff.h"

#include <algorithm>
#include <array>

#include "config/config_file.h"
#include "platform/pc.h"
#include "screen/textout.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/keys.h"
#include "serial/ticks.h"
#include "shell/flags.h"

namespace dialers {

namespace {

constexpr size_t kCopyBlock = 2048;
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

bool OpenScript(std::string_view name, pc::Handle& handle) {
  return PlainFileName(name) && pc::FileOpen(name, pc::OpenMode::Read, handle) == 0;
}

// Would creating name work? A folder of that name, or a file that may not
// be written, is left alone.
bool CanReplace(std::string_view name) {
  if (pc::DirectoryExists(name)) return false;
  if (!pc::FileExists(name)) return true;
  pc::Handle handle;
  if (pc::FileOpen(name, pc::OpenMode::Write, handle) != 0) return false;
  pc::FileClose(handle);
  return true;
}

// The whole file, read in blocks; a read error ends the program with a
// run-time error.
std::string ReadAll(pc::Handle handle) {
  std::string data;
  std::array<char, kCopyBlock> block;
  for (size_t got = 1; got != 0;) {
    if (const uint16_t result = pc::FileRead(handle, block.data(), block.size(), got)) {
      pc::FileClose(handle);
      pc::RunError(uint8_t(result));
    }
    data.append(block.data(), got);
  }
  return data;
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

void WriteLastCity(std::string_view code) {
  const std::string line = std::string(code) + "\r\n";
  config::ReplaceConfigFile(kLastCityFile, line.data(), line.size(), false);
}

void CopyScript(std::string_view source, std::string_view destination) {
  pc::Handle handle;
  if (!OpenScript(source, handle) && !OpenScript(kGenericScript, handle)) return TellNoScript();
  if (!CanReplace(destination)) {
    pc::FileClose(handle);
    return;
  }
  const std::string script = ReadAll(handle);
  if (const uint16_t result = pc::FileClose(handle)) pc::RunError(uint8_t(result));
  config::ReplaceConfigFile(destination, script.data(), script.size(), false);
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
