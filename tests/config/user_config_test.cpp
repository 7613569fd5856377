// Loading "ZOLT206.CFG" and the user configuration editor, driven by keys
// and read back from the screen, the record and the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "config/user_config.h"
#include "config_fixture.h"
#include "platform/pc.h"
#include "serial/driver.h"
#include "serial/keys.h"
#include "shell/flags.h"

namespace {

using config::Cfg;
using config_test::ConfigTest;
using serial::kKeyEnter;

// The byte string has the form ReadFile returns, so a whole record can be compared with the saved
// file in one check.
std::string Encoded(const config::UserConfig& cfg) {
  const auto bytes = config::EncodeUserConfig(cfg);
  return std::string(bytes.begin(), bytes.end());
}

// This resets the shared Cfg and returns a copy of it. A test that wants to see what a load or an
// edit left in Cfg must look before calling it.
config::UserConfig Defaults() {
  config::SetUserDefaults();
  return Cfg;
}

class UserConfig : public ConfigTest {
 protected:
  // The editor on the record as it is, ended with Esc after keys.
  void Edit() { config::EditUserConfig(); }
  std::string SavedFile() const { return sim_->ReadFile("ZOLT206.CFG"); }
};

TEST_F(UserConfig, MissingFileShowsTheNoticeThenEditsTheDefaults) {
  Start(3, 1000);
  EXPECT_TRUE(StallsIn([] { config::LoadUserConfig(false); }));
  EXPECT_EQ(At(15, 7, 66), "User configuration file does not exist, press any key to create...");
  // Unlike the colour file's notice, this one is drawn in the configured colours: Interior for the
  // text, Border for the frame.
  EXPECT_EQ(sim().Attr(15, 7), config::Colors.Interior);
  EXPECT_EQ(sim().Char(14, 5), 0xC9);  // double-line frame at row 14, column 5
  EXPECT_EQ(sim().Attr(14, 5), config::Colors.Border);
  // The bottom right corner. The text fills columns 7 to 72, which leaves one blank on each side
  // inside the frame at columns 5 and 74.
  EXPECT_EQ(sim().Char(16, 74), 0xBC);

  Start();
  sim().Key('x');
  Esc();
  config::LoadUserConfig(false);
  EXPECT_EQ(SavedFile().size(), config::kUserConfigSize);
  EXPECT_EQ(SavedFile(), Encoded(Defaults()));
  EXPECT_FALSE(sim().Exists("$345$543.1$1"));
}

TEST_F(UserConfig, ShortFileIsCorruptAndRemadeFromTheDefaults) {
  config::UserConfig mine = Defaults();
  mine.UserId = "mine";
  // One byte short of the full 241 is enough to make the file corrupt. The id "mine" tells a
  // record that was partly kept from the defaults.
  sim().WriteFile("ZOLT206.CFG", Encoded(mine).substr(0, 240));
  sim().Key('x');  // closes the message
  Esc();
  config::LoadUserConfig(false);
  EXPECT_TRUE(ErrorAlarmSounded());
  EXPECT_EQ(Cfg.UserId, "your id");
  EXPECT_EQ(SavedFile(), Encoded(Defaults()));
}

TEST_F(UserConfig, ShortFileMessage) {
  Start(3, 3000);  // stop inside the six-second message
  sim().WriteFile("ZOLT206.CFG", std::string(240, '\0'));
  EXPECT_TRUE(StallsIn([] { config::LoadUserConfig(false); }));
  EXPECT_NE(sim().Row(11).find(" Your configuratrion file is corrupt, ready to make a new one"),
            std::string::npos);
}

TEST_F(UserConfig, LongerFileGivesItsFirst241BytesAndIsSavedAs241) {
  config::UserConfig mine = Defaults();
  mine.UserId = "mine";
  mine.Baud = 2400;
  // The file is 241 + 59 = 300 bytes long. The tail must neither disturb the load nor survive the
  // next save.
  sim().WriteFile("ZOLT206.CFG", Encoded(mine) + std::string(59, 'z'));
  config::LoadUserConfig(false);  // no key needed: no notice, no editor
  EXPECT_EQ(Cfg.UserId, "mine");
  EXPECT_EQ(Cfg.Baud, 2400);
  Esc();
  Edit();
  EXPECT_EQ(SavedFile(), Encoded(mine));
}

// A foreign or damaged file may hold what the editor cannot reach: a path of
// 80 characters, a port or alarm number of three digits or more. The path is
// held to its 40-character field, so the user can mend it and leave; every
// value stays within its field on the screen.
TEST_F(UserConfig, AFileWithValuesBeyondTheirFieldsCanBeMended) {
  config::UserConfig foreign = Defaults();
  foreign.SupportDir = std::string(80, 'p');
  foreign.Port = 255;
  foreign.AlarmNumber = -32768;
  foreign.Baud = 1234567;
  // Each half of the test starts afresh. Start puts Cfg back to its defaults, so the foreign
  // values can only come from the file, which is written after it.
  const auto load = [&] {
    Start(3, 30'000);
    sim().WriteFile("ZOLT206.CFG", Encoded(foreign));
    config::LoadUserConfig(false);
  };
  load();
  EXPECT_EQ(Cfg.SupportDir, std::string(40, 'p'));

  EXPECT_TRUE(StallsIn([this] { Edit(); }));
  const std::string blank(11, ' ');
  // The value starts at column 29 and fills 40 columns, up to 68. The 11 blanks from column 69
  // reach 79, just before the frame at 80.
  EXPECT_EQ(At(7, 29, 40), std::string(40, 'p'));
  EXPECT_EQ(At(7, 69, 11), blank);  // up to the frame
  // Comparing with the row above shows that the frame is unbroken without naming its character.
  EXPECT_EQ(sim().Char(7, 80), sim().Char(6, 80));  // the frame
  EXPECT_EQ(sim().Row(8).find('p'), std::string::npos);
  // Numbers are cut to the width of their fields, not wrapped: 255 shows as 2 and -32768 as a bare
  // minus sign in one column, 1234567 as 12345 in five.
  EXPECT_EQ(At(21, 29, 3), "2  ");
  EXPECT_EQ(At(21, 72, 8), "-       ");
  EXPECT_EQ(At(13, 72, 8), "12345   ");

  // Esc finds no such path; item 3 clears it and names one that exists.
  load();
  Esc();
  sim().Key('x');  // closes the message
  Choose(3);
  // Typing overwrites from the start of the field, so a lone "." would leave 39 of the old
  // characters behind it. One Del for each of the 40 empties the field first.
  for (int i = 0; i < 40; ++i) sim().Key(serial::kKeyDel);
  sim().Type(".");
  sim().Key(kKeyEnter);
  Esc();
  Edit();
  EXPECT_EQ(Cfg.SupportDir, ".\\");
  // The file is decoded as well, since a correct Cfg alone would not prove that the mended path
  // was saved.
  EXPECT_EQ(config::DecodeUserConfig(reinterpret_cast<const uint8_t*>(SavedFile().data())).SupportDir, ".\\");
}

TEST_F(UserConfig, ForceEditDiscardsAnExistingFileForTheDefaults) {
  config::UserConfig mine = Defaults();
  mine.UserId = "mine";
  sim().WriteFile("ZOLT206.CFG", Encoded(mine));
  // The same two keys as for a missing file: x for the notice, Esc for the editor. The file's own
  // values are not offered for editing.
  sim().Key('x');
  Esc();
  config::LoadUserConfig(true);
  EXPECT_EQ(Cfg.UserId, "your id");
  EXPECT_EQ(SavedFile(), Encoded(Defaults()));
}

TEST_F(UserConfig, AnyOtherOpenErrorEndsTheProgramWithItsLine) {
  ASSERT_EQ(mkdir(sim().Path("ZOLT206.CFG").c_str(), 0755), 0);  // opening gives 5
  const auto code = sim().Run([] { config::LoadUserConfig(false); });
  ASSERT_TRUE(code.has_value());
  // The exit code is 0 even though the program stops on an error, so only the console line tells
  // the two apart.
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(sim().Console(),
            "Something wierd happened here, report the incident to Orlen Vask...\r\n");
}

TEST_F(UserConfig, AFileThatCannotBeReadEndsTheProgramAndStaysAsItWas) {
  // Reading /proc/self/mem at offset 0 fails with an I/O error.
  ASSERT_EQ(symlink("/proc/self/mem", sim().Path("ZOLT206.CFG").c_str()), 0);
  const auto code = sim().Run([] { config::LoadUserConfig(false); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(sim().Console(),
            "Something wierd happened here, report the incident to Orlen Vask...\r\n");
  struct stat st;
  ASSERT_EQ(lstat(sim().Path("ZOLT206.CFG").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));  // not replaced by a new configuration
}

TEST_F(UserConfig, LineFormatOfTheRecordGivesTheLineParameters) {
  // Each position falls back on its own when the text is too short: "7" keeps its 7 data bits and
  // takes N and 2 for the rest, and an empty text gives 8, N and 2.
  const struct {
    const char* text;
    int dataBits;
    char parity;
    int stopBits;
  } cases[] = {{"8N1", 8, 'N', 1}, {"7E1", 7, 'E', 1}, {"8N2", 8, 'N', 2}, {"7", 7, 'N', 2}, {"", 8, 'N', 2}};
  for (const auto& c : cases) {
    Cfg.DataStopParity = c.text;
    EXPECT_EQ(config::CfgDataBits(), c.dataBits) << c.text;
    EXPECT_EQ(config::CfgParity(), c.parity) << c.text;
    EXPECT_EQ(config::CfgStopBits(), c.stopBits) << c.text;
  }
}

TEST_F(UserConfig, EditorScreen) {
  // A five-digit rate fills the baud field to its full width.
  Cfg.Baud = 38400;
  EXPECT_TRUE(StallsIn([this] { Edit(); }));
  EXPECT_NE(sim().Row(1).find("\x10" "ZOLT206 User Configuration" "\x11"), std::string::npos);
  EXPECT_EQ(sim().Attr(1, 27), shell::ColorTable[12]);
  // Labels are 27 characters wide, so values begin at column 2 + 27 = 29 on the left and 45 + 27 =
  // 72 on the right. The blanks after a value show how wide its field is: the user id has 7 + 13 =
  // 20.
  struct Shown {
    int row, col;
    std::string label, value;
  } const shown[] = {
      {3, 2, "1.  User ID............... ", "your id" + std::string(13, ' ')},
      {5, 2, "2.  Password.............. ", std::string(13, '*') + std::string(7, ' ')},
      {7, 2, "3.  Support dir Pathname.. ", ".\\" + std::string(38, ' ')},
      {9, 2, "4.  Your modem Predial.... ", "ATDT" + std::string(21, ' ')},
      {11, 2, "5.  Local 1200 bd Number.. ", "555-1212      "},
      {13, 2, "6.  Local 2400 bd Number.. ", "555-1212      "},
      {15, 2, "7.  Telenet term. type.... ", "D1"},
      {17, 2, "8.  SET sequence.......... ", "SET?" + std::string(36, ' ')},
      {19, 2, "9.  Telenet Modem Mode.... ", "RACAL"},
      {21, 2, "10. Port.................. ", "1"},
      {13, 45, "11. Baud.................. ", "38400"},
      {15, 45, "12. Data,Stop,Parity...... ", "8N2"},
      {19, 45, "13. Sound on.............. ", "TRUE "},
      {21, 45, "14. Alarm number.......... ", "2"},
  };
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.label);
    EXPECT_EQ(At(s.row, s.col, 27), s.label);
    EXPECT_EQ(sim().Attr(s.row, s.col), config::Colors.Interior);
    EXPECT_EQ(At(s.row, s.col + 27, int(s.value.size())), s.value);
    EXPECT_EQ(sim().Attr(s.row, s.col + 27), shell::FieldAttr);
  }
  // The default password must not be readable anywhere on the screen; its 13 characters appear
  // only as 13 asterisks.
  EXPECT_EQ(sim().Screen().find("enter it here"), std::string::npos);
  EXPECT_EQ(At(23, 1, 78), std::string(78, '\xB0'));
  EXPECT_EQ(sim().Attr(23, 1), config::Colors.Border);
  EXPECT_EQ(At(24, 2, 38), "Enter number to change (ESC to quit): ");
  EXPECT_EQ(sim().CursorRow(), 24);
  // The prompt's 38 characters start at column 2, so input begins at 2 + 38 = 40.
  EXPECT_EQ(sim().CursorCol(), 40);
  EXPECT_TRUE(sim().CursorVisible());
}

TEST_F(UserConfig, ItemFifteenCannotBeTyped) {
  Start(3, 1000);
  // The 5 would make 15, above the 14 items, and is refused with a beep. Enter then takes the
  // remaining 1, which puts the cursor at the start of the user id field, row 3, column 29.
  sim().Keys({'1', '5', kKeyEnter});  // 1 stays: item 1, the user id
  EXPECT_TRUE(StallsIn([this] { Edit(); }));
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(sim().CursorRow(), 3);
  EXPECT_EQ(sim().CursorCol(), 29);
}

TEST_F(UserConfig, PasswordStaysMaskedWhileEdited) {
  Start(3, 1000);
  Choose(2);
  // End moves behind the 13 characters, so the two new ones are appended and 15 asterisks show.
  // Neither # nor & occurs elsewhere on this screen, so finding one would mean an unmasked
  // password.
  sim().Keys({serial::kKeyEnd, '#', '&'});
  EXPECT_TRUE(StallsIn([this] { Edit(); }));
  EXPECT_EQ(At(5, 29, 20), std::string(15, '*') + std::string(5, ' '));
  EXPECT_EQ(sim().Screen().find_first_of("#&"), std::string::npos);
}

// One pass of the editor (an item and its keys), then Esc.
struct EditCase {
  const char* name;
  int item;
  std::string typed;  // then Enter
  // Gets the shared Cfg by reference, not a copy, which matters to a check that changes Cfg
  // itself.
  void (*check)(const config::UserConfig&);
};
// GoogleTest finds this by the type's namespace and prints a case by its name rather than as raw
// bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// Typed keys go over the old value from its start: " 1" on "555-1212" gives " 15-1212", trimmed to
// "15-1212". Keys that do not fit are refused singly, so "54" as a port loses the 5 and stores 4.
// An empty text is just Enter on the value as it stands.
const EditCase kEditCases[] = {
    {"BaudOutOfTheListBecomes1200", 11, "2000",
     [](const config::UserConfig& c) { EXPECT_EQ(c.Baud, 1200); }},
    {"Baud38400IsKept", 11, "38400", [](const config::UserConfig& c) { EXPECT_EQ(c.Baud, 38400); }},
    {"LowerCaseParityIsRaised", 12, "7e1",
     [](const config::UserConfig& c) { EXPECT_EQ(c.DataStopParity, "7E1"); }},
    {"UnknownFormatBecomes8N2", 12, "9x3",
     [](const config::UserConfig& c) { EXPECT_EQ(c.DataStopParity, "8N2"); }},
    {"SetSequenceKeepsItsPadding", 8, "",
     [](const config::UserConfig& c) { EXPECT_EQ(c.SetSequence, "SET?" + std::string(36, ' ')); }},
    {"TrimmedTextsLoseTheirBlanks", 5, " 1",
     [](const config::UserConfig& c) { EXPECT_EQ(c.Local1200, "15-1212"); }},
    {"PortZeroIsAccepted", 10, "0", [](const config::UserConfig& c) { EXPECT_EQ(c.Port, 0); }},
    {"AlarmZeroIsAccepted", 14, "0",
     [](const config::UserConfig& c) { EXPECT_EQ(c.AlarmNumber, 0); }},
    {"PortFiveIsRefused", 10, "54", [](const config::UserConfig& c) { EXPECT_EQ(c.Port, 4); }},
    {"ModemModeToggles", 9, "", [](const config::UserConfig& c) { EXPECT_EQ(c.ModemMode, "HAYES"); }},
    {"SoundToggles", 13, "", [](const config::UserConfig& c) { EXPECT_FALSE(c.SoundOn); }},
    {"SupportPathGetsItsBackslash", 3, "sub  ",
     [](const config::UserConfig& c) { EXPECT_EQ(c.SupportDir, "sub\\"); }},
    {"ItemZeroChangesNothing", 0, "", [](const config::UserConfig& c) {
       // c refers to Cfg, which the next line resets. Without this copy the defaults would be
       // compared with themselves.
       config::UserConfig d = c;
       config::SetUserDefaults();
       EXPECT_EQ(config::EncodeUserConfig(d), config::EncodeUserConfig(config::Cfg));
     }},
};

class EditorPass : public UserConfig, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditorPass, StoresTheNormalisedValue) {
  const EditCase& c = GetParam();
  // Leaving the editor needs a support folder that exists, so the case that types "sub" would
  // otherwise not get out with Esc.
  ASSERT_EQ(mkdir(sim().Path("sub").c_str(), 0755), 0);  // a folder without city.lis
  Choose(c.item);
  // Items 9 and 13 take no value; item 0 nothing at all.
  if (c.item != 9 && c.item != 13 && c.item != 0) {
    sim().Type(c.typed);
    sim().Key(kKeyEnter);
  }
  Esc();
  Edit();
  c.check(Cfg);
  EXPECT_EQ(SavedFile(), Encoded(Cfg));
}

// Test names may hold only letters, digits and underscores and must differ, so each name in the
// table has to keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, EditorPass, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserConfig, FullFortyCharacterPathEndsInABackslash) {
  const std::string folder(39, 'd');
  ASSERT_EQ(mkdir(sim().Path(folder).c_str(), 0755), 0);
  Choose(3);
  // 39 d's and an e fill all 40 characters, which leaves no room for a backslash. It takes the
  // place of the e, and the result names the folder made above.
  sim().Type(folder + "e");
  sim().Key(kKeyEnter);
  Esc();
  Edit();
  EXPECT_EQ(Cfg.SupportDir, folder + "\\");
}

