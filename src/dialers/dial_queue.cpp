#include "dialers/dial_queue.h"

#include "config/user_config.h"
#include "forms/fields.h"
#include "platform/pc.h"
#include "serial/keys.h"
#include "serial/tunes.h"
#include "serial/reply.h"

namespace dialers {

namespace {

constexpr Failure kQueueEmpty{false, 4, "Dial Queue is empty, cannot continue dialing...", 7};

// A queue with nothing tagged is told and ends the walk.
bool QueueRanEmpty(const directory::DirList& list) {
  if (!directory::QueueIsEmpty(list)) return false;
  Report(kQueueEmpty);
  return true;
}

// A key pressed between calls is read; Esc ends the walk.
bool EscapeBetweenCalls() {
  return pc::KeyPressed() && serial::GetKey() == serial::kKeyEsc;
}

directory::DirNode* FirstTaggedFrom(directory::DirNode* node) {
  while (node->Entry.Tagged == 0) node = node->Next;
  return node;
}

}  // namespace

void Alarm(uint16_t tune) {
  if (config::Cfg.SoundOn && tune != 0) serial::PlayAlarm(tune);
}

void Report(const Failure& failure) {
  if (failure.echo) serial::EchoUntilQuiet();
  Alarm(failure.alarm);
  if (failure.message) forms::ShowTimedMessage(failure.message, failure.seconds);
}

void ResetTrials(directory::DirList& list) {
  directory::DirNode* node = list.Head;
  if (!node) return;
  do {
    node->Entry.Trials = 0;
    node = node->Next;
  } while (node != list.Head);
}

// A caller that did not check the queue first gets the empty-queue message
// instead of a walk that could never find an entry.
directory::DirNode* DialQueue(directory::DirList& list,
                              const std::function<Step(directory::DirEntry&)>& dialOne) {
  if (QueueRanEmpty(list)) return nullptr;
  directory::DirNode* node = list.Head;
  for (;;) {
    node = FirstTaggedFrom(node);
    ++node->Entry.Trials;
    const Step step = dialOne(node->Entry);
    if (step == Step::Untag) node->Entry.Tagged = 0;
    if (step == Step::Again) node = node->Prev;  // the move below comes back to it
    const bool stopped = EscapeBetweenCalls() || step == Step::Stop;
    if (step == Step::Connected) return node;
    if (!stopped) node = node->Next;
    if (QueueRanEmpty(list) || stopped) return nullptr;
  }
}

}  // namespace dialers
