#include "platform/linux/colors.h"

namespace pc::host {

namespace {

// The monochrome adapter: 0x70 backgrounds are reverse video, foreground 1
// underlines, bit 3 is intensity, black on black shows nothing.
CellStyle MonoStyle(uint8_t attr) {
  CellStyle s;
  s.blink = attr & 0x80;
  if ((attr & 0x77) == 0) {
    s.blank = true;
    return s;
  }
  s.bold = attr & 0x08;
  if ((attr & 0x70) == 0x70) s.reverse = true;
  else s.underline = (attr & 0x07) == 1;
  return s;
}

}  // namespace

CellStyle StyleFor(uint8_t attr, const Palette& p) {
  if (!p.colour) return MonoStyle(attr);
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  CellStyle s;
  s.pair = PairFor(fg, bg, p);
  s.blink = attr & 0x80;
  s.bold = (fg & 8) && !HasBrightColours(p);
  return s;
}

}  // namespace pc::host
