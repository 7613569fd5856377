// The running program's own stack, for the run-time error report: code
// addresses as offsets from the executable's load address, so that
// "addr2line -e PROGRAM 0xADDRESS" names the routine and the line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::host {

// Notes where the executable's code is loaded. Called once at start-up,
// before any walk (it also readies the unwinder for a signal handler).
void NoteProgramImage();

// The frame of the routine that calls the main program: a walk ends with
// the main program's frame, the last one below it.
void SetProgramStackBase(const void* frame);

// Walks the stack into out (at most max addresses, innermost first), from
// the frame whose return address is from, or, when from is nullptr, from the
// frame a signal interrupted. A caller's line is the address of its call (the
// return address less one); routines outside the executable are left out.
// Returns the count. Async-signal-safe once NoteProgramImage has run.
size_t WalkStack(const void* from, uint32_t* out, size_t max);

}  // namespace pc::host
