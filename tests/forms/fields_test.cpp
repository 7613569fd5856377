// The field routines and the timed message box, driven by scripted keys and
// read back from video memory.
#include "forms/fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_fixture.h"
#include "platform/pc.h"
#include "serial/keys.h"
#include "serial/ticks.h"

namespace {

using form_test::FormTest;
using namespace serial;

// Keys as a list: letters and digits as themselves.
std::vector<uint16_t> K(std::initializer_list<uint16_t> keys) { return keys; }

// Keys are queued before the field routine is called, and the routine then takes them one by one.
// A script that ends without Enter or Esc leaves the routine waiting, which the tests use with
// StallsIn to look at the screen in the middle of an edit.
class Fields : public FormTest {
 protected:
  void Script(const std::vector<uint16_t>& keys) {
    for (uint16_t k : keys) sim().Key(k);
  }
};

// ---- ReadNumberField / ReadLongField ------------------------------------------

struct NumberCase {
  const char* name;
  int width;
  int32_t max;
  std::vector<uint16_t> keys;
  // What the routine stores in its value argument: the number after Enter, 0 after Esc, even when
  // digits are still on the screen.
  int32_t value;
  bool ok;
  int beeps;
  std::string shown;  // the field's cells afterwards
};
// GoogleTest finds this by argument lookup and prints the name of a failing case instead of its
// raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

// A digit that would take the value over max is refused with a beep and the digits before it stay:
// 1 then 5 would be 15, over 14, so 1 is left; 3276 then 8 would be 32768, over 32767. Enter on an
// empty field does nothing, without a beep, so the second case needs Esc to end.
const NumberCase kNumberCases[] = {
    {"SecondDigitOverMaxIsRefused", 2, 14, K({'1', '5', kKeyEnter}), 1, true, 1, "1 "},
    {"DigitOverMaxLeavesEmptyEnterIgnoredEsc", 1, 4, K({'5', kKeyEnter, kKeyEsc}), 0, false, 1, " "},
    {"EscKeepsTheDigitsOnScreen", 3, 999, K({'4', '2', kKeyEsc}), 0, false, 0, "42 "},
    {"LeadingZeros", 3, 100, K({'0', '0', '7', kKeyEnter}), 7, true, 0, "007"},
    {"BackspaceOnEmptyBeeps", 2, 99, K({kKeyBackspace, '3', kKeyBackspace, '8', kKeyEnter}), 8,
     true, 1, "8 "},
    {"ExtendedKeysAndLettersBeep", 2, 99, K({kKeyF1, 'x', '4', kKeyEnter}), 4, true, 2, "4 "},
    {"FullFieldRefusesADigit", 2, 99, K({'1', '2', '3', kKeyEnter}), 12, true, 1, "12"},
    {"ValueOver32767IsRefused", 6, 32767, K({'3', '2', '7', '6', '8', kKeyEnter}), 3276, true, 1,
     "3276  "},
    {"ZeroIsAValue", 1, 4, K({'0', kKeyEnter}), 0, true, 0, "0"},
};

class NumberFields : public Fields, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberFields, ReadNumberField) {
  const NumberCase& c = GetParam();
  Script(c.keys);
  int16_t value = -1;
  // Value and ok both start out wrong on purpose, so a routine that forgot to store either one
  // would fail.
  bool ok = !c.ok;
  forms::ReadNumberField(24, 40, c.width, value, int16_t(c.max), ok, 0x1F);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(ok, c.ok);
  EXPECT_EQ(Beeps(), c.beeps);
  EXPECT_EQ(At(24, 40, c.width), c.shown);
  // No key is left over, so the field did not end before the last key of the script.
  EXPECT_FALSE(pc::KeyPressed());
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberFields, ::testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fields, NumberFieldColoursItsCellsBeforeTheFirstKeyAndPlacesTheCursor) {
  sim().Key('1');
  int16_t value;
  bool ok;
  // One digit and no Enter: the routine is stopped while it waits for the next key. Columns 10 to
  // 12 are coloured, 13 is outside the field, and the cursor stands at 11, behind the digit.
  EXPECT_TRUE(StallsIn([&] { forms::ReadNumberField(5, 10, 3, value, 999, ok, 0x1F); }));
  EXPECT_EQ(sim().Attr(5, 10), 0x1F);
  EXPECT_EQ(sim().Attr(5, 12), 0x1F);
  EXPECT_EQ(sim().Attr(5, 13), 0x07);
  EXPECT_EQ(sim().CursorCol(), 11);
  Start();  // a stalled run is over: the next one starts afresh
  sim().Keys({'1', '2', '3'});
  EXPECT_TRUE(StallsIn([&] { forms::ReadNumberField(5, 10, 3, value, 999, ok, 0x1F); }));
  EXPECT_EQ(sim().CursorCol(), 12);  // a full field keeps the cursor on its last cell
}

