// Loading "ZOLT206.CLR" and the colour editor.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <string>

#include "config/color_config.h"
#include "config_fixture.h"
#include "serial/keys.h"
#include "shell/flags.h"

namespace {

using config::Colors;
using config_test::ConfigTest;
using serial::kKeyEnter;

// Comparing encoded bytes covers all ten colours in one check and puts a record in the same form
// as a saved file. Built from an iterator range, the string keeps its zero bytes.
std::string Encoded(const config::ColorConfig& colors) {
  const auto bytes = config::EncodeColorConfig(colors);
  return std::string(bytes.begin(), bytes.end());
}

class ColorConfig : public ConfigTest {
 protected:
  std::string SavedFile() const { return sim_->ReadFile("ZOLT206.CLR"); }
};

// Both values have two unlike bytes, so a swapped order would show: 0x0102 must be stored low byte
// first, as 02 01. The tenth word starts at offset 18.
TEST_F(ColorConfig, FileIsTenWordsInFileOrder) {
  config::ColorConfig c;
  c.Interior = 0x0102;
  c.Col6LastTime = 0xA0B0;
  const std::string bytes = Encoded(c);
  ASSERT_EQ(bytes.size(), 20u);
  EXPECT_EQ(bytes.substr(0, 2), "\x02\x01");
  EXPECT_EQ(bytes.substr(2, 2), std::string("\x0D\x00", 2));  // Border
  EXPECT_EQ(bytes.substr(18, 2), "\xB0\xA0");
  EXPECT_EQ(Encoded(config::DecodeColorConfig(reinterpret_cast<const uint8_t*>(bytes.data()))),
            bytes);
}

TEST_F(ColorConfig, DefaultsOnColourAndOnMonochrome) {
  // The explicit length 20 is needed because the high bytes are zero, and a plain literal would
  // end at the first of them.
  EXPECT_EQ(Encoded(Colors), std::string("\x0B\0\x0D\0\x0E\0\x04\0\x0E\0\x0C\0\x0A\0\x07\0\x0F\0\x0F\0", 20));
  // Mode 7 is the monochrome text mode. The fixture's Start sets the defaults after the video
  // mode, and all ten then come out as 3.
  Start(7);
  EXPECT_EQ(Encoded(Colors), std::string("\x03\0\x03\0\x03\0\x03\0\x03\0\x03\0\x03\0\x03\0\x03\0\x03\0", 20));
}

TEST_F(ColorConfig, MissingFileShowsTheNoticeInCyanThenTheEditor) {
  // With no key queued, the notice waits until the one-second limit and is still on the screen to
  // be read.
  Start(3, 1000);
  EXPECT_TRUE(StallsIn([] { config::LoadColorConfig(); }));
  EXPECT_EQ(At(15, 7, 67), "Color configuration file does not exist, press any key to create...");
  // Text and frame are 3 although the default interior is 11, so the notice does not take its
  // colours from the record.
  EXPECT_EQ(sim().Attr(15, 7), 3);
  EXPECT_EQ(sim().Attr(14, 5), 3);

  Start();
  // Keys are queued before the call: x answers the notice, Esc leaves the editor, which then saves
  // the untouched defaults.
  sim().Key('x');
  Esc();
  config::LoadColorConfig();
  EXPECT_EQ(SavedFile(), Encoded(config::ColorConfig{}));
}

TEST_F(ColorConfig, LongerFileGivesItsFirstTenWordsAndIsSavedAs20Bytes) {
  config::ColorConfig mine;
  mine.Title = 2;
  sim().WriteFile("ZOLT206.CLR", Encoded(mine) + "extra bytes");
  config::LoadColorConfig();
  EXPECT_EQ(Colors.Title, 2);
  // Esc with nothing changed still writes the file: 31 bytes were there, 20 remain.
  Esc();
  config::EditColorConfig();
  EXPECT_EQ(SavedFile(), Encoded(mine));
}

TEST_F(ColorConfig, ShortFileIsCorruptAndRemadeFromTheDefaults) {
  // Ten bytes make five whole words. Were they kept, five colours would be 0x0101; the last check
  // shows that they are dropped.
  sim().WriteFile("ZOLT206.CLR", std::string(10, '\x01'));
  sim().Key('x');  // closes the message
  Esc();
  config::LoadColorConfig();
  EXPECT_TRUE(ErrorAlarmSounded());
  EXPECT_EQ(SavedFile(), Encoded(config::ColorConfig{}));
}

TEST_F(ColorConfig, TooFewFileHandlesEndsTheProgram) {
  sim().SetMaxOpenFiles(0);
  const auto code = sim().Run([] { config::LoadColorConfig(); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(sim().Console(),
            "Cannot open the file, not enough file handles allocated!\r\n"
            "Check your config.sys, and make the  SET FILES=xx  larger.\r\n");
}

TEST_F(ColorConfig, AnyOtherOpenErrorEndsTheProgramWithItsLine) {
  ASSERT_EQ(mkdir(sim().Path("ZOLT206.CLR").c_str(), 0755), 0);
  const auto code = sim().Run([] { config::LoadColorConfig(); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(sim().Console(),
            "Something wierd happened here, report the incident to Orlen Vask...\r\n");
}

TEST_F(ColorConfig, AFileThatCannotBeReadEndsTheProgramAndStaysAsItWas) {
  // Reading /proc/self/mem at offset 0 fails with an I/O error.
  ASSERT_EQ(symlink("/proc/self/mem", sim().Path("ZOLT206.CLR").c_str()), 0);
  const auto code = sim().Run([] { config::LoadColorConfig(); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(sim().Console(),
            "Something wierd happened here, report the incident to Orlen Vask...\r\n");
  struct stat st;
  // lstat looks at the link itself, where stat would follow it. A link still in place means no new
  // file was put there.
  ASSERT_EQ(lstat(sim().Path("ZOLT206.CLR").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(ColorConfig, EditorScreenShowsEveryColourInItself) {
  Colors.Col0Tag = 0;  // drawn black on black
  EXPECT_TRUE(StallsIn([] { config::EditColorConfig(); }));
  EXPECT_NE(sim().Row(1).find("\x10 Window Title \x11"), std::string::npos);
  EXPECT_EQ(sim().Char(2, 1), 0xB0);
  EXPECT_EQ(sim().Attr(2, 1), Colors.Border);
  EXPECT_EQ(sim().Attr(2, 2), Colors.Interior);
  const struct {
    int col;
    const char* text;
    int attr;
  } sample[] = {{2, "+", 0},         {3, "555-0142", 14}, {18, "Quiet Harbor BBS", 12},
                {49, "8N2", 10},     {53, "QUIET.ASP", 7}, {66, "08-29-88", 15},
                {75, "21:36", 15}};
  for (const auto& s : sample) {
    EXPECT_EQ(At(3, s.col, int(std::string(s.text).size())), s.text);
    EXPECT_EQ(sim().Attr(3, s.col), s.attr);
  }
  // Item n stands on row 7 + n with its value padded to two characters, so item 4 is on row 11 and
  // ends in "0 ". The list begins with Border, the file with Interior.
  const struct {
    const char* line;
    int attr;
  } items[] = {
      {"1.  Border.....................13", 13},   {"2.  Interior...................11", 11},
      {"3.  Title......................14", 14},   {"4.  Column 0, Tag.................0 ", 0},
      {"5.  Column 1, Name................14", 14}, {"6.  Column 2, Description.........12", 12},
      {"7.  Column 3, Data,Parity,Stop....10", 10}, {"8.  Column 4, Script name.........7 ", 7},
      {"9.  Column 5, Last connect date...15", 15}, {"10. Column 6, Last connect time...15", 15},
  };
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(items[i].line);
    EXPECT_EQ(At(8 + i, 3, int(std::string(items[i].line).size())), items[i].line);
    EXPECT_EQ(sim().Attr(8 + i, 3), items[i].attr);
  }
  EXPECT_EQ(At(24, 3, 38), "Enter number to change (ESC to quit): ");
  EXPECT_EQ(sim().CursorCol(), 41);
}

TEST_F(ColorConfig, ItemElevenAndColourSixteenCannotBeTyped) {
  // The second 1 would make 11, above the ten items, so it is refused with a beep and the field
  // still holds 1. The 6 of 16 goes the same way.
  sim().Keys({'1', '1', kKeyEnter});  // item 1, Border
  sim().Keys({'1', '6', kKeyEnter});  // 1
  Esc();
  config::EditColorConfig();
  EXPECT_EQ(Beeps(), 2);
  EXPECT_EQ(Colors.Border, 1);
  EXPECT_EQ(SavedFile().substr(2, 2), std::string("\x01\x00", 2));
}

TEST_F(ColorConfig, EscAtTheValueKeepsTheColour) {
  Choose(5);
  // The first Esc drops the typed 9 and returns to the item prompt; the second leaves the editor.
  sim().Keys({'9', serial::kKeyEsc});
  Esc();
  config::EditColorConfig();
  EXPECT_EQ(Colors.Col1Name, 14);
}

TEST_F(ColorConfig, WindowIsReopenedWithTheNewColours) {
  Start(3, 1000);
  Choose(2);
  sim().Type("1");
  sim().Key(kKeyEnter);
  EXPECT_TRUE(StallsIn([] { config::EditColorConfig(); }));
  EXPECT_EQ(sim().Attr(20, 40), 1);  // a blank cell of the new interior
  EXPECT_EQ(At(9, 3, 33), "2.  Interior...................1 ");
}

}  // namespace
