// The colour configuration: ten colour numbers for the windows and the
// columns of the directory list, stored as "ZOLT206.CLR" in the current
// directory (ten 16-bit little-endian words, 20 bytes, no header), with its
// full-screen editor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace config {

inline constexpr size_t kColorConfigSize = 20;
inline constexpr const char* kClrFileName = "ZOLT206.CLR";

// In file order. A colour number is used directly as a text attribute; the
// editor stores 0 to 15 (a foreground on black).
struct ColorConfig {
  uint16_t Interior = 11;
  uint16_t Border = 13;
  uint16_t Title = 14;
  uint16_t Col0Tag = 4;
  uint16_t Col1Name = 14;
  uint16_t Col2Description = 12;
  uint16_t Col3DataParityStop = 10;
  uint16_t Col4ScriptName = 7;
  uint16_t Col5LastDate = 15;
  uint16_t Col6LastTime = 15;
};

extern ColorConfig Colors;

// A colour number as a screen attribute argument: a number with its top bit
// set keeps the attributes on the screen, as a 16-bit attribute does.
inline int ColorAttr(uint16_t colour) { return int16_t(colour); }

std::array<uint8_t, kColorConfigSize> EncodeColorConfig(const ColorConfig& colors);
ColorConfig DecodeColorConfig(const uint8_t* bytes);

// The defaults for this display: every colour 3 when the BIOS video mode is 7.
void SetColorDefaults();

// Loads Colors from "ZOLT206.CLR"; a missing file shows a notice and opens
// the editor, a short one is announced as corrupt and does the same; too
// few file handles or any other open error ends the program.
void LoadColorConfig();

// The editor: returns after the file has been saved. New colours take
// effect for every window opened afterwards.
void EditColorConfig();

}  // namespace config
