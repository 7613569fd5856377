// The speaker: the error beep and the alarm tunes.
#pragma once

#include <cstdint>

namespace serial {

void Beep();
// Tunes 1 to 5; any other number plays nothing.
void PlayAlarm(uint16_t tune);

}  // namespace serial
