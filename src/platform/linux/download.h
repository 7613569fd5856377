// A ZMODEM download by the system's rz (lrzsz) on a line lent to it.
//
// rz runs in its most restricted mode in a folder of its own inside the
// download folder: a name with a folder in it finds no folder there and is
// refused, and every name the download folder has, and every name of the
// program's own files, is there as an empty file, so that rz leaves out a
// file of that name (its own rule for files that exist). When rz ends, the
// files it received move into the download folder, without execute or
// set-id bits, never over a file that came meanwhile, and not when their
// name is one of those in another letter case (DOS names ignore it). Its standard input and output are relayed to the line, its
// standard error (the files, the progress, the result) is collected.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/host_line.h"

namespace pc::host {

class Download {
 public:
  // nullptr and DOS's error code when it cannot start: 2 no rz installed,
  // 3 no such folder, 5 the folder cannot be written. ownNames: the names of
  // the program's own files, never received ("*.EXT": any name ending so).
  static std::unique_ptr<Download> Start(const std::string& folder, const std::vector<std::string>& ownNames,
                                         HostLine& line, uint16_t& error);
  ~Download();
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  // Moves bytes between the line and rz and collects its words; true when
  // anything moved.
  bool Pump();
  // False once rz has ended and its files are kept (exitCode is rz's).
  bool Running(int& exitCode);
  std::string TakeText();
  // Ends rz at once and throws away what it received; the line is the
  // port's again.
  void Stop();
  // What a sleep waits on meanwhile: rz's output and words, the line.
  void CollectFds(std::vector<int>& fds) const;

 private:
  Download(HostLine& line, std::string folder, std::string work, const std::vector<std::string>& ownNames)
      : line_(line), folder_(std::move(folder)), work_(std::move(work)), ownNames_(ownNames) {}
  bool PlaceNames();
  bool Place(const std::string& name);
  const char* Refused(const std::string& name) const;
  bool Spawn(uint16_t& error);
  bool FromLine();
  bool ToLine();
  bool TakeWords();
  void Ended(int status);
  void Keep();
  void ClearWork();

  HostLine& line_;
  const std::string folder_, work_;  // the download folder, rz's own inside it
  const std::vector<std::string> ownNames_;
  std::set<std::string> placed_;     // the folder's and the program's names, as empty files in work_
  pid_t pid_ = -1;
  int relay_ = -1;                   // rz's standard input and output
  int words_ = -1;                   // its standard error
  std::string toRz_, toLine_, text_;
  bool running_ = false;  // rz was started and has not ended
  int exitCode_ = -1;
};

}  // namespace pc::host
