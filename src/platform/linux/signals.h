// Signals: SIGINT, SIGTERM and SIGHUP ask the program to end in order; a
// crash gives the terminal back with async-signal-safe steps only.
#pragma once

#include <string>

namespace pc::host {

// Remembers the terminal modes of stdin and of the terminal's output now,
// for a crash to put back.
void SaveTerminalModes(int inFd, int outFd);
// The bytes a crash writes to the terminal's output (attributes off, cursor
// on, alternate screen left).
void SetRestoreSequence(const std::string& sequence);

// SIGINT, SIGTERM, SIGHUP: the first one is noted for TakeHaltSignal, a
// second one ends the process at once. SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGQUIT: the terminal is restored, then the signal goes on to
// the handler there was before. SIGPIPE is ignored (a closed connection is
// an error on the write, not the end of the program).
void InstallSignalHandlers();

// The noted signal, once; 0 when none is waiting.
int TakeHaltSignal();

// The crash path's restoring: terminal modes and the restore sequence.
void EmergencyRestore();

}  // namespace pc::host
