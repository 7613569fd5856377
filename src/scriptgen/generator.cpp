/*
 * Runs the script generator from start-up to exit: it sets up the screen, has the configuration
 * edited, then serves two nested menus until E is chosen. The settings are copied into Values, the
 * question dialog adds its answers there, and WriteScript turns the result into a file. Video
 * comes before the windows, and the configuration is taken over before the first menu, so a script
 * can't be requested with Values unfilled.
 */
#include "scriptgen/generator.h"

#include "config/color_config.h"
#include "config/user_config.h"
#include "forms/exits.h"
#include "forms/text.h"
#include "screen/menu.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/replace_file.h"
#include "shell/flags.h"

namespace scriptgen {

ScriptValues Values;
std::string ScriptName;

namespace {

// ZOLTGEN's menus take the colours of ZOLT206's main menu.
screen::MenuRecord Menu(std::string hotKeys, std::initializer_list<const char*> items) {
  screen::MenuRecord m;
  m.ItemCount = int(items.size());
  m.ItemWidth = 27;
  // The keys stand in the order of the items: in "UGE", G belongs to the second one.
  m.HotKeys = forms::PadTo(hotKeys, screen::kMenuMaxItems);
  int i = 0;
  for (const char* item : items) m.Items[i++] = item;
  m.Title = "ZOLT206 Script-Gen";
  m.BorderStyle = 2;
  m.BorderAttr = 9;
  m.ItemAttr = 12;
  m.HighlightBack = 1;
  m.HighlightFore = 15;
  m.TitleAttr = 15;
  return m;
}

const screen::MenuRecord kGenMenu = Menu("UGE", {
    "   User Configuration      ",
    "   Generate a script       ",
    "   Exit                    ",
});

const screen::MenuRecord kProgramMenu = Menu("12345E", {
    "   1 - Procomm+           ",
    "   2 - Boyan (D4)          ",
    "   3 - GT Power (14.0)     ",
    "   4 - Qmodem (4.0)        ",
    "   5 - Telix  (3.11)       ",
    "   E - Exit                ",
});

// Ties a key of kProgramMenu to a script kind; 'E' has no entry because it ends the menu loop.
struct ProgramChoice {
  char key;
  ScriptKind kind;
};

constexpr ProgramChoice kPrograms[] = {
    {'1', ScriptKind::Procomm}, {'2', ScriptKind::Boyan}, {'3', ScriptKind::GtPower},
    {'4', ScriptKind::Qmodem},  {'5', ScriptKind::Telix},
};

void ClearScreen() { screen::FillBlock(1, 1, 25, 80, 3, ' '); }

// ZOLTGEN has no colour file: fixed colours for its windows.
void SetColours() {
  config::Colors.Interior = shell::Monochrome ? 3 : 11;
  config::Colors.Border = shell::Monochrome ? 3 : 13;
  shell::FieldAttr = shell::Monochrome ? 0x70 : 0x1F;
}

void StartUp() {
  screen::InitVideo();
  // Needs the screen size and cursor that InitVideo has found. The later ClearScreen does the
  // clearing, hence false.
  screen::InitWindows(3, false);
  screen::InstallWindowErrorReporter();
  forms::SetConfigFileCloser(config::CloseCfgFile);
  screen::SetFatalExit(forms::ExitClosingConfig);
  ClearScreen();
  shell::SetFlagDefaults();
  SetColours();
  config::RestartSerialAfterEdit = false;
  config::LoadUserConfig(false);
}

void EditConfiguration() {
  config::EditUserConfig();
  // Values is a copy, so without this step later scripts would use the settings from before the
  // edit.
  TakeConfiguration();
}

}  // namespace

std::string ParityWordOf(char parity) { return parity == 'E' ? "EVEN" : "NONE"; }

bool HasAccess800(std::string_view local1200, std::string_view local2400) {
  // Only the start of each number counts: "1-800-555" is cut to "1-800". A shorter string is taken
  // whole.
  const std::string_view a = local1200.substr(0, 5), b = local2400.substr(0, 5);
  return forms::Contains("1-800", a) || forms::Contains("1-800", b) || forms::Contains("1800", a) ||
         forms::Contains("1800", b);
}

void TakeConfiguration() {
  const config::UserConfig& c = config::Cfg;
  Values.DataStopParity = c.DataStopParity;
  Values.ParityWord = ParityWordOf(config::CfgParity());
  Values.Predial = c.Predial;
  Values.Local1200 = c.Local1200;
  Values.Local2400 = c.Local2400;
  Values.TermType = c.TermType;
  Values.Flag800 = HasAccess800(c.Local1200, c.Local2400);
}

void WriteScript(ScriptKind kind) {
  // The name is built anew for each script, because AskSpeed inserts the speed into it. The
  // questions come before ScriptText, which reads their answers from Values.
  ScriptName = "ZOLT" + std::string(ScriptExtension(kind));
  AskQuestions();
  serial::ReplaceFile(ScriptName, ScriptText(kind, Values));
}

void ProgramMenu() {
  ClearScreen();
  for (char choice; (choice = screen::RunMenu(kProgramMenu)) != 'E';)
    for (const ProgramChoice& p : kPrograms)
      if (p.key == choice) WriteScript(p.kind);
}

void ZoltGenMain() {
  StartUp();
  EditConfiguration();
  screen::SetCursorHidden(0x2000);
  for (char choice; (choice = screen::RunMenu(kGenMenu)) != 'E';) {
    if (choice == 'U') EditConfiguration();
    if (choice == 'G') ProgramMenu();
  }
  forms::ExitProgram();
}

}  // namespace scriptgen
