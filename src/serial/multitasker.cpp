#include "serial/multitasker.h"

#include "platform/pc.h"

namespace serial {

uint8_t MultitaskerKind = kMultitaskerUnknown;
uint8_t VideoEnvironment = 0;
FarAddress ShadowBuffer{0xB800, 0};

namespace {

// DESQview version call (INT 15h 1022h): BX as it came back, 0 when absent.
uint16_t DesqviewVersionBx() {
  pc::Regs r;
  r.ax = 0x1022;
  r.bx = 0;
  pc::Intr(0x15, r);
  return r.bx;
}

// DoubleDOS check (INT 21h E400h): AL as it came back.
uint8_t DoubleDosAnswer() {
  pc::Regs r;
  r.ax = 0xE400;
  pc::Intr(0x21, r);
  return r.al();
}

uint8_t DetectMultitasker() {
  if (DesqviewVersionBx() != 0) return kDesqview;
  const uint8_t al = DoubleDosAnswer();
  return (al == 1 || al == 2) ? kDoubleDos : kNoMultitasker;
}

}  // namespace

void GiveUpTimeSlice() {
  if (MultitaskerKind == kMultitaskerUnknown) MultitaskerKind = DetectMultitasker();
  pc::Regs r;
  switch (MultitaskerKind) {
    case kDesqview:
      r.ax = 0x1000;
      pc::Intr(0x15, r);
      break;
    case kDoubleDos:
      r.ax = 0x0001;
      pc::Intr(0xFE, r);
      break;
    default:
      pc::Yield();  // no multitasker: let the platform sleep
      break;
  }
}

// ---- Shadow video buffer --------------------------------------------------------

namespace {

// BIOS video FEh: the multitasker's shadow buffer for ShadowBuffer; true when
// the address came back changed.
bool QueryShadowBuffer() {
  pc::Regs r;
  r.set_ah(0xFE);
  r.es = ShadowBuffer.Segment;
  r.di = ShadowBuffer.Offset;
  pc::Intr(0x10, r);
  const bool changed = r.es != ShadowBuffer.Segment || r.di != ShadowBuffer.Offset;
  ShadowBuffer = {r.es, r.di};
  return changed;
}

bool NetworkPresent() {
  pc::Regs r;
  r.ax = 0xDC00;
  pc::Intr(0x21, r);
  return r.al() != 0;
}

bool DesqviewDosCheck() {
  pc::Regs r;
  r.ax = 0x2B01;
  r.cx = 0x4445;  // "DE"
  r.dx = 0x5351;  // "SQ"
  pc::Intr(0x21, r);
  return r.al() != 0xFF;
}

void SetShadowBufferFromMode() {
  pc::Regs r;
  r.set_ah(0x0F);
  pc::Intr(0x10, r);
  ShadowBuffer = {uint16_t(r.al() == 7 ? 0xB000 : 0xB800), 0};
}

}  // namespace

bool DetectVideoBuffer() {
  VideoEnvironment = 0;
  SetShadowBufferFromMode();
  if (!NetworkPresent() && DoubleDosAnswer() != 0) {
    VideoEnvironment = 1;
    return true;
  }
  if (DesqviewDosCheck() && QueryShadowBuffer()) {
    VideoEnvironment = DesqviewVersionBx() == 1 ? 8 : 2;
    return true;
  }
  const uint16_t version = DesqviewVersionBx();
  if (version == 0) return false;
  VideoEnvironment = version == 1 ? 8 : 3;
  if (QueryShadowBuffer()) return true;
  VideoEnvironment = 0;
  return false;
}

}  // namespace serial
