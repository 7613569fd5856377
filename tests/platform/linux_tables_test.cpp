// The Linux platform's tables: key decoding, colours.
#include <curses.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/linux/colors.h"
#include "platform/linux/keys.h"

namespace {

using namespace pc::host;

// Key codes and characters carry their number in the same value field, so the kind has to travel
// with it: 0x08 given as a Char is the backspace character, not a curses key code.
KeyEvent Code(uint32_t code) { return {KeyEvent::Code, code}; }
KeyEvent Char(char32_t ch) { return {KeyEvent::Char, uint32_t(ch)}; }

// Plays the events as if they were read from the terminal and returns the BIOS codes that
// DecodeKeys queued, in order. The result of DecodeKeys, which tells of a resize, goes to resized
// when the caller passes a pointer.
std::vector<uint16_t> Decode(std::vector<KeyEvent> events, bool* resized = nullptr) {
  size_t at = 0;
  std::deque<uint16_t> out;
  // A default KeyEvent means nothing more to read. The index stops at the end of the list, so the
  // decoder may ask again after the last event and gets the same empty answer each time.
  const bool r = DecodeKeys([&] { return at < events.size() ? events[at++] : KeyEvent{}; }, out);
  if (resized) *resized = r;
  return {out.begin(), out.end()};
}

TEST(LinuxKeys, DecodedKeysBecomeExtendedBiosCodes) {
  struct Case {
    KeyEvent event;
    uint16_t bios;
  };
  // Keys without a character have a scan code in the high byte and zero below it; the others have
  // the character in the low byte. The function keys are not one straight run: F(10) is 0x44 but
  // F(11) is 0x85, and F(34) lies 21 keys past F(13) but only 19 codes above it. Characters beyond
  // ASCII come out in code page 437, so é is 0x82.
  const Case cases[] = {
      {Code(KEY_F(1)), 0x3B00},  {Code(KEY_F(10)), 0x4400}, {Code(KEY_F(11)), 0x8500},
      {Code(KEY_F(12)), 0x8600}, {Code(KEY_F(13)), 0x5400}, {Code(KEY_F(34)), 0x6700},
      {Code(KEY_UP), 0x4800},    {Code(KEY_DOWN), 0x5000},  {Code(KEY_LEFT), 0x4B00},
      {Code(KEY_RIGHT), 0x4D00}, {Code(KEY_PPAGE), 0x4900}, {Code(KEY_NPAGE), 0x5100},
      {Code(KEY_HOME), 0x4700},  {Code(KEY_END), 0x4F00},   {Code(KEY_IC), 0x5200},
      {Code(KEY_DC), 0x5300},    {Code(KEY_BTAB), 0x0F00},  {Code(KEY_ENTER), 0x000D},
      {Code(KEY_BACKSPACE), 0x0008},
      {Char(U'\r'), 0x000D},     {Char(0x7F), 0x0008},      {Char(0x08), 0x0008},
      {Char(U'\t'), 0x0009},     {Char(0x03), 0x0003},      {Char(0x05), 0x0005},
      {Char(U'A'), 0x0041},      {Char(U' '), 0x0020},      {Char(U'é'), 0x0082},
      {Char(U'Ñ'), 0x00A5},      {Char(U'½'), 0x00AB},
  };
  for (const Case& c : cases) {
    // Comparing whole vectors also proves that one event gives exactly one code.
    EXPECT_EQ(Decode({c.event}), std::vector<uint16_t>{c.bios}) << "event " << c.event.value;
  }
}

TEST(LinuxKeys, KeysThePcCannotTypeAreDropped) {
  // Code page 437 draws the smiley at code 1, but as a key that code is Ctrl-A, so having a glyph
  // is not enough to be queued.
  EXPECT_TRUE(Decode({Char(U'€'), Char(U'☺'), Code(KEY_MOUSE), Code(KEY_F(40))}).empty());
}

TEST(LinuxKeys, EscAloneOrAsTheAltPrefix) {
  struct Case {
    std::vector<KeyEvent> events;
    std::vector<uint16_t> bios;
  };
  // Esc and a key with an Alt code merge into that single code, and a letter's case does not
  // matter. Where there is no such code (Esc, Up, space, Tab) nothing is lost: the Esc is queued
  // first and the key follows as itself. Enter as a character and as a key code both give 0x000D
  // alone, but differ after Esc.
  const Case cases[] = {
      {{Char(0x1B)}, {0x001B}},
      {{Char(0x1B), Char(U'x')}, {0x2D00}},  // Alt-X
      {{Char(0x1B), Char(U'Q')}, {0x1000}},  // Alt-Q
      {{Char(0x1B), Char(U'1')}, {0x7800}},  // Alt-1
      {{Char(0x1B), Char(U'=')}, {0x8300}},
      {{Char(0x1B), Char(U'\r')}, {0x1C00}},  // Alt-Enter
      {{Char(0x1B), Char(0x7F)}, {0x0E00}},   // Alt-Backspace, as DEL or BS or decoded
      {{Char(0x1B), Char(0x08)}, {0x0E00}},
      {{Char(0x1B), Code(KEY_BACKSPACE)}, {0x0E00}},
      {{Char(0x1B), Code(KEY_ENTER)}, {0xA600}},  // the keypad's Enter
      {{Char(0x1B), Char(U'[')}, {0x1A00}},
      {{Char(0x1B), Char(U']')}, {0x1B00}},
      {{Char(0x1B), Char(U';')}, {0x2700}},
      {{Char(0x1B), Char(U'`')}, {0x2900}},
      {{Char(0x1B), Char(U'\\')}, {0x2B00}},
      {{Char(0x1B), Char(U'/')}, {0x3500}},
      {{Char(0x1B), Char(0x1B)}, {0x001B, 0x001B}},
      {{Char(0x1B), Code(KEY_UP)}, {0x001B, 0x4800}},
      {{Char(0x1B), Char(U' '), Char(U'a')}, {0x001B, 0x0020, 0x0061}},
      {{Char(0x1B), Char(U'\t')}, {0x001B, 0x0009}},
  };
  for (const Case& c : cases) {
    // A lone Esc has no second event, so its message shows 0 instead of reading past the end.
    EXPECT_EQ(Decode(c.events), c.bios) << "after Esc: " << (c.events.size() > 1 ? c.events[1].value : 0);
  }
}

// A key that comes after the terminal's escape delay is read on its own:
// the Esc before it stays the Esc key.
TEST(LinuxKeys, AKeyAfterTheEscapeDelayFollowsALoneEsc) {
  for (const KeyEvent later : {Char(U'\r'), Char(0x7F), Char(U'x')}) {
    std::deque<uint16_t> out;
    // Each pass is a separate DecodeKeys call that finds one event and then no more, which is how
    // the delay looks to the decoder. The queue is shared by both passes.
    for (const KeyEvent read : {Char(0x1B), later}) {
      bool given = false;
      // The exchange returns the old flag, so the first read gets the event and later reads get
      // the empty one.
      DecodeKeys([&] { return std::exchange(given, true) ? KeyEvent{} : read; }, out);
    }
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], 0x001B);
    // The key must decode as it does without an Esc: x gives 0x0078 here, not the 0x2D00 of Alt-X.
    EXPECT_EQ(out[1], Decode({later}).front());
  }
}