TEST_F(Fields, NumberFieldWithKeptAttributesLeavesTheScreenColours) {
  sim().Keys({'9', kKeyEnter});
  int16_t value;
  bool ok;
  // With kKeepAttr the digit is written, but its cell keeps the attribute 0x07 that was there.
  forms::ReadNumberField(5, 10, 2, value, 99, ok, screen::kKeepAttr);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(sim().Attr(5, 10), 0x07);
  EXPECT_EQ(sim().Char(5, 10), '9');
}

// The same rule as for the short fields, with values beyond 16 bits: 3840 then 1 would be 38401,
// one over 38400, so the last digit is refused and 3840 stays. The shown text is six cells for a
// width of five, because a blank follows the digits.
const NumberCase kLongCases[] = {
    {"MaxIsAccepted", 5, 38400, K({'3', '8', '4', '0', '0', kKeyEnter}), 38400, true, 0, "38400 "},
    {"OneOverMaxLosesItsLastDigit", 5, 38400, K({'3', '8', '4', '0', '1', kKeyEnter}), 3840, true,
     1, "3840  "},
    {"EscGivesZero", 5, 38400, K({'1', '2', kKeyEsc}), 0, false, 0, "12    "},
    {"EnterOnEmptyIsIgnored", 5, 38400, K({kKeyEnter, '3', '0', '0', kKeyEnter}), 300, true, 0,
     "300   "},
};

class LongFields : public Fields, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(LongFields, ReadLongField) {
  const NumberCase& c = GetParam();
  Script(c.keys);
  int32_t value = -1;
  bool ok = !c.ok;
  forms::ReadLongField(13, 72, c.width, value, c.max, ok, 0x1F);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(ok, c.ok);
  EXPECT_EQ(Beeps(), c.beeps);
  EXPECT_EQ(At(13, 72, c.width + 1), c.shown);  // a blank always follows the digits
}

