// The program-wide option flags, the fixed colour table of titles and help
// texts, the attribute of highlighted rows and fields, and the result text of
// the last directory browser.
#pragma once

#include <string>
#include <vector>

namespace shell {

extern bool Returning;      // "-D": started again by the communications program
extern bool ForceConfig;    // "-I": treat the user configuration as missing
extern bool Monochrome;     // "-M", or BIOS video mode 7
extern bool AutoDial;       // "-A": a browser dials its queue at once
extern bool NoSave;         // "-N": a browser left with Esc does not save
extern bool IgnoreCarrier;  // "-C": missing carrier is no obstacle
extern bool OutdialSetup;   // "-E": send the outdial modem's set-up sequence

// Entries 1..15: i on a colour display, 3 on a monochrome one.
extern int ColorTable[16];
// 1Fh on colour, 70h on monochrome.
extern int FieldAttr;

// What the last directory browser returned: empty, a city code, or the
// connection mark.
extern std::string ResultText;
inline constexpr const char* kConnectionMark = "foobar";

// Is the BIOS video mode byte (0040:0049) 7?
bool BiosMonochrome();
// Every flag to its default, Monochrome from the BIOS, and the colour table
// and field attribute for that display.
void SetFlagDefaults();
// Sets the flag of each of the seven options, compared in upper case; other
// arguments are ignored.
void ReadOptions(const std::vector<std::string>& args);

}  // namespace shell