TEST(LinuxKeys, ResizeIsReportedNotQueued) {
  bool resized = false;
  // The resize sits between two keys to show that it neither ends the decoding nor leaves a code
  // in the queue.
  EXPECT_EQ(Decode({Char(U'a'), Code(KEY_RESIZE), Char(U'b')}, &resized),
            (std::vector<uint16_t>{0x61, 0x62}));
  EXPECT_TRUE(resized);
}

TEST(LinuxColours, RedAndBlueSwap) {
  // PC: black blue green cyan red magenta brown grey, then the bright ones.
  const int terminal[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // The swap exchanges bits 0 and 2 and leaves the others: cyan, 3 (011), becomes 6 (110), and
  // bright blue, 9, becomes 12.
  for (int pcColour = 0; pcColour < 16; ++pcColour)
    EXPECT_EQ(TerminalColour(pcColour), terminal[pcColour]) << pcColour;
}

TEST(LinuxColours, AttributesOnSixteenAndEightColourTerminals) {
  const Palette sixteen{true, 256, 256}, eight{true, 8, 64};
  struct Case {
    uint8_t attr;
    Palette palette;
    CellStyle style;
  };
  // With sixteen colours the pair is 1 + background * 16 + foreground, in PC colour numbers; with
  // eight it is background * 8 + the foreground's low three bits, and intensity turns into bold.
  // The top attribute bit is blink in both: 0x9E is background 1, foreground 14, blinking, thus
  // pair 31.
  const Case cases[] = {
      {0x1F, sixteen, {short(1 + 1 * 16 + 15), false, false, false, false, false}},
      {0x9E, sixteen, {short(1 + 1 * 16 + 14), false, true, false, false, false}},
      {0x07, sixteen, {short(1 + 7), false, false, false, false, false}},
      {0x00, sixteen, {short(1), false, false, false, false, false}},
      {0x1F, eight, {short(1 * 8 + 7), true, false, false, false, false}},
      {0x4E, eight, {short(4 * 8 + 6), true, false, false, false, false}},
      {0x08, eight, {short(0), true, false, false, false, false}},
      {0xF0, eight, {short(7 * 8), false, true, false, false, false}},
  };
  // The attribute is cast because a uint8_t would print as a character.
  for (const Case& c : cases) EXPECT_EQ(StyleFor(c.attr, c.palette), c.style) << int(c.attr);
}

TEST(LinuxColours, MonochromeLooksLikeTheMonochromeAdapter) {
  // Without colour the pair stays 0 and only the attribute's look counts: 0x03 is the same as
  // 0x07, foreground 1 underlines, and 0x88 is blank, so its intensity bit gives no bold.
  const Palette mono{false, 0, 0};
  struct Case {
    uint8_t attr;
    CellStyle style;
  };
  //                  pair bold   blink  reverse underline blank
  const Case cases[] = {
      {0x07, {0, false, false, false, false, false}},
      {0x03, {0, false, false, false, false, false}},
      {0x0F, {0, true, false, false, false, false}},
      {0x70, {0, false, false, true, false, false}},
      {0x01, {0, false, false, false, true, false}},
      {0x09, {0, true, false, false, true, false}},
      {0x87, {0, false, true, false, false, false}},
      {0x00, {0, false, false, false, false, true}},
      {0x88, {0, false, true, false, false, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(StyleFor(c.attr, mono), c.style) << int(c.attr);
}

}  // namespace
