/*
 * Keeps the program-wide flags and display colours. One table ties option texts to flags and
 * serves both the reset and the command-line pass; the reset must run first, as it would clear
 * options already read.
 */
#include "shell/flags.h"

#include <array>

#include "codec/upper_case.h"
#include "platform/pc.h"

namespace shell {

bool Returning = false;
bool ForceConfig = false;
bool Monochrome = false;
bool AutoDial = false;
bool NoSave = false;
bool IgnoreCarrier = false;
bool OutdialSetup = false;
int ColorTable[16] = {};
int FieldAttr = 0x1F;
std::string ResultText;

namespace {

struct Option {
  const char* text;
  bool* flag;
};

const std::array<Option, 7> kOptions = {{
    {"-D", &Returning},
    {"-I", &ForceConfig},
    {"-M", &Monochrome},
    {"-A", &AutoDial},
    {"-N", &NoSave},
    {"-C", &IgnoreCarrier},
    {"-E", &OutdialSetup},
}};

}  // namespace

bool BiosMonochrome() { return pc::PeekB(pc::bda::kSegment, pc::bda::kVideoMode) == 7; }

void SetFlagDefaults() {
  for (const Option& o : kOptions) *o.flag = false;
  // Has to follow the loop, which clears Monochrome too through its "-M" entry.
  Monochrome = BiosMonochrome();
  for (int i = 1; i <= 15; ++i) ColorTable[i] = Monochrome ? 3 : i;
  FieldAttr = Monochrome ? 0x70 : 0x1F;
  ResultText.clear();
}

void ReadOptions(const std::vector<std::string>& args) {
  // Works on a copy, so the caller's list keeps its case; "-d" sets Returning, but "-dm" matches
  // nothing.
  for (std::string arg : args) {
    codec::UpperCaseInPlace(arg);
    for (const Option& o : kOptions)
      if (arg == o.text) *o.flag = true;
  }
}

}  // namespace shell