INSTANTIATE_TEST_SUITE_P(Cases, LongFields, ::testing::ValuesIn(kLongCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fields, LongFieldKeepsItsCellColoursUntilTheFirstKey) {
  sim().Key('1');
  int32_t value;
  bool ok;
  // The digit makes the field draw itself, and Esc then ends the call. Five cells from column 72
  // reach to 76, so 77 is the trailing blank and 78 is untouched.
  sim().Key(kKeyEsc);
  forms::ReadLongField(13, 72, 5, value, 38400, ok, 0x1F);
  EXPECT_EQ(sim().Attr(13, 72), 0x1F);
  EXPECT_EQ(sim().Attr(13, 77), 0x1F);  // the trailing blank is written too
  EXPECT_EQ(sim().Attr(13, 78), 0x07);
  Start();
  int32_t untouched;
  // No key is queued for this run, so the cells still have the colour of the screen.
  // ReadNumberField differs here: it colours its cells before the first key.
  EXPECT_TRUE(StallsIn([&] { forms::ReadLongField(13, 72, 5, untouched, 38400, ok, 0x1F); }));
  EXPECT_EQ(sim().Attr(13, 72), 0x07);
}

// ---- EditTextField ----------------------------------------------------------------

struct TextCase {
  const char* name;
  int width;
  std::string text;
  std::vector<uint16_t> keys;
  // The string after the call. Enter and Up take the edit and pad it with blanks to the width; Esc
  // leaves the string as it was, without padding.
  std::string result;
  int beeps;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// Typing overwrites until Ins switches to insert mode, which pushes the character in the last cell
// out of the field. Text beyond the width takes no part: with width 3, inserting x into ABCDEFG
// gives xAB, loses the C and keeps DEFG. A second Ins goes back to overwriting: ABCD becomes xABC,
// then y replaces the A, giving xyBC. The cursor may stand one place behind a full field, so in
// the arrows case two steps right are silent and the third beeps, as does the first Left.
const TextCase kTextCases[] = {
    {"EnterAtOncePadsToTheWidth", 40, "SET?", K({kKeyEnter}), "SET?" + std::string(36, ' '), 0},
    {"OverwriteFirst", 5, "ABCDE", K({'X', 'Y', kKeyEnter}), "XYCDE", 0},
    {"InsertOnAFullFieldPushesTheLastOut", 5, "ABCDE", K({kKeyIns, 'X', kKeyEnter}), "XABCD", 0},
    {"UpEndsTheEditAndKeepsTheText", 5, "AB", K({kKeyRight, 'X', kKeyUp}), "AX   ", 0},
    {"EscKeepsTheOldText", 5, "AB", K({'X', kKeyEsc}), "AB", 0},
    {"BackspaceDeletesLeftOfTheCursor", 5, "ABCDE", K({kKeyEnd, kKeyBackspace, kKeyEnter}),
     "ABCD ", 0},
    {"BackspaceAtTheStartBeeps", 3, "AB", K({kKeyBackspace, kKeyEnter}), "AB ", 1},
    {"DelDeletesUnderTheCursor", 5, "ABCDE", K({kKeyHome, kKeyRight, kKeyDel, kKeyEnter}),
     "ACDE ", 0},
    {"DelAtTheEndBeeps", 2, "AB", K({kKeyEnd, kKeyDel, kKeyEnter}), "AB", 1},
    {"TypingPastTheEndBeeps", 2, "AB", K({kKeyEnd, 'C', kKeyEnter}), "AB", 1},
    {"EndStopsBehindTheLastNonBlank", 5, "AB", K({kKeyEnd, 'C', kKeyEnter}), "ABC  ", 0},
    {"ArrowsBeepAtTheEdges", 2, "AB", K({kKeyLeft, kKeyRight, kKeyRight, kKeyRight, kKeyEnter}),
     "AB", 2},
    {"TextBeyondTheWidthStays", 3, "ABCDEFG", K({'x', kKeyEnter}), "xBCDEFG", 0},
    {"InsertLosesOnlyTheCharacterAtTheWidth", 3, "ABCDEFG", K({kKeyIns, 'x', kKeyEnter}),
     "xABDEFG", 0},
    {"BlanksOnlyStayAtTheWidth", 3, "", K({kKeyEnter}), "   ", 0},
    {"InsertModeSwitchesBack", 4, "ABCD", K({kKeyIns, 'x', kKeyIns, 'y', kKeyEnter}), "xyBC", 0},
};

class TextFields : public Fields, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextFields, EditTextField) {
  const TextCase& c = GetParam();
  Script(c.keys);
  // The field edits its string in place, so it gets a copy and the case stays unchanged.
  std::string text = c.text;
  forms::EditTextField(10, 5, c.width, text, 0x1F);
  EXPECT_EQ(text, c.result);
  EXPECT_EQ(Beeps(), c.beeps);
  EXPECT_FALSE(pc::KeyPressed());
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFields, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fields, TextFieldShowsTheTrimmedBufferAndMovesTheCursor) {
  sim().Keys({'x', 'y'});
  std::string text = "AB";
  // Without Enter the run stops in mid-edit: x and y have replaced A and B on the screen, and the
  // cursor has moved from column 5 to 7.
  EXPECT_TRUE(StallsIn([&] { forms::EditTextField(10, 5, 6, text, 0x1F); }));
  EXPECT_EQ(At(10, 5, 6), "xy    ");
  EXPECT_EQ(sim().Attr(10, 5), 0x1F);
  EXPECT_EQ(sim().CursorRow(), 10);
  EXPECT_EQ(sim().CursorCol(), 7);
  EXPECT_EQ(text, "AB");  // not taken before Enter
}

TEST_F(Fields, TextFieldCursorShapes) {
  sim().Key(kKeyIns);
  std::string text = "AB";
  // The run is stopped while insert mode is still on, so the shape read next is the insert one.
  // The second run ends with Enter, which has to bring the normal shape back.
  EXPECT_TRUE(StallsIn([&] { forms::EditTextField(10, 5, 6, text, 0x1F); }));
  EXPECT_EQ(screen::GetCursorShape(), 0x0207);  // insert shape on colour
  Start();
  sim().Keys({kKeyIns, 'x', kKeyEnter});
  forms::EditTextField(10, 5, 6, text, 0x1F);
  EXPECT_EQ(screen::GetCursorShape(), 0x0607);  // normal again at the end
}

TEST_F(Fields, MaskedTextFieldNeverShowsTheSecret) {
  // End goes behind "pw", q and z make it four characters, and Left steps back onto the z, at
  // column 29 + 3. The cursor moves as in a plain field; only the drawing differs.
  sim().Keys({kKeyEnd, 'q', 'z', kKeyLeft});
  std::string text = "pw";
  EXPECT_TRUE(StallsIn([&] {
    forms::EditTextField(5, 29, 20, text, 0x1F, forms::FieldEcho::Masked);
  }));
  EXPECT_EQ(At(5, 29, 20), "****" + std::string(16, ' '));
  // The whole screen is searched, not just the field, so a typed letter echoed anywhere would be
  // found.
  EXPECT_EQ(sim().Screen().find_first_of("pqz"), std::string::npos);
  EXPECT_EQ(sim().CursorCol(), 29 + 3);
  Start();
  // The stopped run did not reach Enter, so text is still "pw" and the same keys lead to the same
  // four characters.
  sim().Keys({kKeyEnd, 'q', 'z', kKeyLeft, kKeyEnter});
  forms::EditTextField(5, 29, 20, text, 0x1F, forms::FieldEcho::Masked);
  EXPECT_EQ(text, "pwqz" + std::string(16, ' '));  // the text itself is kept as typed
}

TEST(MaskedText, StarsUpToTheLastNonBlank) {
  // The blank between the letters gets a star too, so the mask does not show where it is. Trailing
  // blanks stay blank and the length is unchanged.
  EXPECT_EQ(forms::MaskedText("a b  "), "***  ");
  EXPECT_EQ(forms::MaskedText("   "), "   ");
  EXPECT_EQ(forms::MaskedText(""), "");
}

// ---- ReadCharField ------------------------------------------------------------------

TEST_F(Fields, CharFieldTakesOneKey) {
  char c = 'a';
  sim().Key(kKeyEsc);
  forms::ReadCharField(7, 9, c, 0x1F);
  EXPECT_EQ(c, 'a');
  EXPECT_EQ(sim().Char(7, 9), ' ');  // Esc draws nothing
  EXPECT_EQ(sim().Attr(7, 9), 0x07);
  sim().Key(kKeyF1);
  // The call returns after the beep although no other key is queued: a refused key ends the field
  // too, and c keeps its old value.
  forms::ReadCharField(7, 9, c, 0x1F);
  EXPECT_EQ(c, 'a');
  EXPECT_EQ(Beeps(), 1);
  sim().Keys({'q', 'r'});
  forms::ReadCharField(7, 9, c, 0x1F);
  EXPECT_EQ(c, 'q');
  EXPECT_EQ(sim().Char(7, 9), 'q');
  EXPECT_EQ(sim().Attr(7, 9), 0x1F);
  EXPECT_TRUE(pc::KeyPressed());  // 'r' is still waiting
}

// ---- ShowTimedMessage -----------------------------------------------------------------

TEST_F(Fields, TimedMessageClosesAfter109TicksForSixSeconds) {
  const std::string before = sim().Screen();
  // TicksElapsed is called for its effect on CurrentTicks, here and after the message, so that
  // both readings are up to date. Six seconds at about 18.2 ticks a second are 109.2, so 109 whole
  // ticks.
  serial::TicksElapsed();
  const uint32_t start = serial::CurrentTicks;
  forms::ShowTimedMessage(" twenty characters! ", 6);
  serial::TicksElapsed();
  EXPECT_EQ(serial::CurrentTicks - start, 109u);
  // The box has put back what was under it.
  EXPECT_EQ(sim().Screen(), before);
}

TEST_F(Fields, TimedMessageEndsAtAKeyAndConsumesIt) {
  // The key arrives one second into a six-second message; the 1.2-second limit leaves only a
  // little room for noticing it and closing the box.
  sim().Pause(1000);
  sim().Keys({'x'});
  const uint64_t t0 = sim().Micros();
  forms::ShowTimedMessage(" twenty characters! ", 6);
  EXPECT_LT(sim().Micros() - t0, 1'200'000u);
  EXPECT_FALSE(pc::KeyPressed());
}

TEST_F(Fields, TimedMessageEndsWhenMidnightFallsInside) {
  sim().SetTimeOfDay(23, 59, 58);
  // The ticks are set up after the clock has been moved, so that they start from 23:59:58.
  // Midnight comes two seconds into the message and ends it there instead of after six.
  serial::InitTicks();
  const uint64_t t0 = sim().Micros();
  forms::ShowTimedMessage(" twenty characters! ", 6);
  EXPECT_LT(sim().Micros() - t0, 2'500'000u);
}

TEST_F(Fields, TimedMessageBox) {
  Start(3, 1000);  // stop the run a second into the message
  EXPECT_TRUE(StallsIn([] { forms::ShowTimedMessage(" twenty characters! ", 6); }));
  // 26 columns at column (80 - 26) / 2 = 27, rows 10 to 12.
  EXPECT_EQ(At(11, 28, 20), " twenty characters! ");
  EXPECT_EQ(sim().Attr(11, 28), 14);
  EXPECT_EQ(sim().Attr(10, 27), 4);
  EXPECT_EQ(sim().Char(10, 27), 0xDB);  // style 7: full-block sides
  EXPECT_EQ(sim().Char(10, 28), 0xDF);
  // The label is centred between the inner columns 28 and 51: (28 + 51 + 1 - 13) / 2 = 33, rounded
  // down.
  EXPECT_EQ(At(12, 33, 13), "Press Any Key");
  EXPECT_EQ(sim().Attr(12, 33), 0x8F);
}

TEST_F(Fields, TimedMessageBoxOnMonochrome) {
  // In mode 7 the text and the frame share one attribute, where mode 3 gives them 14 and 4.
  Start(7, 1000);
  EXPECT_TRUE(StallsIn([] { forms::ShowTimedMessage(" twenty characters! ", 6); }));
  EXPECT_EQ(sim().Attr(11, 28), 3);
  EXPECT_EQ(sim().Attr(10, 27), 3);
}

}  // namespace
