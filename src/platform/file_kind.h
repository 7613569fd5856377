// What a file that is not a regular one is, for the user's message: the
// DOS files and the scenario files refuse such files alike.
#pragma once

#include <sys/stat.h>

namespace pc {

inline const char* FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

}  // namespace pc
