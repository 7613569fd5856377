#include "terminal/zmodem.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "config/color_config.h"
#include "config/user_config.h"
#include "dialers/handoff.h"
#include "directory/dirfile.h"
#include "forms/fields.h"
#include "platform/pc.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/driver.h"
#include "serial/keys.h"
#include "serial/ticks.h"
#include "shell/flags.h"

namespace terminal {

namespace {

constexpr std::string_view kZrqinit = "**\x18" "B00";
// After the frame type: four flag bytes and the CRC in hexadecimal, CR and
// LF (with or without its top bit); the XON after them is the serial
// driver's. The far end then waits for the receiver's answer.
constexpr size_t kHeaderRest = 12 + 2;
constexpr double kHeaderSeconds = 0.5;
// ZMODEM's cancel: eight CAN and as many backspaces to take them back from
// a far end that is not in a transfer.
constexpr std::string_view kCancel = "\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b";
constexpr const char* kFolderVariable = "ZOLT206_DOWNLOADS";
constexpr double kNoticeSeconds = 4;
constexpr double kResultSeconds = 10;

constexpr int kWindowId = 6;
constexpr int kRow = 7, kCol = 9, kRows = 12, kCols = 62;
constexpr int kWidth = kCols - 2;
constexpr int kWordsRow = 3, kWordsRows = kRows - 2 - kWordsRow + 1;

// The names of the program's own files, which a download never brings (a
// board's "generic.scr" would become the next hand-off's script): the
// configuration, the hand-off's files, the lists and the directories.
std::vector<std::string> OwnNames() {
  return {config::kCfgFileName,   config::kClrFileName,  dialers::kLastCityFile,
          dialers::kChainScript,  dialers::kGenericScript, std::string(directory::kCityListName),
          std::string(directory::kDirectConnectName), "*.206"};
}

std::string Framed(std::string_view text) { return "\x10" + std::string(text) + "\x11"; }

// What the receiver says, as rows of the window: "\r" starts the row
// again (its progress), "\n" starts the next; only the last rows stay.
class Words {
 public:
  void Add(std::string_view text) {
    for (const char c : text) {
      if (c == '\n') NewRow();
      else if (c == '\r') restart_ = true;
      else Put(uint8_t(c) < ' ' ? ' ' : c);
    }
  }
  // An empty row is not kept: the receiver's blank lines are left out.
  void NewRow() {
    restart_ = false;
    if (rows_.back().empty()) return;
    rows_.emplace_back();
    if (rows_.size() > size_t(kWordsRows)) rows_.erase(rows_.begin());
  }
  void Draw() const {
    const screen::WindowRecord& w = screen::CurrentWindow();
    for (int i = 0; i < kWordsRows; ++i) {
      const std::string& row = i < int(rows_.size()) ? rows_[size_t(i)] : std::string();
      std::string text = row.substr(0, kWidth);
      text.resize(kWidth, ' ');
      screen::WriteAt(w.InRow + kWordsRow - 1 + i, w.InCol, screen::kKeepAttr, text);
    }
  }

 private:
  void Put(char c) {
    if (restart_) rows_.back().clear();
    restart_ = false;
    if (rows_.back().size() < size_t(kWidth)) rows_.back() += c;
  }
  std::vector<std::string> rows_{1};
  bool restart_ = false;
};

// The rest of the header is taken from the line, so that it shows neither
// now nor after the download.
std::string TakeHeaderRest() {
  std::string rest;
  const serial::Deadline end = serial::Deadline::After(kHeaderSeconds);
  while (rest.size() < kHeaderRest && !end.Reached()) {
    uint8_t c;
    if (!serial::ReceiveChar(c)) {
      pc::Yield();
      continue;
    }
    rest += char(c);
    if ((c & 0x7F) == '\n') break;
  }
  return rest;
}

std::string FolderShown(const std::string& folder) {
  return folder.empty() ? "the current folder" : folder.size() <= size_t(kWidth) - 15 ? folder : "..." + folder.substr(folder.size() - (kWidth - 18));
}

void OpenDownloadWindow(const std::string& folder) {
  screen::OpenWindow(kRow, kCol, kRows, kCols, config::ColorAttr(config::Colors.Interior),
                     config::ColorAttr(config::Colors.Border), 7, kWindowId);
  screen::WriteFrameText(screen::kEdgeTop, screen::kAlignCentre, shell::ColorTable[14], Framed("ZMODEM Download"));
  screen::WriteFrameText(screen::kEdgeBottom, screen::kAlignCentre, shell::ColorTable[12], Framed("Esc cancels"));
  const screen::WindowRecord& w = screen::CurrentWindow();
  screen::WriteAt(w.InRow, w.InCol, screen::kKeepAttr, "Receiving into " + FolderShown(folder));
}

// Runs the download until it ends or Esc cancels it; the last words say how
// it went.
void RunDownload(Words& words) {
  int exitCode = -1;
  bool cancelled = false;
  while (pc::DownloadRunning(exitCode)) {
    words.Add(pc::TakeDownloadText());
    words.Draw();
    if (!pc::KeyPressed()) continue;
    if (serial::GetKey() != serial::kKeyEsc) continue;
    pc::StopDownload();
    serial::SendString(kCancel);
    cancelled = true;
    break;
  }
  words.Add(pc::TakeDownloadText());
  words.NewRow();
  words.Add(cancelled ? "Download cancelled." : exitCode == 0 ? "Download complete."
                                                              : "Download failed (rz ended with status " + std::to_string(exitCode) + ").");
  words.Draw();
}

// Until a key or a while later, so that the result can be read.
void ShowResult() {
  screen::WriteFrameText(screen::kEdgeBottom, screen::kAlignCentre, shell::ColorTable[12], Framed("Press any key"));
  const serial::Deadline end = serial::Deadline::After(kResultSeconds);
  const serial::WaitEnd wake(end.EndTick());
  while (!end.Reached())
    if (pc::KeyPressed()) {
      serial::GetKey();
      return;
    }
}

std::string WhyNot(uint16_t error) {
  switch (error) {
    case 2: return "ZMODEM download: rz is not installed (apt-get install lrzsz)";
    case 3: return "ZMODEM download: no such folder (ZOLT206_DOWNLOADS)";
    case 5: return "ZMODEM download: the download folder cannot be written";
    default: return "ZMODEM download: it could not start";
  }
}

}  // namespace

std::string ZmodemOffer::Take(uint8_t byte, bool& offered) {
  held_ += char(byte);
  std::string shown;
  while (!held_.empty() && kZrqinit.substr(0, held_.size()) != held_) {
    shown += held_.front();
    held_.erase(0, 1);
  }
  offered = held_ == kZrqinit;
  if (offered) held_.clear();
  return shown;
}

std::string ZmodemOffer::Release() { return std::exchange(held_, {}); }

std::string ReceiveDownload(bool& toldNoReceiver) {
  const std::string header = std::string(kZrqinit) + TakeHeaderRest();
  const std::string folder = pc::GetEnv(kFolderVariable);
  if (const uint16_t error = pc::StartDownload(config::Cfg.Port, folder, OwnNames()); error != 0) {
    if (error != 2 || !toldNoReceiver) forms::ShowTimedMessage(WhyNot(error), kNoticeSeconds);
    toldNoReceiver = toldNoReceiver || error == 2;
    return header;
  }
  OpenDownloadWindow(folder);
  Words words;
  RunDownload(words);
  ShowResult();
  screen::CloseWindow();
  return {};
}

}  // namespace terminal
