/*
 * Joins an extended key's two reads into one code: 0, then 3Bh, gives 13Bh.
 */
#include "serial/keys.h"

#include "platform/pc.h"

namespace serial {

uint16_t GetKey() {
  const uint8_t code = pc::ReadKey();
  if (code != 0) return code;
  return uint16_t(256 + pc::ReadKey());
}

}  // namespace serial
