// The five login scripts ZOLTGEN writes, one per communications program, and
// the values they are written from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace scriptgen {

enum class ScriptKind : uint8_t { Procomm, Boyan, GtPower, Qmodem, Telix };

// What one script is made of: the configuration's line settings and numbers
// and the answers of the question dialog.
struct ScriptValues {
  std::string DataStopParity = "8N2";  // data bits, parity, stop bits
  std::string ParityWord = "NONE";     // "NONE" or "EVEN"
  std::string Predial = "ATDT";        // written untrimmed
  std::string Local1200, Local2400;    // written trimmed
  std::string TermType = "D1";         // written untrimmed
  char SpeedChoice = '1';              // '1' 1200, '2' 2400
  int ScriptSpeed = 1200;
  std::string ConnectMessage = "CONNECT";
  char LinkAnswer = 'I';  // 'L' or 'l': the comm program has dialled; else the script dials
  bool Flag800 = false;   // the access number is an 800 number
  std::string AreaCode, Exchange;
};

// ".ASP", ".BSC", ".SCR", ".QMS" or ".SLT".
std::string_view ScriptExtension(ScriptKind kind);

// The whole script: four header lines, then the program's body; every line
// ends with CR LF.
std::string ScriptText(ScriptKind kind, const ScriptValues& values);

}  // namespace scriptgen