TEST_F(UserConfig, MissingSupportFolderKeepsTheEditorOpen) {
  // The limit must outlast the second message, which no key closes and which stays for six
  // seconds, so that the editor is back at its prompt when stopped.
  Start(3, 20'000);
  Choose(3);
  sim().Type("nosuch");
  sim().Key(kKeyEnter);
  sim().Key('x');  // closes the message
  Esc();           // the path is still missing: the message again, and the editor stays
  EXPECT_TRUE(StallsIn([this] { Edit(); }));
  EXPECT_TRUE(ErrorAlarmSounded());
  EXPECT_EQ(Cfg.SupportDir, "nosuch\\");
  EXPECT_EQ(At(24, 2, 38), "Enter number to change (ESC to quit): ");
  // Nothing is saved while the path is missing, because the file is written only when the editor
  // is left.
  EXPECT_FALSE(sim().Exists("ZOLT206.CFG"));
}

TEST_F(UserConfig, MissingSupportFolderMessage) {
  Start(3, 3000);
  Cfg.SupportDir = "nosuch\\";
  // Item 0 edits nothing, yet the path is checked after it, so the message comes up without a new
  // path being typed.
  Choose(0);
  EXPECT_TRUE(StallsIn([this] { Edit(); }));
  EXPECT_NE(sim().Row(11).find(" Path does not exist! Retype, or exit and make the dir (mkdir)"),
            std::string::npos);
}

TEST_F(UserConfig, RestartReopensThePortWithTheNewSettingsAndDtrKept) {
  // The test shares the line's state with the device, so it can still read the settings after the
  // editor has closed and reopened the port.
  auto line = std::make_shared<sim::TestLine::State>();
  sim().SetLineFactory([&](int com) -> std::unique_ptr<pc::LineDevice> {
    if (com != 1) return nullptr;
    return std::make_unique<sim::TestLine>(line);
  });
  serial::SerialInit(8192, 1024, 0, 0, 0);
  ASSERT_TRUE(serial::OpenPort(1, 1200, 'N', 8, 2));
  // This has to come after the fixture's Start, which sets it to false.
  config::RestartSerialAfterEdit = true;
  Choose(11);
  sim().Type("2400");
  sim().Key(kKeyEnter);
  Choose(12);
  sim().Type("7e1");
  sim().Key(kKeyEnter);
  Esc();
  Edit();
  EXPECT_TRUE(serial::PortIsOpen());
  EXPECT_EQ(line->settings, (pc::LineSettings{2400, 7, 'E', 1}));
  EXPECT_TRUE(line->dtr);
  serial::ClosePort(true);
}

TEST_F(UserConfig, WithoutTheRestartThePortIsNeverOpened) {
  // A failed attempt would also leave the port closed, so the factory counts its calls: zero shows
  // that no opening was tried.
  int opened = 0;
  sim().SetLineFactory([&](int) -> std::unique_ptr<pc::LineDevice> {
    ++opened;
    return nullptr;
  });
  serial::SerialInit(8192, 1024, 0, 0, 0);
  Esc();
  Edit();
  EXPECT_FALSE(serial::PortIsOpen());
  EXPECT_EQ(opened, 0);
}

TEST_F(UserConfig, CloseCfgFileIgnoresAClosedFile) {
  config::CloseCfgFile();
  EXPECT_FALSE(config::CfgFile.IsOpen);
  EXPECT_EQ(config::CfgFile.Name, "ZOLT206.CFG");
}

}  // namespace
