// The multitasker under the program (DESQview, DoubleDOS or none): giving up
// spare time, and the shadow video buffer a windowed screen is written to.
#pragma once

#include <cstdint>

namespace serial {

enum : uint8_t {
  kDesqview = 0,
  kDoubleDos = 1,
  kNoMultitasker = 2,
  kMultitaskerUnknown = 3,
};
// Detected at the first GiveUpTimeSlice and kept.
extern uint8_t MultitaskerKind;

void GiveUpTimeSlice();

struct FarAddress {
  uint16_t Segment = 0;
  uint16_t Offset = 0;
};
// 0 nothing found, 1 DoubleDOS, 2 DESQview by its DOS check, 3 found only by
// the version call, 8 a version call that answered 0001h.
extern uint8_t VideoEnvironment;
extern FarAddress ShadowBuffer;

// Once at start-up: true when the screen must be written to ShadowBuffer
// (the program does so only when VideoEnvironment is 2).
bool DetectVideoBuffer();

}  // namespace serial
