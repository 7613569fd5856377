// The tick clock and deadlines, millisecond waits that give spare time to a
// multitasker, the keyboard read every screen uses, the attribute builder,
// the line editor's cursor shapes, the speaker's beep and alarm tunes, and a
// file open that reports the DOS result instead of failing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc.h"

namespace serial {

// ---- Tick clock and deadlines ------------------------------------------------

inline constexpr uint32_t kTicksPerDay = 1573040;

// The BIOS tick count (18.2 per second from midnight) at the latest reading.
extern uint32_t CurrentTicks;

void InitTicks();
// Refreshes CurrentTicks; returns the ticks since the previous reading (a day
// change flagged by the BIOS adds a whole day).
uint32_t TicksElapsed();

// Seconds as clock ticks (x 18.2, rounded to the nearest tick).
uint32_t TicksFor(double seconds);
// Deadline tests for a wait that started at startTicks (CurrentTicks then)
// with deadline startTicks + n; refresh CurrentTicks with TicksElapsed first.
// Reached: CurrentTicks >= deadline; passed: CurrentTicks > deadline. Both
// are also true once CurrentTicks has gone below startTicks: the count
// restarted at midnight, which ends every wait it falls inside.
bool DeadlineReached(uint32_t deadline, uint32_t startTicks);
bool DeadlinePassed(uint32_t deadline, uint32_t startTicks);

// ---- Multitasker and waits ----------------------------------------------------

enum : uint8_t {
  kDesqview = 0,
  kDoubleDos = 1,
  kNoMultitasker = 2,
  kMultitaskerUnknown = 3,
};
// Detected at the first GiveUpTimeSlice and kept.
extern uint8_t MultitaskerKind;

void GiveUpTimeSlice();
uint32_t MsSinceMidnight();
// Returns once the DOS clock has moved past now + ms, or at midnight.
void WaitMs(uint32_t ms);

uint32_t SecondsSinceMidnight();
uint32_t HundredthsSinceMidnight();
// b - a, plus a day when negative.
uint32_t HundredthsDiff(uint32_t a, uint32_t b);

// ---- Keyboard ----------------------------------------------------------------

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

// ---- Screen helpers ------------------------------------------------------------

// (background x 16 + foreground) without the blink bit.
uint8_t MakeAttr(uint8_t background, uint8_t foreground);
void SetInsertCursor();
void SetNormalCursor();

// ---- Speaker -------------------------------------------------------------------

void Beep();
// Tunes 1 to 5; any other number plays nothing.
void PlayAlarm(uint16_t tune);

// ---- Texts and files -------------------------------------------------------------

// a..z become A..Z; every other character stays.
void UpperCaseInPlace(std::string& text);

// An untyped file: a DOS handle read and written in records.
struct CheckedFile {
  std::string Name;
  pc::Handle Handle = -1;
  uint16_t RecordSize = 128;
  bool IsOpen = false;
};

inline constexpr uint8_t kOpenForReading = 0;   // an existing file
inline constexpr uint8_t kCreateForWriting = 2;  // created or truncated
// Opens file.Name; returns the DOS result (0 success, 2 file not found, 3
// path not found, ...). Any other mode opens nothing and returns 12 (invalid
// access code).
// privateFile: a created file is readable by the owner only.
uint16_t OpenFileChecked(CheckedFile& file, uint8_t mode, uint16_t recordSize,
                         bool privateFile = false);
// Closes the file if it is open; returns the DOS result (6 when it was not).
uint16_t CloseFileChecked(CheckedFile& file);

// ---- Multitasker video buffer ---------------------------------------------------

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
