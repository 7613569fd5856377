// The run-time error report of ZOLT206: in place of the run time's one line,
// the error number and the active routines, so that a user's report can be
// matched against the program's link map.
#pragma once

#include <cstddef>

#include "platform/pc.h"

namespace diag {

// Installs the report as an exit procedure (chained after the ones installed
// before it), and as what a crash writes.
void InstallErrorReport();

// "Runtime error N. Stack dump:" and one line "SSSS:OOOO" for each active
// routine, from the failing one up to the main program, each with CR LF.
// Writes into text (at most size bytes) and returns the length; allocates
// nothing, so a signal handler may call it.
size_t FormatErrorReport(char* text, size_t size, const pc::ExitState& state);

}  // namespace diag
