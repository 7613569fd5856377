// The user configuration: the PC Pursuit account, the modem and the serial
// port, kept in one global record and stored as "ZOLT206.CFG" in the current
// directory (exactly 241 bytes, no header), with its full-screen editor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/files.h"

namespace config {

inline constexpr size_t kUserConfigSize = 241;
inline constexpr const char* kCfgFileName = "ZOLT206.CFG";
// The characters of SupportDir that its editor field reaches (of 80 in the
// file); a loaded path is held to them.
inline constexpr size_t kSupportDirWidth = 40;

// Texts hold CP437 bytes; the comment gives each text's capacity in the file.
struct UserConfig {
  std::string UserId;          // 20
  std::string Password;        // 20
  uint8_t Port = 1;
  bool SoundOn = true;
  int16_t AlarmNumber = 2;
  int32_t Baud = 1200;
  std::string ModemMode;       // 5: "HAYES" or "RACAL"; its first letter counts
  std::string DataStopParity;  // 3: data bits, parity, stop bits; always 3 or more
  std::string Predial;         // 25
  std::string TermType;        // 2
  std::string SetSequence;     // 40
  std::string Local1200;       // 14
  std::string Local2400;       // 14
  std::string SupportDir;      // 80, ends in a backslash after editing
};

extern UserConfig Cfg;

// The file variable bound to "ZOLT206.CFG"; open only while it is read.
extern serial::CheckedFile CfgFile;

// The record in its file form and back. A length byte beyond a text's
// capacity is held to the capacity; DataStopParity always takes its three
// character bytes, which readers use whatever its length byte says.
std::array<uint8_t, kUserConfigSize> EncodeUserConfig(const UserConfig& cfg);
UserConfig DecodeUserConfig(const uint8_t* bytes);

// The line format characters of DataStopParity.
int CfgDataBits();     // 7 or 8 ('7' gives 7, anything else 8)
char CfgParity();      // 'E' or 'N'
int CfgStopBits();     // 1 or 2

void SetUserDefaults();

// Loads Cfg from "ZOLT206.CFG". A missing file (or forceEdit) shows a notice
// and opens the editor on the defaults; a short file is announced as corrupt
// and does the same; any other open error ends the program. A SupportDir
// longer than its editor field is cut to it, so the user can always mend it.
void LoadUserConfig(bool forceEdit);

// When true (ZOLT206 sets it at start-up; ZOLTGEN leaves it false), every
// editor run ends by reopening the serial port with the new settings.
extern bool RestartSerialAfterEdit;

// The editor: returns after the file has been saved.
void EditUserConfig();

// Closes CfgFile if it is open; an error is ignored.
void CloseCfgFile();

// The normalisation every editor pass ends with (trims, the support folder's
// backslash and existence, Baud, DataStopParity); false while the support
// folder does not exist (the alarm and message have been given).
bool NormaliseUserConfig(UserConfig& cfg);

}  // namespace config
