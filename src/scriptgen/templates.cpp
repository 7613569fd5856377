// The script templates as data. «Name» in a line marks where a value goes;
// every other character is written as it stands (^M and ^~ are the script
// languages' own notations).
#include "scriptgen/templates.h"

#include <array>
#include <span>

#include "forms/text.h"

namespace scriptgen {

namespace {

// Wanted decides from this tag whether a line is written; a Wake line passes and is then replaced
// in ScriptText by the wake lines. Lines that depend on each other need the same tag: in the Telix
// body the opening if and its closing brace are both Dial, so they stay or go as a pair.
enum class When : uint8_t {
  Always,
  Dial,       // the script dials the local number itself
  Access800,  // the access number is an 800 number
  Wake,       // the wake lines for the data bits and speed go here
};

// The text of a Wake entry is empty and is not written; the entry only marks a place in the body.
struct Line {
  When when;
  std::string_view text;
};

using Lines = std::span<const std::string_view>;

// Wake lines by data bits and speed.
struct WakeTable {
  // kTemplates fills these by position, so both orders must match: 7 data bits before 8, and 2400
  // before 1200 within each. An empty span is valid and puts no wake lines into the script.
  Lines seven2400, seven1200, eight2400, eight1200;
};

// Holds only views and spans onto constant arrays and literals, so it owns nothing and can be
// handed out by reference.
struct Template {
  std::string_view extension;
  std::string_view prefix;  // comment prefix of the script language
  std::span<const Line> body;
  WakeTable wake;
};

// These lines go through AppendLine like the body, so «Prefix» becomes the comment sign of each
// language: a semicolon for Procomm Plus, two slashes for Telix.
constexpr std::string_view kHeader[] = {
    "«Prefix» This script was produced with ZOLTGEN for use with ZOLT206",
    "«Prefix» ZOLTGEN and ZOLT206: PC Pursuit dialing for your comm program",
    "«Prefix» Consult ZOLT206.DOC for notes on usage",
    "«Prefix»",
};

// ---- Procomm Plus ----------------------------------------------------------

constexpr Line kProcomm[] = {
    {When::Dial, "SET DATABITS «DataBits»"},
    {When::Dial, "SET PARITY «ParityWord»"},
    {When::Dial, "SET STOPBITS «StopBits»"},
    {When::Dial, "SET BAUDRATE «ScriptSpeed»"},
    {When::Dial, "IF CONNECTED"},
    {When::Dial, "  GOTO Invoke"},
    {When::Dial, "ENDIF"},
    {When::Dial, "Repeat:"},
    {When::Dial, "  TRANSMIT \"«Predial»«LocalNumber»^M\""},
    {When::Dial, "  WAITFOR \"«ConnectMessage»\""},
    {When::Dial, "  IF NOT WAITFOR"},
    {When::Dial, "    MESSAGE \"Could not connect to Local number, trying again...\""},
    {When::Dial, "    HANGUP"},
    {When::Dial, "    GOTO Repeat"},
    {When::Dial, "  ENDIF"},
    {When::Always, "  PAUSE 3"},
    {When::Wake, ""},
    {When::Always, "Ping:"},
    {When::Always, "  WAITFOR \"=\""},
    {When::Always, "  IF NOT WAITFOR"},
    {When::Always, "    TRANSMIT \"«WakeString»^M\""},
    {When::Always, "    GOTO Ping"},
    {When::Always, "  ENDIF"},
    {When::Always, "  TRANSMIT \"«TermType»^M\""},
    {When::Access800, "  WAITFOR \"(AAA,LLL)\""},
    {When::Access800, "  TRANSMIT \"«AreaCode»,«Exchange»^M\""},
    {When::Always, "Invoke:"},
    {When::Always, "  DOS \"ZOLT206 -D\""},
    {When::Always, "  Execute \"Chain.scr\""},
    {When::Always, "  EXIT"},
};
// The digits ending the names of the wake arrays are the data bits and the first digit of the
// speed: 72 is 7 bits at 2400, 81 is 8 bits at 1200. Each text is a whole script line and carries
// its own indent, because nothing adds one later.
constexpr std::string_view kProcommWake72[] = {"  TRANSMIT \"@\"", "  PAUSE 3", "  TRANSMIT \"^M\""};
constexpr std::string_view kProcommWake71[] = {"  TRANSMIT \"^M^M\""};
// With 8 data bits the D is sent as well; at 2400 the @, the D and the carriage return go out
// separately, with a pause after each of the first two.
constexpr std::string_view kProcommWake82[] = {"  TRANSMIT \"@\"", "  PAUSE 2", "  TRANSMIT \"D\"",
                                               "  PAUSE 2", "  TRANSMIT \"^M\""};
constexpr std::string_view kProcommWake81[] = {"  TRANSMIT \"^M\"", "  PAUSE 2", "  TRANSMIT \"D^M\""};

// ---- Qmodem ------------------------------------------------------------------

constexpr Line kQmodem[] = {
    {When::Dial, "SETCOMM «CommLetters»"},
    {When::Dial, "IF $OFFLINE Repeat"},
    {When::Dial, "GOTO Invoke"},
    {When::Dial, "Repeat:"},
    {When::Dial, "  SEND \"«Predial»«LocalNumber»^M\""},
    {When::Dial, "  TIMEOUT 30 Noconn"},
    {When::Dial, "  WAITFOR \"«ConnectMessage»\""},
    {When::Dial, "  GOTO Skip"},
    {When::Dial, "Noconn:"},
    {When::Dial, "  DISPLAY \"Could not connect to Local number, trying again...\""},
    {When::Dial, "  HANGUP"},
    {When::Dial, "  GOTO Repeat"},
    {When::Dial, "Skip:"},
    {When::Dial, "SEND \"^~^~^~^~^~^~\""},
    {When::Wake, ""},
    {When::Always, "Ping:"},
    {When::Always, "  TIMEOUT 3 Tryagn"},
    {When::Always, "  WAITFOR \"=\""},
    {When::Always, "  GOTO Skip2"},
    {When::Always, "Tryagn:"},
    {When::Always, "  SEND \"«WakeString»\""},
    {When::Always, "  SEND \"^~^~^~^~\""},
    {When::Always, "  SEND \"^M\""},
    {When::Always, "  GOTO Ping"},
    {When::Always, "Skip2:"},
    {When::Always, "  SEND \"«TermType»^M\""},
    {When::Access800, "  WAITFOR \"(AAA,LLL)\""},
    {When::Access800, "  SEND \"«AreaCode»,«Exchange»^M\""},
    {When::Always, "Invoke:"},
    {When::Always, "  DOS \"ZOLT206 -D\""},
};
// Runs of ^~ stand here where the Procomm lines have PAUSE: six marks in place of PAUSE 3, four in
// place of PAUSE 2.
constexpr std::string_view kQmodemWake72[] = {"  SEND \"@\"", "  SEND \"^~^~^~^~^~^~\"", "  SEND \"^M\""};
constexpr std::string_view kQmodemWake71[] = {"  SEND \"^M^M\""};
constexpr std::string_view kQmodemWake82[] = {"  SEND \"@\"", "  SEND \"^~^~^~^~\"", "  SEND \"D\"",
                                              "  SEND \"^~^~^~^~\"", "  SEND \"^M\""};
constexpr std::string_view kQmodemWake81[] = {"  SEND \"^M\"", "  SEND \"^~^~^~^~\"", "  SEND \"D^M\""};

// ---- Telix ---------------------------------------------------------------------

constexpr Line kTelix[] = {
    {When::Always, "main()"},
    {When::Always, "{"},
    {When::Dial, "  if (!carrier()) {"},
    {When::Dial, "     set_cparams(«ScriptSpeed»,«P»,«DataBits»,«StopBits»);"},
    {When::Dial, "     while (!carrier()) {"},
    {When::Dial, "        cputs(\"«Predial»«LocalNumber»^M\");"},
    {When::Dial, "        if (!waitfor(\"«ConnectMessage»\",30))"},
    {When::Dial, "            prints(\"Could not connect to local number, trying again...\");"},
    {When::Dial, "     }"},
    {When::Always, "     delay(20);"},
    {When::Wake, ""},
    {When::Always, "     while (!waitfor(\"=\",20))"},
    {When::Always, "        cputs(\"«WakeString»^M\");"},
    {When::Always, "     cputs(\"«TermType»^M\");"},
    {When::Access800, "     waitfor(\"(AAA,LLL)\",5);"},
    {When::Access800, "     cputs(\"«AreaCode»,«Exchange»^M\");"},
    {When::Dial, "  }"},
    {When::Always, "  run(\"zolt206\",\"-d\",0);"},
    {When::Always, "}"},
};
// Single characters go through cputc in single quotes and longer texts through cputs in double
// quotes, so lengthening a wake text also means changing the call.
constexpr std::string_view kTelixWake72[] = {"     cputc('@');", "     delay (20);", "     cputc('^M');"};
constexpr std::string_view kTelixWake71[] = {"     cputs(\"^M^M\");"};
constexpr std::string_view kTelixWake82[] = {"     cputc('@');", "     delay(10);", "     cputc('D');",
                                             "     delay(10);", "     cputc('^M');"};
constexpr std::string_view kTelixWake81[] = {"     cputc('^M');", "     delay(10);", "     cputs(\"D^M\");"};

// ---- Boyan ---------------------------------------------------------------------

constexpr Line kBoyan[] = {
    {When::Dial, R"(\CS[«ScriptSpeed»])"},
    {When::Dial, R"(\CP[«Parity»])"},
    {When::Dial, R"(\CA+[\GB[Invoke]])"},
    {When::Dial, "|Repeat"},
    {When::Dial, "«Predial»«LocalNumber»{"},
    {When::Dial, R"(\TO[30])"},
    {When::Dial, R"(\WF[«ConnectMessage»])"},
    {When::Dial, R"(\IW-[\DM1[Could not connect to Local number, trying again...]\HU\GB[Repeat]])"},
    {When::Always, R"(\PA[3])"},
    {When::Wake, ""},
    {When::Always, R"(\TO[3])"},
    {When::Always, "|UN_Does_Not_Work_Right"},
    {When::Always, R"(\WF[NAL=])"},
    {When::Always, R"(\IW-[D\PA[2]{\GB[UN_Does_Not_Work_Right]])"},
    {When::Always, "«TermType»{"},
    {When::Access800, R"(\TO[5])"},
    {When::Access800, R"(\WF[(AAA,LLL)])"},
    {When::Access800, "«AreaCode»,«Exchange»{"},
    {When::Always, "|Invoke"},
    {When::Always, R"(\DC[ZOLT206 -D])"},
};
// Boyan has arrays for 8 data bits only; kTemplates gives empty spans for 7, so its Wake entry
// then adds nothing. The opening brace stands where the other languages have ^M, and the D of the
// other 8-bit sequences is in the body's \IW line.
constexpr std::string_view kBoyanWake82[] = {R"(@\PA[2])"};
constexpr std::string_view kBoyanWake81[] = {"{"};

// ---- GT Power (the same for both ways of dialling, no 800 step) -----------------

constexpr Line kGtPower[] = {
    {When::Always, "SET «ScriptSpeed»,«Parity»,«DataBits»,«StopBits»"},
    {When::Always, "CASE %DCD OF"},
    {When::Always, "   TRUE"},
    {When::Always, "      SPAWN ZOLT206 -D"},
    {When::Always, "      QUIT"},
    {When::Always, "   FALSE"},
    {When::Always, "      SENDLN \"«Predial»«LocalNumber»\""},
    {When::Always, "      WAIT 30 FOR \"«ConnectMessage»\""},
    {When::Always, "      CASE %FAIL OF"},
    {When::Always, "         TRUE"},
    {When::Always, "           WRITELN \"Could not connect to Local number, trying again...\""},
    {When::Always, "           HANG-UP"},
    {When::Always, "           CHAIN ZOLT206 -d"},
    {When::Always, "         FALSE"},
    {When::Always, "           TWAIT 3000"},
    {When::Wake, ""},
    {When::Always, "           WAIT 3 FOR \"=\""},
    {When::Always, "           SENDLN \"«TermType»\""},
    {When::Always, "           SPAWN ZOLT206 -D"},
    {When::Always, "      ESAC"},
    {When::Always, "ESAC"},
};
// A SENDLN without text stands where the other languages send ^M alone, so these lines need no
// carriage return of their own.
constexpr std::string_view kGtWake72[] = {"           SEND \"@\"", "           TWAIT 3000",
                                          "           SENDLN"};
constexpr std::string_view kGtWake71[] = {"           SENDLN", "           SENDLN"};
constexpr std::string_view kGtWake82[] = {"           SEND \"@\"", "           TWAIT 2000",
                                          "           SEND \"D\"", "           TWAIT 2000",
                                          "           SENDLN"};
constexpr std::string_view kGtWake81[] = {"           SENDLN", "           TWAIT 2000",
                                          "           SENDLN \"D\""};

// In the order of ScriptKind.
const Template kTemplates[] = {
    {".ASP", ";", kProcomm, {kProcommWake72, kProcommWake71, kProcommWake82, kProcommWake81}},
    {".BSC", "\\\\", kBoyan, {{}, {}, kBoyanWake82, kBoyanWake81}},
    {".SCR", ";", kGtPower, {kGtWake72, kGtWake71, kGtWake82, kGtWake81}},
    {".QMS", ";", kQmodem, {kQmodemWake72, kQmodemWake71, kQmodemWake82, kQmodemWake81}},
    {".SLT", "//", kTelix, {kTelixWake72, kTelixWake71, kTelixWake82, kTelixWake81}},
};

// The enum value is used as the index without a range check, so a new ScriptKind needs its row at
// the same position in kTemplates. Telix, for example, has the value 4 and takes the fifth row,
// with .SLT.
const Template& TemplateOf(ScriptKind kind) { return kTemplates[static_cast<size_t>(kind)]; }

// Character i (0-based) of a text, a blank beyond its end.
char CharAt(std::string_view text, size_t i) { return i < text.size() ? text[i] : ' '; }

// The name is a view of a literal, while the value is an owned copy, so a field does not depend on
// the ScriptValues it was made from.
struct Field {
  std::string_view name;
  std::string value;
};

// The values a line may name, for one script.
class Fields {
 public:
  // Works out each value once, whether or not the chosen template names it.
  Fields(const Template& t, const ScriptValues& v) {
    // The order is data bits, parity, stop bits, whatever the member's name suggests: 8N2 gives 8,
    // N and 2. A position missing from a short text becomes a blank.
    const char data = CharAt(v.DataStopParity, 0), parity = CharAt(v.DataStopParity, 1),
               stop = CharAt(v.DataStopParity, 2);
    // The speed tests use ScriptSpeed, but the local number below is picked by SpeedChoice, so the
    // caller must keep the two in step: '1' with 1200, '2' with 2400.
    const bool seven = data == '7', fast = v.ScriptSpeed == 2400;
    // The names must match the marks in the templates letter for letter. CommLetters joins one
    // letter each for speed, parity, data bits and stop bits: 8N2 at 1200 gives BJLN, 7E1 at 2400
    // gives CHKM.
    fields_ = {{
        {"Prefix", std::string(t.prefix)},
        {"ScriptSpeed", std::to_string(v.ScriptSpeed)},
        {"DataBits", std::string(1, data)},
        {"Parity", std::string(1, parity)},
        {"StopBits", std::string(1, stop)},
        {"ParityWord", v.ParityWord},
        {"Predial", v.Predial},
        {"LocalNumber", forms::Trim(v.SpeedChoice == '1' ? v.Local1200 : v.Local2400)},
        {"ConnectMessage", v.ConnectMessage},
        {"TermType", v.TermType},
        {"AreaCode", v.AreaCode},
        {"Exchange", v.Exchange},
        {"WakeString", !seven ? "D" : fast ? "@" : "^M"},
        {"P", data == '8' ? "0" : "1"},
        {"CommLetters", std::string{fast ? 'C' : 'B', parity == 'E' ? 'H' : 'J', seven ? 'K' : 'L',
                                    stop == '1' ? 'M' : 'N'}},
    }};
  }

