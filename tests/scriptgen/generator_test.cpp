// ZOLTGEN as a whole on the simulated PC: the configuration editor at start,
// the two menus, the question dialog and the script file it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "config/user_config.h"
#include "platform/sim/sim.h"
#include "scriptgen/generator.h"
#include "serial/keys.h"
#include "../support/planted_link.h"

namespace scriptgen {
namespace {

using namespace serial;

// Keys queued ahead of time drive ZoltGenMain on a simulated PC, and the tests then read its exit
// code, screen and script files. A fixture holds that machine, and its helpers queue keystrokes in
// the order the program asks for them: leave the editor, choose the generator and a program,
// answer the dialog, go back out through both menus. Configuration and keys must be in place
// before Run, since a test cannot step in while the program runs. The check for an 800 prefix is
// tried by itself from a table, without a machine.
TEST(HasAccess800, LooksForThePrefixInTheFirstFiveCharacters) {
  struct Case {
    const char *local1200, *local2400;
    bool flag;
  };
  // Five characters just hold "1-800", or a blank and "1800". Each number is searched by itself,
  // so the partial "1-80" and "180" do not add up to a prefix.
  const Case cases[] = {
      {"1-800-555-1212", "555-1212", true},
      {"555-1212", "1-800-555", true},
      {"1800-555-1212", "", true},
      {"", "1800", true},
      {" 1800-555", "", true},
      {"555-1800", "555-1-800", false},  // too far in
      {"11800-555", "", false},          // the scan does not restart on the breaking 1
      {"", "", false},
      {"1-80", "180", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasAccess800(c.local1200, c.local2400), c.flag) << c.local1200 << "|" << c.local2400;
}

class Gen : public ::testing::Test {
 protected:
  static sim::Options Options() {
    sim::Options o;
    // With this limit a run that waits for a key nobody queued ends in sim::Stalled instead of
    // hanging the test.
    o.stallLimitMicros = 1'000'000;
    return o;
  }
  // The member shares its name with the namespace. sim::Stalled still resolves in the tests,
  // because a name before :: is looked up only among namespaces and types.
  sim::Pc sim{Options()};
  bool lineOpened = false;

  void SetUp() override {
    // The factory supplies no device and only records that a line was asked for, so a test can
    // show that generating a script leaves the line alone.
    sim.SetLineFactory([this](int) {
      lineOpened = true;
      return std::unique_ptr<pc::LineDevice>();
    });
  }

  void WriteConfig(const char* dsp, const char* local1200, const char* local2400) {
    // Cfg is global; without the defaults, fields set by an earlier test would end up in the
    // encoded file.
    config::SetUserDefaults();
    config::Cfg.DataStopParity = dsp;
    config::Cfg.Local1200 = local1200;
    config::Cfg.Local2400 = local2400;
    const auto bytes = config::EncodeUserConfig(config::Cfg);
    sim.WriteFile("ZOLT206.CFG", std::string(bytes.begin(), bytes.end()));
  }

  // The configuration editor left at once, then 'G' and the program's key.
  void Generate(char program) { sim.Keys({kKeyEsc, 'G', uint16_t(program)}); }
  // Answers to the dialog: speed key, connect message, link key.
  void Answer(uint16_t speed, const char* connect, uint16_t link) {
    // Speed and link are single keys. Enter ends only the message, so an empty message is queued
    // as Enter alone.
    sim.Key(speed);
    sim.Type(connect);
    sim.Keys({kKeyEnter, link});
  }
  // Enter returns from the finished script to the program menu, the first E leaves that menu and
  // the second leaves the main one. Area code and exchange, when asked for, must be queued before
  // this.
  void Finish() { sim.Keys({kKeyEnter, 'E', 'E'}); }
  std::optional<int> Run() { return sim.Run([] { ZoltGenMain(); }); }
};

// Without a configuration file its editor makes one, and then the editor
// every run starts with follows.
TEST_F(Gen, AFirstRunEditsTheNewConfigurationTwice) {
  sim.Keys({' ', kKeyEsc, kKeyEsc, 'E'});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(sim.ReadFile("ZOLT206.CFG").size(), config::kUserConfigSize);
  // E was queued last, so an empty queue shows that the run ended on it and not at an earlier key.
  EXPECT_EQ(sim.KeysLeft(), 0u);
  EXPECT_FALSE(lineOpened);
}

TEST_F(Gen, OnlyTheKeyTwoChoosesA2400Script) {
  struct Case {
    uint16_t key;
    const char* name;
    const char* speedLine;
  };
  const Case cases[] = {
      {'1', "ZOLT-12.ASP", "SET BAUDRATE 1200\r\n"},
      {'x', "ZOLT-12.ASP", "SET BAUDRATE 1200\r\n"},
      {kKeyEnter, "ZOLT-12.ASP", "SET BAUDRATE 1200\r\n"},
      {'2', "ZOLT-24.ASP", "SET BAUDRATE 2400\r\n"},
  };
  for (const Case& c : cases) {
    // A machine per case keeps one case's files and unused keys out of the next; the fixture's own
    // machine is not run here.
    sim::Pc pc(Options());
    config::SetUserDefaults();
    const auto bytes = config::EncodeUserConfig(config::Cfg);
    pc.WriteFile("ZOLT206.CFG", std::string(bytes.begin(), bytes.end()));
    pc.Keys({kKeyEsc, 'G', '1', c.key, kKeyEnter, 'I', kKeyEnter, 'E', 'E'});
    EXPECT_EQ(pc.Run([] { ZoltGenMain(); }), 0);
    const std::string script = pc.ReadFile(c.name);
    EXPECT_NE(script.find(c.speedLine), std::string::npos) << c.name;
    EXPECT_NE(script.find("WAITFOR \"CONNECT\"\r\n"), std::string::npos);  // the empty answer
    EXPECT_EQ(pc.KeysLeft(), 0u);
  }
}

TEST_F(Gen, WritesTheChosenProgramsScriptFromTheConfiguration) {
  // The speed key 2 picks the second number, and neither number has an 800 prefix, so no wake
  // sequence may appear in the script.
  WriteConfig("7E1", "  555-1111", "555-2222");
  Generate('4');
  Answer('2', "connect 2400", 'i');
  Finish();
  EXPECT_EQ(Run(), 0);
  const std::string script = sim.ReadFile("ZOLT-24.QMS");
  EXPECT_EQ(script.substr(0, script.find("\r\n")), "; This script was produced with ZOLTGEN for use with ZOLT206");
  // The leading line end ties the match to a whole line; the bare text could also match inside a
  // longer one.
  EXPECT_NE(script.find("\r\nSETCOMM CHKM\r\n"), std::string::npos);
  EXPECT_NE(script.find("  SEND \"ATDT555-2222^M\"\r\n"), std::string::npos);
  EXPECT_NE(script.find("  WAITFOR \"connect 2400\"\r\n"), std::string::npos);
  EXPECT_EQ(script.find("(AAA,LLL)"), std::string::npos);
  EXPECT_FALSE(lineOpened);
}

// An 800 number for 2400 asks the area code and exchange even for a 1200
// script; the names of the five programs each get their extension.
TEST_F(Gen, An800NumberAsksTheAreaCodeAndExchange) {
  WriteConfig("8N1", "555-1212", "1-800-555-0000");
  Generate('5');
  Answer('1', "CONNECT", 'L');
  // These two answers follow the link key. If the 800 number were missed, they would go to the
  // menus instead.
  sim.Type("617");
  sim.Key(kKeyEnter);
  sim.Type("555");
  sim.Key(kKeyEnter);
  Finish();
  EXPECT_EQ(Run(), 0);
  const std::string script = sim.ReadFile("ZOLT-12.SLT");
  EXPECT_NE(script.find("     waitfor(\"(AAA,LLL)\",5);\r\n     cputs(\"617,555^M\");\r\n"), std::string::npos);
  EXPECT_EQ(script.find("set_cparams"), std::string::npos);  // a link script
}

TEST_F(Gen, EveryProgramGetsItsOwnFile) {
  WriteConfig("8N2", "555-1212", "555-1212");
  sim.Keys({kKeyEsc, 'G'});
  // G is needed once only, because the program menu comes back after each script.
  for (char program : {'1', '2', '3', '4', '5'}) {
    sim.Key(uint16_t(program));
    Answer('1', "", 'I');
    sim.Key(kKeyEnter);
  }
  sim.Keys({'E', 'E'});
  EXPECT_EQ(Run(), 0);
  for (const char* name : {"ZOLT-12.ASP", "ZOLT-12.BSC", "ZOLT-12.SCR", "ZOLT-12.QMS", "ZOLT-12.SLT"})
    EXPECT_TRUE(sim.Exists(name)) << name;
}

TEST_F(Gen, TheSameScriptAgainReplacesTheFirst) {
  WriteConfig("8N2", "555-1212", "555-1212");
  sim.WriteFile("ZOLT-12.BSC", std::string(5000, 'x'));
  Generate('2');
  Answer('1', "FIRST", 'I');
  sim.Keys({kKeyEnter, '2'});
  Answer('1', "SECOND", 'I');
  Finish();
  EXPECT_EQ(Run(), 0);
  const std::string script = sim.ReadFile("ZOLT-12.BSC");
  EXPECT_EQ(script.find("FIRST"), std::string::npos);
  EXPECT_NE(script.find("\\WF[SECOND]\r\n"), std::string::npos);
  // The text is first written under this temporary name, which must be gone once the script has
  // its final one.
  EXPECT_FALSE(sim.Exists("$345$543.1$1"));
}

TEST_F(Gen, AScriptIsNeverWrittenThroughALinkAtTheTemporaryName) {
  WriteConfig("8N2", "555-1212", "555-1212");
  sim.WriteFile("ZOLT-12.BSC", "old script");
  ASSERT_EQ(chmod(sim.Path("ZOLT-12.BSC").c_str(), 0640), 0);
  // ASSERT stops the test here if the link cannot be made, since the checks below would then prove
  // nothing.
  ASSERT_TRUE(test_support::PlantLink(sim, "$345$543.1$1"));
  Generate('2');
  Answer('1', "FIRST", 'I');
  Finish();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(test_support::LinkTargetUntouched(sim));
  EXPECT_TRUE(test_support::IsRegularFile(sim, "ZOLT-12.BSC"));
  EXPECT_NE(sim.ReadFile("ZOLT-12.BSC").find("\\WF[FIRST]\r\n"), std::string::npos);
  // The new file takes over the mode 0640 of the script it replaces; the mask drops the file type
  // bits.
  EXPECT_EQ(test_support::ModeOf(sim, "ZOLT-12.BSC") & 0777, 0640u);
}

TEST_F(Gen, TheConfigurationIsTakenAgainAfterItsEditor) {
  WriteConfig("8N2", "555-1212", "555-1212");
  // U opens the editor again from the main menu, and the keys up to the next Esc change the number
  // for 1200 baud. The prefix must be looked for again afterwards, or 212 and 976 would not be
  // asked for.
  sim.Keys({kKeyEsc, 'U', '5', kKeyEnter});
  sim.Type("1800-555-1212");
  sim.Keys({kKeyEnter, kKeyEsc, 'G', '1'});
  Answer('1', "CONNECT", 'I');
  sim.Type("212");
  sim.Key(kKeyEnter);
  sim.Type("976");
  sim.Key(kKeyEnter);
  Finish();
  EXPECT_EQ(Run(), 0);
  const std::string script = sim.ReadFile("ZOLT-12.ASP");
  EXPECT_NE(script.find("  TRANSMIT \"ATDT1800-555-1212^M\"\r\n"), std::string::npos);
  EXPECT_NE(script.find("  TRANSMIT \"212,976^M\"\r\n"), std::string::npos);
}

TEST_F(Gen, BackspaceTakesBackATypedCharacter) {
  WriteConfig("8N2", "555-1212", "555-1212");
  Generate('1');
  sim.Key('1');
  sim.Type("CONNECTX");
  // Backspace removes the X and F1 adds nothing, so the closing quote follows CONNECT directly in
  // the script.
  sim.Keys({kKeyBackspace, kKeyF1, kKeyEnter, 'I'});
  Finish();
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(sim.ReadFile("ZOLT-12.ASP").find("  WAITFOR \"CONNECT\"\r\n"), std::string::npos);
}

TEST_F(Gen, TheDialogAsksInItsWindow) {
  WriteConfig("8N2", "555-1212", "555-1212");
  Generate('1');
  // No speed key is queued, so the run stalls at the first question and leaves the window on the
  // screen to be read.
  EXPECT_THROW(Run(), sim::Stalled);
  EXPECT_NE(sim.Row(8).find("\x10 ZOLTGEN \x11"), std::string::npos);
  EXPECT_EQ(sim.Row(9).substr(5, 68), std::string(68, ' '));
  EXPECT_EQ(sim.Row(10).substr(5, 51), " Do you want a (1)200 baud or a (2)400 baud script?");
  // In a text-mode attribute 11 is light cyan on black and 13 light magenta on black.
  EXPECT_EQ(sim.Attr(10, 7), 11);
  EXPECT_EQ(sim.Attr(8, 5), 13);
}

TEST_F(Gen, AScriptThatCannotBeWrittenIsARunTimeError) {
  WriteConfig("8N2", "555-1212", "555-1212");
  // A directory under the script's name blocks the write whatever rights the test runs with.
  std::filesystem::create_directory(sim.Path("ZOLT-12.SCR"));
  Generate('3');
  Answer('1', "", 'I');
  // If the error did not come, these keys would let the run end with 0, a plain mismatch and not a
  // stall.
  Finish();
  EXPECT_EQ(Run(), 5);
  EXPECT_NE(sim.Console().find("Runtime error 5 at "), std::string::npos);
}

}  // namespace
}  // namespace scriptgen
