/*
 * Sets the text cursor's scan lines through INT 10h, picking the pair for insert or normal editing
 * from the mode byte in the BIOS data area, which is read afresh on each call.
 */
#include "screen/bios_video.h"

#include "platform/pc.h"

namespace screen::bios {

void SetCursorShape(uint8_t start, uint8_t end) {
  pc::Regs r;
  r.set_ah(0x01);
  r.set_ch(start);
  r.set_cl(end);
  pc::Intr(0x10, r);
}

}  // namespace screen::bios

namespace screen {

namespace {

constexpr uint16_t kBda = 0x0040;

bool BiosModeIs7() { return pc::PeekB(kBda, 0x49) == 7; }

}  // namespace

void SetInsertCursor() {
  if (BiosModeIs7()) bios::SetCursorShape(7, 12);
  else bios::SetCursorShape(2, 7);
}

void SetNormalCursor() {
  if (BiosModeIs7()) bios::SetCursorShape(11, 12);
  else bios::SetCursorShape(6, 7);
}

}  // namespace screen
