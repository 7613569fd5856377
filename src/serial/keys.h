// The keyboard read every screen uses, and the codes of the keys it returns.
#pragma once

#include <cstdint>

namespace serial {

// Waits for a key: the character for an ordinary key, 256 + scan code for an
// extended one.
uint16_t GetKey();

inline constexpr uint16_t kKeyBackspace = 8;
inline constexpr uint16_t kKeyTab = 9;
inline constexpr uint16_t kKeyEnter = 13;
inline constexpr uint16_t kKeyEsc = 0x1B;
inline constexpr uint16_t kKeySpace = 0x20;
inline constexpr uint16_t kKeyF1 = 0x13B;
inline constexpr uint16_t kKeyF2 = 0x13C;
inline constexpr uint16_t kKeyF3 = 0x13D;
inline constexpr uint16_t kKeyF4 = 0x13E;
inline constexpr uint16_t kKeyF5 = 0x13F;
inline constexpr uint16_t kKeyF6 = 0x140;
inline constexpr uint16_t kKeyF7 = 0x141;
inline constexpr uint16_t kKeyF8 = 0x142;
inline constexpr uint16_t kKeyF9 = 0x143;
inline constexpr uint16_t kKeyF10 = 0x144;
inline constexpr uint16_t kKeyHome = 0x147;
inline constexpr uint16_t kKeyUp = 0x148;
inline constexpr uint16_t kKeyPgUp = 0x149;
inline constexpr uint16_t kKeyLeft = 0x14B;
inline constexpr uint16_t kKeyRight = 0x14D;
inline constexpr uint16_t kKeyEnd = 0x14F;
inline constexpr uint16_t kKeyDown = 0x150;
inline constexpr uint16_t kKeyPgDn = 0x151;
inline constexpr uint16_t kKeyIns = 0x152;
inline constexpr uint16_t kKeyDel = 0x153;

}  // namespace serial
