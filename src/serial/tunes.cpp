#include "serial/tunes.h"

#include <span>

#include "platform/pc.h"

namespace serial {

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

}  // namespace serial
