/*
 * Keeps the ten screen colours in the global Colors, reads them from their file and lets the user
 * change them in a full-screen editor. Tables of member pointers tie each colour to its place in
 * the file, its editor line and its cell in a sample list row, so that coding and drawing are
 * plain loops. Loading either decodes a complete file, opens the editor when the file is missing
 * or short, or ends the program on other errors. The editor works directly on Colors and writes
 * the file when it is left.
 */
#include "config/color_config.h"

#include "config/user_config.h"
#include "forms/exits.h"
#include "forms/fields.h"
#include "forms/text.h"
#include "platform/pc.h"
#include "screen/attr.h"
#include "screen/textout.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/files.h"
#include "serial/keys.h"
#include "serial/replace_file.h"
#include "serial/tunes.h"
#include "shell/flags.h"

namespace config {

// Starts with the defaults of its type and is changed in place, so other windows see an edit
// before it has been saved.
ColorConfig Colors;

namespace {

// The entries in file order.
constexpr uint16_t ColorConfig::*kFileOrder[] = {
    &ColorConfig::Interior,           &ColorConfig::Border,         &ColorConfig::Title,
    &ColorConfig::Col0Tag,            &ColorConfig::Col1Name,       &ColorConfig::Col2Description,
    &ColorConfig::Col3DataParityStop, &ColorConfig::Col4ScriptName, &ColorConfig::Col5LastDate,
    &ColorConfig::Col6LastTime,
};

// The editor's items, in item order; each line is drawn in its own colour.
struct ColorItem {
  const char* label;
  // A pointer to the member, so that one table serves both for showing a colour and for storing a
  // new one.
  uint16_t ColorConfig::*entry;
};

constexpr ColorItem kItems[] = {
    {"1.  Border.....................", &ColorConfig::Border},
    {"2.  Interior...................", &ColorConfig::Interior},
    {"3.  Title......................", &ColorConfig::Title},
    {"4.  Column 0, Tag.................", &ColorConfig::Col0Tag},
    {"5.  Column 1, Name................", &ColorConfig::Col1Name},
    {"6.  Column 2, Description.........", &ColorConfig::Col2Description},
    {"7.  Column 3, Data,Parity,Stop....", &ColorConfig::Col3DataParityStop},
    {"8.  Column 4, Script name.........", &ColorConfig::Col4ScriptName},
    {"9.  Column 5, Last connect date...", &ColorConfig::Col5LastDate},
    {"10. Column 6, Last connect time...", &ColorConfig::Col6LastTime},
};
// Also the highest number the editor accepts, and so the guard for indexing kItems.
constexpr int kItemCount = int(std::size(kItems));

// A directory list row in the columns of the list, each in its colour.
struct SampleCell {
  const char* text;
  int col;
  uint16_t ColorConfig::*entry;
};

// Shows the seven column colours at work; the window itself shows the interior, border and title
// colours.
constexpr SampleCell kSampleRow[] = {
    {"+", 2, &ColorConfig::Col0Tag},
    {"555-0142", 3, &ColorConfig::Col1Name},
    {"Quiet Harbor BBS", 18, &ColorConfig::Col2Description},
    {"8N2", 49, &ColorConfig::Col3DataParityStop},
    {"QUIET.ASP", 53, &ColorConfig::Col4ScriptName},
    {"08-29-88", 66, &ColorConfig::Col5LastDate},
    {"21:36", 75, &ColorConfig::Col6LastTime},
};

constexpr const char* kWierd = "Something wierd happened here, report the incident to Orlen Vask...\r\n";

// Does not return, so LoadColorConfig can carry on after a call without a return of its own.
[[noreturn]] void EndWithLines(const char* lines) {
  screen::TextClrScr();
  pc::ConsoleWrite(lines);
  forms::ExitClosingConfig();
}

// The notice uses the fixed colour 3 and not the configured ones. The editor then starts from
// whatever Colors holds.
void CreateThroughEditor() {
  screen::OpenWindow(14, 5, 3, 70, 3, 3, 3, 6);
  screen::WriteAt(15, 7, 3, "Color configuration file does not exist, press any key to create...");
  serial::GetKey();
  screen::CloseWindow();
  EditColorConfig();
}

// Opens a window that it does not close: EditColorConfig closes it at the end of each pass, and
// the two must stay paired.
void DrawEditor() {
  screen::OpenWindow(1, 1, 25, 80, screen::MakeAttr(0, uint8_t(Colors.Interior)),
                     screen::MakeAttr(0, uint8_t(Colors.Border)), 10, 6);
  screen::WriteFrameText(screen::kEdgeTop, screen::kAlignCentre, ColorAttr(Colors.Title),
                         "\x10 Window Title \x11");
  screen::SetCursorHidden(0);
  for (const SampleCell& cell : kSampleRow)
    screen::WriteAt(3, cell.col, ColorAttr(Colors.*cell.entry), cell.text);
  for (int i = 0; i < kItemCount; ++i) {
    const uint16_t value = Colors.*kItems[i].entry;
    // Item 1 is on row 8 and item 10 on row 17. The value follows its label directly, so a label
    // of another length moves it away from the column where ChangeItem reads.
    screen::WriteAt(8 + i, 3, ColorAttr(value),
                    std::string(kItems[i].label) + forms::IntToStrPadded(int16_t(value), 2));
  }
}

// Reads a new colour for item 1..10 on its value position.
void ChangeItem(int item) {
  // The item must be from 1 to 10, since it indexes kItems unchecked. The first three labels are
  // 31 characters long and the others 34, which from column 3 puts the values at columns 34 and
  // 37. A colour is stored only when the field reports ok.
  int16_t value = 0;
  bool ok = false;
  forms::ReadNumberField(7 + item, item <= 3 ? 34 : 37, 2, value, 15, ok, shell::FieldAttr);
  if (ok) Colors.*kItems[item - 1].entry = uint16_t(value);
}

}  // namespace

std::array<uint8_t, kColorConfigSize> EncodeColorConfig(const ColorConfig& colors) {
  std::array<uint8_t, kColorConfigSize> bytes{};
  // The low byte goes first whatever the machine's own byte order: Border, the second entry, with
  // colour 13 becomes byte 2 = 13 and byte 3 = 0.
  for (size_t i = 0; i < std::size(kFileOrder); ++i) {
    bytes[2 * i] = uint8_t(colors.*kFileOrder[i]);
    bytes[2 * i + 1] = uint8_t(colors.*kFileOrder[i] >> 8);
  }
  return bytes;
}

// Needs 20 readable bytes. Values are not checked against the editor's range, so a file may bring
// in any 16-bit number.
ColorConfig DecodeColorConfig(const uint8_t* bytes) {
  ColorConfig colors;
  for (size_t i = 0; i < std::size(kFileOrder); ++i)
    colors.*kFileOrder[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return colors;
}

// LoadColorConfig does not call this, so the display's defaults have to be set before it, or a
// missing or short file would open the editor on other colours.
void SetColorDefaults() {
  Colors = ColorConfig{};
  if (shell::BiosMonochrome())
    for (auto entry : kFileOrder) Colors.*entry = 3;
}

void LoadColorConfig() {
  serial::CheckedFile file{kClrFileName};
  const uint16_t result = serial::OpenFileChecked(file, serial::kOpenForReading, 2);
  // DOS result 4 means too many open files; 2, below, means file not found.
  if (result == 4)
    EndWithLines("Cannot open the file, not enough file handles allocated!\r\n"
                 "Check your config.sys, and make the  SET FILES=xx  larger.\r\n");
  if (result == 2) {
    CreateThroughEditor();
    return;
  }
  if (result != 0) EndWithLines(kWierd);
  std::array<uint8_t, kColorConfigSize> bytes{};
  size_t got = 0;
  const uint16_t read = pc::FileRead(file.Handle, bytes.data(), bytes.size(), got);
  // Closed before the outcome is judged, because the editor may go on to replace this same file.
  serial::CloseFileChecked(file);
  if (read != 0) EndWithLines(kWierd);  // unreadable: left as it is
  // At most 20 bytes are asked for, so a longer file passes and its tail is ignored.
  if (got == bytes.size()) {
    Colors = DecodeColorConfig(bytes.data());
    return;
  }
  // A short file: the defaults stay and the editor makes a new one.
  serial::PlayAlarm(1);
  forms::ShowTimedMessage(" Your color configuration file is corrupt, ready to make a new one", 6);
  EditColorConfig();
}

void EditColorConfig() {
  bool stayOpen = true;
  while (stayOpen) {
    // Drawn afresh on each pass, so a colour just changed shows at once in the sample row and the
    // item lines.
    DrawEditor();
    screen::WriteAt(24, 3, screen::kKeepAttr, "Enter number to change (ESC to quit): ");
    int16_t item = 0;
    forms::ReadNumberField(24, 41, 2, item, kItemCount, stayOpen, screen::kKeepAttr);
    screen::WriteAt(24, 41, screen::kKeepAttr, "  ");
    // The item starts at 0 on each pass, so leaving the field without a number changes nothing.
    if (item >= 1 && item <= kItemCount) ChangeItem(item);
    screen::CloseWindow();
    screen::SetCursorHidden(0x2000);
  }
  // Saved on every exit, changed or not. The length is passed explicitly because the high bytes
  // are usually zero and would end a C string early.
  const auto bytes = EncodeColorConfig(Colors);
  serial::ReplaceFile(kClrFileName, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace config
