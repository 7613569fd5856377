// What the City and BBS Dialers share: the walk through the dial queue, the
// alarms and the report of a failed call.
#pragma once

#include <cstdint>
#include <functional>

#include "directory/dirlist.h"

namespace dialers {

// What one call leaves the queue walk to do.
enum class Step : uint8_t {
  Next,       // the entry stays queued; on to the next one
  Untag,      // the entry leaves the queue; on to the next one
  Again,      // the same entry is dialled once more
  Stop,       // dialing ends without a connection
  Connected,  // the entry answered
};

// Plays tune when the configuration has sound on; tune 0 plays nothing.
void Alarm(uint16_t tune);

// How a failed call is told: what has still arrived shown first (echo), the
// alarm, then a timed message. A record without a message tells nothing.
struct Failure {
  bool echo;
  uint16_t alarm;
  const char* message;  // null: none
  double seconds;
};
void Report(const Failure& failure);

// Every entry's Trials back to 0.
void ResetTrials(directory::DirList& list);

// Dials the queue from the list's head: each time the next queued entry
// (the ring wraps) gets one more trial and is dialled by dialOne, until one
// connects (returned), Esc is pressed between calls, dialOne stops, or the
// queue runs empty (told with alarm 4). Null when nothing connected.
directory::DirNode* DialQueue(directory::DirList& list,
                              const std::function<Step(directory::DirEntry&)>& dialOne);

}  // namespace dialers
