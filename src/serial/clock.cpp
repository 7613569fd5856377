/*
 * Wraps BIOS and DOS interrupts and the pc layer for timing, keys, cursor, sound, files and the
 * multitasker. InitTicks sets CurrentTicks and TicksElapsed refreshes it; the deadline tests only
 * compare the stored value, so a waiting loop must call TicksElapsed itself. WaitMs instead polls
 * the DOS clock and calls GiveUpTimeSlice on each round, which detects the multitasker on first
 * use. DetectVideoBuffer works separately from that and leaves its findings in VideoEnvironment
 * and ShadowBuffer.
 */
#include "serial/clock.h"

#include <cmath>
#include <span>

namespace serial {

uint32_t CurrentTicks = 0;
uint8_t MultitaskerKind = kMultitaskerUnknown;
uint8_t VideoEnvironment = 0;
FarAddress ShadowBuffer{0xB800, 0};

namespace {

constexpr uint16_t kBda = 0x0040;
constexpr uint32_t kHundredthsPerDay = 8640000;

// BIOS time of day (INT 1Ah 00h); midnight: the day changed since the last
// reading.
uint32_t ReadBiosTicks(bool& midnight) {
  // The BIOS clears its midnight flag on this call, so a day change is reported once, and a caller
  // that drops the flag loses it.
  pc::Regs r;
  r.ax = 0x0000;
  pc::Intr(0x1A, r);
  midnight = r.al() != 0;
  return (uint32_t(r.cx) << 16) | r.dx;
}

struct DosTime {
  uint32_t hours, minutes, seconds, hundredths;
};

DosTime ReadDosTime() {
  pc::Regs r;
  r.ax = 0x2C00;
  pc::Intr(0x21, r);
  return {r.ch(), r.cl(), r.dh(), r.dl()};
}

// DESQview version call (INT 15h 1022h): BX as it came back, 0 when absent.
uint16_t DesqviewVersionBx() {
  // BX is cleared first so that a call nobody answers reads as version 0.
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

bool BiosModeIs7() { return pc::PeekB(kBda, 0x49) == 7; }

}  // namespace

// ---- Tick clock and deadlines ------------------------------------------------

void InitTicks() {
  bool midnight;
  CurrentTicks = ReadBiosTicks(midnight);
}

uint32_t TicksElapsed() {
  bool midnight;
  const uint32_t count = ReadBiosTicks(midnight);
  // May wrap below zero at midnight; the unsigned sum still comes out right. From 1573000 to 60
  // with the flag set, adding 1573040 gives 100 ticks.
  uint32_t delta = count - CurrentTicks;
  if (midnight) delta += kTicksPerDay;
  CurrentTicks = count;
  return delta;
}

// Three seconds are 54.6 ticks and become 55.
uint32_t TicksFor(double seconds) { return uint32_t(std::lround(seconds * 18.2)); }

// A wait of 55 ticks begun at 1573000 has the deadline 1573055, which the count does not reach
// before restarting; the second test ends it.
bool DeadlineReached(uint32_t deadline, uint32_t startTicks) {
  return CurrentTicks >= deadline || CurrentTicks < startTicks;
}

// Needs one tick more than DeadlineReached: with deadline 155 it is still false at 155 and true at
// 156.
bool DeadlinePassed(uint32_t deadline, uint32_t startTicks) {
  return CurrentTicks > deadline || CurrentTicks < startTicks;
}

// ---- Multitasker and waits ----------------------------------------------------

namespace {

uint8_t DetectMultitasker() {
  if (DesqviewVersionBx() != 0) return kDesqview;
  const uint8_t al = DoubleDosAnswer();
  return (al == 1 || al == 2) ? kDoubleDos : kNoMultitasker;
}

}  // namespace

void GiveUpTimeSlice() {
  // Detection issues several interrupts, so its answer is kept for later calls.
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

uint32_t MsSinceMidnight() {
  const DosTime t = ReadDosTime();
  return t.hours * 3600000 + t.minutes * 60000 + t.seconds * 1000 + t.hundredths * 10;
}

void WaitMs(uint32_t ms) {
  const uint32_t start = MsSinceMidnight();
  const uint32_t end = start + ms;
  uint32_t now;
  // Gives up a slice at least once, even for 0 ms. From 1000 with 50 ms, a reading of 1050 still
  // waits and 1060 ends it; a reading below start means midnight has passed.
  do {
    GiveUpTimeSlice();
    now = MsSinceMidnight();
  } while (now <= end && now >= start);
}

uint32_t SecondsSinceMidnight() {
  const DosTime t = ReadDosTime();
  return t.hours * 3600 + t.minutes * 60 + t.seconds;
}

uint32_t HundredthsSinceMidnight() {
  const DosTime t = ReadDosTime();
  return t.hours * 360000 + t.minutes * 6000 + t.seconds * 100 + t.hundredths;
}

// From 8639900 to 100 gives 200, two seconds across midnight. Spans of a day or more cannot be
// told from shorter ones.
uint32_t HundredthsDiff(uint32_t a, uint32_t b) {
  return b >= a ? b - a : b + kHundredthsPerDay - a;
}

// ---- Keyboard ----------------------------------------------------------------

uint16_t GetKey() {
  // An extended key arrives as 0 and then its scan code, and both must be read here or the scan
  // code would pass for the next character. F1 gives 0 and 3Bh, hence 13Bh.
  const uint8_t code = pc::ReadKey();
  if (code != 0) return code;
  return uint16_t(256 + pc::ReadKey());
}

// ---- Screen helpers ------------------------------------------------------------

uint8_t MakeAttr(uint8_t background, uint8_t foreground) {
  // The mask also cuts backgrounds 8 to 15 down to 0 to 7: background 12 with foreground 14 is CEh
  // and becomes 4Eh.
  return uint8_t((background * 16 + foreground) & 0x7F);
}

namespace {

void SetCursorLines(uint8_t start, uint8_t end) {
  pc::Regs r;
  r.set_ah(0x01);
  r.set_ch(start);
  r.set_cl(end);
  pc::Intr(0x10, r);
}

}  // namespace

void SetInsertCursor() {
  // Mode 7 is monochrome text, whose taller character cell needs higher scan line numbers.
  if (BiosModeIs7()) SetCursorLines(7, 12);
  else SetCursorLines(2, 7);
}

void SetNormalCursor() {
  if (BiosModeIs7()) SetCursorLines(11, 12);
  else SetCursorLines(6, 7);
}

// ---- Speaker -------------------------------------------------------------------

namespace {

// One step of a tune: a frequency (0 is silence) held for ms.
struct Note {
  uint16_t hz;
  uint16_t ms;
};

struct Tune {
  std::span<const Note> notes;
  int repeats;
};

constexpr Note kTwoTone[] = {{900, 10}, {1200, 10}};
constexpr Note kFanfare[] = {{349, 200}, {466, 200}, {587, 200},
                             {698, 400}, {587, 150}, {698, 600}};
constexpr Note kSiren[] = {{300, 700}, {250, 700}};
constexpr Note kPips[] = {{900, 70}, {0, 150}, {900, 70}, {0, 150}};

// Tunes 2 to 5; tune 1 is the sweep below.
constexpr Tune kTunes[] = {
    {kTwoTone, 80},
    {kFanfare, 1},
    {kSiren, 3},
    {kPips, 3},
};

// Leaves the tone sounding on return so that notes join without a gap; PlayTune silences the last
// one.
void PlayNote(const Note& note) {
  if (note.hz == 0) pc::NoSound();
  else pc::Sound(note.hz);
  pc::Delay(note.ms);
}

void PlayTune(const Tune& tune) {
  for (int i = 0; i < tune.repeats; ++i)
    for (const Note& note : tune.notes) PlayNote(note);
  pc::NoSound();
}

// Eight rising sweeps from 700 to 900 Hz, 1 ms a step.
void PlaySweeps() {
  // Each sweep has 201 steps, so the eight last about 1.6 seconds, and the call blocks until then.
  for (int sweep = 0; sweep < 8; ++sweep) {
    for (uint16_t hz = 700; hz <= 900; ++hz) {
      pc::Delay(1);
      pc::Sound(hz);
    }
  }
  pc::NoSound();
}

}  // namespace

void Beep() {
  pc::Sound(220);
  pc::Delay(200);
  pc::NoSound();
}

void PlayAlarm(uint16_t tune) {
  if (tune == 1) PlaySweeps();
  else if (tune >= 2 && tune <= 5) PlayTune(kTunes[tune - 2]);
}

// ---- Texts and files -------------------------------------------------------------

void UpperCaseInPlace(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

uint16_t OpenFileChecked(CheckedFile& file, uint8_t mode, uint16_t recordSize,
                         bool privateFile) {
  // Tested before the close below, so a refused mode leaves an already open file open.
  if (mode != kOpenForReading && mode != kCreateForWriting) return 12;
  CloseFileChecked(file);  // reopening an open file closes it first
  file.RecordSize = recordSize;
  const uint16_t result = mode == kOpenForReading
                              ? pc::FileOpen(file.Name, pc::OpenMode::Read, file.Handle)
                              : pc::FileCreate(file.Name, file.Handle, privateFile);
  file.IsOpen = result == 0;
  if (!file.IsOpen) file.Handle = -1;
  return result;
}

uint16_t CloseFileChecked(CheckedFile& file) {
  if (!file.IsOpen) return 6;
  const uint16_t result = pc::FileClose(file.Handle);
  // Marked closed whatever DOS answered, so a second call returns 6 and does not touch the old
  // handle again.
  file.IsOpen = false;
  file.Handle = -1;
  return result;
}

// ---- Multitasker video buffer ---------------------------------------------------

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
  // Stored even when unchanged, as the address is then the same one.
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
  // Sets the date with an impossible year: plain DOS refuses with FFh, while DESQview recognises
  // the letters and answers otherwise.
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
  // When a network answers, the DoubleDOS call is skipped altogether.
  if (!NetworkPresent() && DoubleDosAnswer() != 0) {
    VideoEnvironment = 1;
    return true;
  }
  // The buffer is queried only after the DOS check succeeds; an unchanged address falls through to
  // the version call.
  if (DesqviewDosCheck() && QueryShadowBuffer()) {
    VideoEnvironment = DesqviewVersionBx() == 1 ? 8 : 2;
    return true;
  }
  const uint16_t version = DesqviewVersionBx();
  if (version == 0) return false;
  VideoEnvironment = version == 1 ? 8 : 3;
  if (QueryShadowBuffer()) return true;
  // The version call answered but the address did not change, so the result goes back to nothing
  // found.
  VideoEnvironment = 0;
  return false;
}

}  // namespace serial
