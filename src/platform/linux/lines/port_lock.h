// A serial port locked as Linux serial programs (minicom, picocom, tio) lock
// it: a UUCP lock file "LCK..NAME" in /var/lock holding the process id,
// where that folder can be written, and an exclusive flock on the open
// device. A lock file whose process has gone is stale and removed.
#pragma once

#include <string>

namespace pc::lines {

class PortLock {
 public:
  PortLock() = default;
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;
  ~PortLock() { Release(); }

  // Before the device is opened: takes the lock file of the port at path.
  // False, with why ("in use by another program (process N)"), when a live
  // process holds it.
  bool TakeFile(const std::string& path, std::string& why);
  // After it is opened as fd: takes the flock. False, with why, when another
  // program holds it.
  bool TakeDevice(int fd, std::string& why);
  // Gives the port up: the lock file is removed (the flock goes with the
  // descriptor's close).
  void Release();

 private:
  std::string file_;  // the lock file this process made; empty when none
  int slot_ = -1;     // its place among the crash's lock files
};

// A crash removes the lock files of the open ports. Async-signal-safe.
void RemovePortLockFiles();

}  // namespace pc::lines