  // Returns a reference into this object, so the result must not outlive it. An unknown name gives
  // an empty text: a misspelt mark vanishes from the script without an error.
  const std::string& operator[](std::string_view name) const {
    for (const Field& f : fields_)
      if (f.name == name) return f.value;
    // A member and not a local string, because the result is returned by reference.
    return empty_;
  }

 private:
  // The size has to grow with the constructor's list; a sixteenth entry would not compile.
  std::array<Field, 15> fields_;
  std::string empty_;
};

// Strings and not single characters, because each mark takes more than one byte in UTF-8;
// AppendLine steps over them by their size.
constexpr std::string_view kOpen = "«", kClose = "»";

// Appends the line with its values put in, and the line end.
void AppendLine(std::string& out, std::string_view line, const Fields& fields) {
  // The first position not yet handled. For the Procomm parity line with ParityWord EVEN, one
  // round copies "SET PARITY ", adds EVEN and moves pos to the line's end. Inserted values are not
  // searched again, so a mark inside a Predial is written as it stands.
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t open = line.find(kOpen, pos);
    // Without an opening mark there is no search for a closing one. If either is missing, close is
    // npos and the rest of the line is copied unchanged.
    const size_t close = open == line.npos ? line.npos : line.find(kClose, open);
    if (close == line.npos) {
      out += line.substr(pos);
      break;
    }
    out += line.substr(pos, open - pos);
    out += fields[line.substr(open + kOpen.size(), close - open - kOpen.size())];
    pos = close + kClose.size();
  }
  // Added here for each line, so template texts must not carry a line end of their own.
  out += "\r\n";
}

// Uses the same two tests as Fields, so the wake lines agree with WakeString. Data bits other than
// 7 count as 8, and speeds other than 2400 as 1200.
Lines WakeLines(const WakeTable& wake, const ScriptValues& v) {
  const bool seven = CharAt(v.DataStopParity, 0) == '7', fast = v.ScriptSpeed == 2400;
  if (seven) return fast ? wake.seven2400 : wake.seven1200;
  return fast ? wake.eight2400 : wake.eight1200;
}

bool Wanted(When when, const ScriptValues& v) {
  switch (when) {
    case When::Dial: return v.LinkAnswer != 'L' && v.LinkAnswer != 'l';
    case When::Access800: return v.Flag800;
    default: return true;
  }
}

}  // namespace

// The view refers to a literal, so it stays valid after the call.
std::string_view ScriptExtension(ScriptKind kind) { return TemplateOf(kind).extension; }

std::string ScriptText(ScriptKind kind, const ScriptValues& values) {
  const Template& t = TemplateOf(kind);
  // Built once before the first line, so header, body and wake lines share the same values.
  const Fields fields(t, values);
  std::string out;
  for (std::string_view line : kHeader) AppendLine(out, line, fields);
  for (const Line& line : t.body) {
    if (!Wanted(line.when, values)) continue;
    if (line.when != When::Wake) {
      AppendLine(out, line.text, fields);
      continue;
    }
    // One Wake entry becomes as many lines as its array holds: five for Procomm with 8 data bits
    // at 2400, none for Boyan with 7.
    for (std::string_view wake : WakeLines(t.wake, values)) AppendLine(out, wake, fields);
  }
  return out;
}

}  // namespace scriptgen
