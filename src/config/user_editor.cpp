// The user configuration editor: fourteen numbered items on one screen.
#include <string>

#include "config/color_config.h"
#include "config/user_config.h"
#include "forms/fields.h"
#include "forms/text.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/driver.h"
#include "serial/replace_file.h"
#include "shell/flags.h"

namespace config {

// Runs the configuration screen on the global Cfg record. The table kItems ties each numbered item
// to a function that shows its value and one that changes it, and the editor loop draws them, asks
// for a number and calls the change function. Changes go straight into Cfg, so Esc does not
// discard them: it ends the loop and the record is saved. Each pass ends with NormaliseUserConfig,
// which can keep the editor open.
bool RestartSerialAfterEdit = false;

namespace {

// Declared ahead because the two function types take an Item, which in turn stores pointers to
// them.
struct Item;
using ShowValue = std::string (*)(const Item&, const UserConfig&);
using ChangeValue = void (*)(const Item&, UserConfig&);

// An item's label sits at (row, col); its value follows at col + 27 in a
// field of width characters, and nothing of it is drawn beyond.
struct Item {
  const char* label;
  int row, col;
  // Null for items whose own functions reach their field by name; ShowText, ShowSecret, EditText
  // and EditSecret go through it, so it must be set wherever they are used.
  std::string UserConfig::*text;  // the text of a text item
  int width;
  ShowValue show;
  ChangeValue change;
};

// The length of each label in kItems, so a value starts right behind its label: column 2 gives 29,
// column 45 gives 72.
constexpr int kValueOffset = 27;
int ValueCol(const Item& item) { return item.col + kValueOffset; }

std::string ShowText(const Item& i, const UserConfig& c) { return forms::PadTo(c.*i.text, i.width); }
std::string ShowSecret(const Item& i, const UserConfig& c) {
  return forms::PadTo(forms::MaskedText(c.*i.text), i.width);
}
// Needs no padding after a toggle, as both words have five letters and one covers the other.
std::string ShowModemMode(const Item&, const UserConfig& c) { return c.ModemMode; }
std::string ShowPort(const Item&, const UserConfig& c) { return forms::IntToStrPadded(c.Port, 1); }
std::string ShowBaud(const Item&, const UserConfig& c) { return forms::PadTo(std::to_string(c.Baud), 5); }
std::string ShowSound(const Item&, const UserConfig& c) { return forms::BoolText(c.SoundOn); }
std::string ShowAlarm(const Item&, const UserConfig& c) {
  return forms::IntToStrPadded(c.AlarmNumber, 1);
}

void EditText(const Item& i, UserConfig& c) {
  forms::EditTextField(i.row, ValueCol(i), i.width, c.*i.text, shell::FieldAttr);
}
void EditSecret(const Item& i, UserConfig& c) {
  forms::EditTextField(i.row, ValueCol(i), i.width, c.*i.text, shell::FieldAttr,
                       forms::FieldEcho::Masked);
}
void ToggleModemMode(const Item&, UserConfig& c) {
  // Only a leading 'R' switches to HAYES; an empty or unknown mode becomes RACAL.
  c.ModemMode = !c.ModemMode.empty() && c.ModemMode[0] == 'R' ? "HAYES" : "RACAL";
}
void ReadPort(const Item& i, UserConfig& c) {
  int16_t value = 0;
  bool ok = false;
  forms::ReadNumberField(i.row, ValueCol(i), i.width, value, 4, ok, shell::FieldAttr);
  // Without ok the old port stays, since value is only a local that starts at 0.
  if (ok) c.Port = uint8_t(value);
}
void ReadBaud(const Item& i, UserConfig& c) {
  // 32 bits wide because the limit of 38400 does not fit in an int16_t.
  int32_t value = 0;
  bool ok = false;
  forms::ReadLongField(i.row, ValueCol(i), i.width, value, 38400, ok, shell::FieldAttr);
  if (ok) c.Baud = value;
}
void ToggleSound(const Item&, UserConfig& c) { c.SoundOn = !c.SoundOn; }
void ReadAlarm(const Item& i, UserConfig& c) {
  int16_t value = 0;
  bool ok = false;
  forms::ReadNumberField(i.row, ValueCol(i), i.width, value, 3, ok, shell::FieldAttr);
  if (ok) c.AlarmNumber = value;
}

// The position gives the number the user types, so order and label numbers must agree. Where two
// items share a row, the left value must end before column 45: item 6 fills columns 29 to 42.
constexpr Item kItems[] = {
    {"1.  User ID............... ", 3, 2, &UserConfig::UserId, 20, ShowText, EditText},
    {"2.  Password.............. ", 5, 2, &UserConfig::Password, 20, ShowSecret, EditSecret},
    {"3.  Support dir Pathname.. ", 7, 2, &UserConfig::SupportDir, int(kSupportDirWidth), ShowText, EditText},
    {"4.  Your modem Predial.... ", 9, 2, &UserConfig::Predial, 25, ShowText, EditText},
    {"5.  Local 1200 bd Number.. ", 11, 2, &UserConfig::Local1200, 14, ShowText, EditText},
    {"6.  Local 2400 bd Number.. ", 13, 2, &UserConfig::Local2400, 14, ShowText, EditText},
    {"7.  Telenet term. type.... ", 15, 2, &UserConfig::TermType, 2, ShowText, EditText},
    {"8.  SET sequence.......... ", 17, 2, &UserConfig::SetSequence, 40, ShowText, EditText},
    {"9.  Telenet Modem Mode.... ", 19, 2, nullptr, 5, ShowModemMode, ToggleModemMode},
    {"10. Port.................. ", 21, 2, nullptr, 1, ShowPort, ReadPort},
    {"11. Baud.................. ", 13, 45, nullptr, 5, ShowBaud, ReadBaud},
    {"12. Data,Stop,Parity...... ", 15, 45, &UserConfig::DataStopParity, 3, ShowText, EditText},
    {"13. Sound on.............. ", 19, 45, nullptr, 5, ShowSound, ToggleSound},
    {"14. Alarm number.......... ", 21, 45, nullptr, 1, ShowAlarm, ReadAlarm},
};
constexpr int kItemCount = int(std::size(kItems));

void OpenEditorWindow() {
  screen::OpenWindow(1, 1, 25, 80, ColorAttr(Colors.Interior), ColorAttr(Colors.Border), 10, 1);
  screen::WriteFrameText(screen::kEdgeTop, screen::kAlignCentre, shell::ColorTable[12],
                         "\x10" "ZOLT206 User Configuration" "\x11");
  screen::SetCursorHidden(0);
  screen::WriteAt(23, 1, ColorAttr(Colors.Border), std::string(78, '\xB0'));
}

void DrawItems(const UserConfig& cfg) {
  for (const Item& item : kItems) {
    screen::WriteAt(item.row, item.col, screen::kKeepAttr, item.label);
    // The cut keeps an overlong value from running into the neighbouring item.
    screen::WriteAt(item.row, ValueCol(item), shell::FieldAttr, item.show(item, cfg).substr(0, size_t(item.width)));
  }
}

// The item prompt; Esc clears stayOpen and gives 0.
int ReadItemNumber(bool& stayOpen) {
  screen::WriteAt(24, 2, screen::kKeepAttr, "Enter number to change (ESC to quit): ");
  int16_t item = 0;
  forms::ReadNumberField(24, 40, 2, item, kItemCount, stayOpen, screen::kKeepAttr);
  // Blanks the two-digit entry, so that the last number is gone when the prompt returns. The
  // prompt's 38 characters from column 2 put the entry at column 40.
  screen::WriteAt(24, 40, screen::kKeepAttr, "  ");
  return item;
}

// The serial line takes the new settings; DTR stays up across the restart.
void RestartSerialLine() {
  // Must precede OpenPort, which is given only the port number and line settings.
  if (Cfg.Port > 2 && !serial::PortKnownToBios(Cfg.Port)) serial::SetPortConfig(Cfg.Port, -1, -1, -1);
  serial::ClosePort(false);
  serial::OpenPort(Cfg.Port, uint32_t(Cfg.Baud), CfgParity(), CfgDataBits(), CfgStopBits());
}

}  // namespace

void EditUserConfig() {
  OpenEditorWindow();
  bool stayOpen = true;
  while (stayOpen) {
    DrawItems(Cfg);
    const int item = ReadItemNumber(stayOpen);
    // The range check also skips the 0 that Esc gives; 14 selects kItems[13].
    if (item >= 1 && item <= kItemCount) kItems[item - 1].change(kItems[item - 1], Cfg);
    // Runs after Esc too, and overrides it: while the support folder does not exist, the user
    // cannot leave, and nothing is saved.
    if (!NormaliseUserConfig(Cfg)) stayOpen = true;
  }
  const auto bytes = EncodeUserConfig(Cfg);
  // The record includes the account password, hence the private file.
  serial::ReplaceFile(kCfgFileName, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, {.PrivateFile = true});
  screen::CloseWindow();
  screen::SetCursorHidden(0x2000);
  if (RestartSerialAfterEdit) RestartSerialLine();
}

}  // namespace config
