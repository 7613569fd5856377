// pcpsim --import: a user's list of telnet boards written out, in one
// folder, as a world scenario (the built-in world and one more city whose
// outdial reaches the boards), the city's entry in the city list and its BBS
// directories.
#pragma once

#include <ostream>
#include <string>

namespace boards {

struct ImportOptions {
  std::string list;  // the file of boards
  std::string code = "TELNT";
  std::string name = "Telnet Today";
  std::string folder = ".";
  bool force = false;  // replace the city's files that are there already
};

// The exit status: 0 when the files are written (a message on err for each
// line that was left out or changed), 1 when nothing was written (the reason
// on err). What was written, and how to dial it, goes to out.
int Import(const ImportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace boards
