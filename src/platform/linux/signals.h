// Signals: SIGINT, SIGTERM and SIGHUP ask the program to end in order; a
// crash gives the terminal back and writes the run-time error report with
// async-signal-safe steps only.
#pragma once

#include <csignal>
#include <string>

namespace pc::host {

// Remembers the modes of the terminal the screen is drawn on now, for a
// crash to put back.
void SaveTerminalModes(int terminalFd);
// The bytes a crash writes to the terminal (attributes off, cursor on,
// alternate screen left).
void SetRestoreSequence(const std::string& sequence);

// SIGINT, SIGTERM, SIGHUP: the first one is noted for TakeHaltSignal, a
// second one ends the process at once. SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT: the terminal is restored, the serial ports keep DTR, the
// program's crash report (pc::CrashReportFormat) is written on standard
// output and the process ends with the run-time error number of
// kCrashErrors. SIGQUIT: the terminal is restored and the signal does what
// it does by default (a core dump). A sanitizer's fatal report restores the
// terminal too. SIGPIPE is ignored (a closed connection is an error on the
// write, not the end of the program).
void InstallSignalHandlers();

struct CrashError {
  int signo;
  int code;
};
inline constexpr CrashError kCrashErrors[] = {
    {SIGFPE, 200},   // division by zero
    {SIGSEGV, 216},  // general protection fault
    {SIGBUS, 216},
    {SIGILL, 216},
    {SIGABRT, 217},  // abnormal end: a failed check, an uncaught exception
};

// The noted signal, once; 0 when none is waiting.
int TakeHaltSignal();
// The terminal hung up without a SIGHUP reaching the program (another
// process took it): noted as that SIGHUP, unless a signal is noted already.
void NoteTerminalHangUp();
// A noted signal waits to be taken.
bool HaltSignalWaiting();
// Readable once a signal asking the program to end came (-1 before the
// handlers are installed): a sleep watches it.
int HaltSignalFd();

// The crash path's restoring: terminal modes and the restore sequence.
void EmergencyRestore();

}  // namespace pc::host
