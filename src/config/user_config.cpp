/*
 * Keeps the program's settings in the global Cfg and converts them to and from a fixed-size byte
 * image. Loading reads the whole image through CfgFile, closes the file and only then decodes into
 * Cfg; a missing or short file leads to the defaults and the editor instead. One table of text
 * slots drives both encoding and decoding, so the two directions agree on the layout. Normalising
 * repairs a record in place, while the line format getters read Cfg and tolerate a short text.
 */
#include "config/user_config.h"

#include <algorithm>

#include "codec/upper_case.h"
#include "config/color_config.h"
#include "forms/exits.h"
#include "forms/fields.h"
#include "forms/text.h"
#include "platform/pc.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/keys.h"
#include "serial/tunes.h"

namespace config {

UserConfig Cfg;
serial::CheckedFile CfgFile{kCfgFileName};

namespace {

// Where each text lives in the file: its length byte, then capacity bytes.
struct TextSlot {
  std::string UserConfig::*field;
  size_t offset;
  size_t capacity;
};

// A slot takes capacity + 1 bytes and must not overlap its neighbour: UserId fills 0 to 20, so
// Password starts at 21. The last slot ends at 160 + 80 = 240, which gives the 241 bytes of
// kUserConfigSize.
constexpr TextSlot kTextSlots[] = {
    {&UserConfig::UserId, 0, 20},         {&UserConfig::Password, 21, 20},
    {&UserConfig::ModemMode, 50, 5},      {&UserConfig::DataStopParity, 56, 3},
    {&UserConfig::Predial, 60, 25},       {&UserConfig::TermType, 86, 2},
    {&UserConfig::SetSequence, 89, 40},   {&UserConfig::Local1200, 130, 14},
    {&UserConfig::Local2400, 145, 14},    {&UserConfig::SupportDir, 160, 80},
};

// The numbers fill the gap from 42 to 49 between Password and ModemMode: one byte each for port
// and sound, two for the alarm, four for the baud rate.
constexpr size_t kPortAt = 42, kSoundAt = 43, kAlarmAt = 44, kBaudAt = 46;

constexpr int32_t kBauds[] = {300, 1200, 2400, 4800, 9600, 19200, 38400};

// Starts at the highest byte and shifts up, so B0 04 00 00 gives 0x4B0 = 1200. The result holds at
// most 4 bytes.
uint32_t ReadLe(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

void WriteLe(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The notice of a missing file (or of "-I"), then the editor on the defaults.
void CreateThroughEditor() {
  screen::OpenWindow(14, 5, 3, 70, ColorAttr(Colors.Interior), ColorAttr(Colors.Border), 3, 6);
  screen::WriteAt(15, 7, screen::kKeepAttr,
                  "User configuration file does not exist, press any key to create...");
  serial::GetKey();
  screen::CloseWindow();
  SetUserDefaults();
  EditUserConfig();
}

// Only "path not found" (3) counts: a folder without "city.lis" will do.
bool SupportDirExists(const std::string& dir) {
  pc::Handle handle;
  // The name is simply appended, so dir must already end in a backslash; NormaliseTexts sees to
  // that.
  const uint16_t result = pc::FileOpen(dir + "city.lis", pc::OpenMode::Read, handle);
  if (result == 0) pc::FileClose(handle);
  return result != 3;
}

void NormaliseTexts(UserConfig& cfg) {
  for (std::string* text : {&cfg.Predial, &cfg.Local1200, &cfg.Local2400, &cfg.UserId,
                            &cfg.Password, &cfg.SupportDir})
    *text = forms::Trim(*text);
  std::string& dir = cfg.SupportDir;
  // The empty test comes first because back() needs at least one character. An empty path becomes
  // a lone backslash.
  if (dir.empty() || dir.back() != '\\') {
    // A full field has no room left: its last character gives way to the
    // backslash.
    if (dir.size() >= kSupportDirWidth)
      dir.back() = '\\';
    else
      dir += '\\';
  }
  if (std::find(std::begin(kBauds), std::end(kBauds), cfg.Baud) == std::end(kBauds))
    cfg.Baud = 1200;
}

void NormaliseLineFormat(std::string& dsp) {
  // Padding makes the three indexes below valid. For example, "7e" becomes "7e ", then "7E2".
  if (dsp.size() < 3) dsp.resize(3, ' ');
  dsp[1] = codec::UpperCase(dsp[1]);
  if (dsp[0] != '7') dsp[0] = '8';
  if (dsp[1] != 'E') dsp[1] = 'N';
  if (dsp[2] != '1') dsp[2] = '2';
}

}  // namespace

std::array<uint8_t, kUserConfigSize> EncodeUserConfig(const UserConfig& cfg) {
  std::array<uint8_t, kUserConfigSize> bytes{};
  for (const TextSlot& slot : kTextSlots) {
    const std::string& text = cfg.*slot.field;
    // Clipping keeps a long text from running into the next slot; the rest of a short one stays
    // zero from the initialiser.
    const size_t length = std::min(text.size(), slot.capacity);
    bytes[slot.offset] = uint8_t(length);
    std::copy_n(text.begin(), length, bytes.begin() + slot.offset + 1);
  }
  bytes[kPortAt] = cfg.Port;
  bytes[kSoundAt] = cfg.SoundOn ? 1 : 0;
  WriteLe(&bytes[kAlarmAt], uint16_t(cfg.AlarmNumber), 2);
  WriteLe(&bytes[kBaudAt], uint32_t(cfg.Baud), 4);
  return bytes;
}

// No length is passed, so the caller must supply all kUserConfigSize bytes.
UserConfig DecodeUserConfig(const uint8_t* bytes) {
  UserConfig cfg;
  for (const TextSlot& slot : kTextSlots) {
    const uint8_t* text = bytes + slot.offset + 1;
    const size_t length = std::min<size_t>(bytes[slot.offset], slot.capacity);
    cfg.*slot.field = std::string(reinterpret_cast<const char*>(text), length);
  }
  // Readers take the three format characters whatever the length byte says.
  cfg.DataStopParity.assign(reinterpret_cast<const char*>(bytes) + 57, 3);
  cfg.Port = bytes[kPortAt];
  cfg.SoundOn = bytes[kSoundAt] != 0;
  // The cast to int16_t restores the sign: FF FF reads as 65535 and becomes -1.
  cfg.AlarmNumber = int16_t(ReadLe(&bytes[kAlarmAt], 2));
  cfg.Baud = int32_t(ReadLe(&bytes[kBaudAt], 4));
  return cfg;
}

namespace {
// Character i of DataStopParity, a blank where the text is shorter.
char LineFormatChar(size_t i) { return i < Cfg.DataStopParity.size() ? Cfg.DataStopParity[i] : ' '; }
}  // namespace

int CfgDataBits() { return LineFormatChar(0) == '7' ? 7 : 8; }
// Only a capital 'E' counts here; NormaliseLineFormat does the upper-casing beforehand.
char CfgParity() { return LineFormatChar(1) == 'E' ? 'E' : 'N'; }
int CfgStopBits() { return LineFormatChar(2) == '1' ? 1 : 2; }

void SetUserDefaults() {
  Cfg = UserConfig{.UserId = "your id",
                   .Password = "enter it here",
                   .Port = 1,
                   .SoundOn = true,
                   .AlarmNumber = 2,
                   .Baud = 1200,
                   .ModemMode = "RACAL",
                   .DataStopParity = "8N2",
                   .Predial = "ATDT",
                   .TermType = "D1",
                   .SetSequence = "SET?",
                   .Local1200 = "555-1212",
                   .Local2400 = "555-1212",
                   .SupportDir = ".\\"};
}

namespace {

// LoadUserConfig relies on this never returning: it carries straight on after the error checks.
[[noreturn]] void EndForFileError() {
  pc::ConsoleWrite("Something wierd happened here, report the incident to Orlen Vask...\r\n");
  forms::ExitClosingConfig();
}

}  // namespace

void LoadUserConfig(bool forceEdit) {
  const uint16_t result = serial::OpenFileChecked(CfgFile, serial::kOpenForReading, 1);
  // Result 2 is DOS's "file not found". Testing forceEdit here lets a forced edit go ahead
  // whatever the open returned, without reading the stored settings.
  if (result == 2 || forceEdit) {
    serial::CloseFileChecked(CfgFile);
    CreateThroughEditor();
    return;
  }
  if (result != 0) EndForFileError();
  std::array<uint8_t, kUserConfigSize> bytes{};
  size_t got = 0;
  // A file that cannot be read is left as it is: only a short one is made anew.
  if (pc::FileRead(CfgFile.Handle, bytes.data(), bytes.size(), got) != 0) EndForFileError();
  if (got < bytes.size()) {
    serial::PlayAlarm(1);
    forms::ShowTimedMessage(" Your configuratrion file is corrupt, ready to make a new one", 6);
    // Closed before the editor runs, because the editor saves to the same file.
    serial::CloseFileChecked(CfgFile);
    SetUserDefaults();
    EditUserConfig();
    return;
  }
  serial::CloseFileChecked(CfgFile);
  Cfg = DecodeUserConfig(bytes.data());
  // Beyond its field a foreign path could never be seen or mended.
  if (Cfg.SupportDir.size() > kSupportDirWidth) Cfg.SupportDir.resize(kSupportDirWidth);
}

bool NormaliseUserConfig(UserConfig& cfg) {
  // Must precede the folder check, which needs the trimmed path with its backslash. The record is
  // changed even when the result is false.
  NormaliseTexts(cfg);
  const bool dirFound = SupportDirExists(cfg.SupportDir);
  if (!dirFound) {
    serial::PlayAlarm(1);
    forms::ShowTimedMessage(" Path does not exist! Retype, or exit and make the dir (mkdir)", 6);
  }
  NormaliseLineFormat(cfg.DataStopParity);
  return dirFound;
}

void CloseCfgFile() { serial::CloseFileChecked(CfgFile); }

}  // namespace config
