// What the fuzz targets share: a check that ends the run, and the end of a
// program run on a simulated PC that is kept for all inputs.
#pragma once

#include <cstdlib>
#include <string_view>

#include "platform/pc.h"

namespace fuzz_support {

// Ends the run (libFuzzer keeps the input) when condition is false.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

// The handle the next open gets, found by opening the existing file probe
// (handles are handed out in rising order): the files a run leaves open are
// the ones between two marks.
inline pc::Handle NextHandle(std::string_view probe) {
  pc::Handle handle;
  Require(pc::FileOpen(probe, pc::OpenMode::Read, handle) == 0);
  pc::FileClose(handle);
  return handle;
}

// What DOS does at a program's end: closes the files the run since mark left
// open, so that they cannot use up the next inputs' handles. With
// mustBeClosed (a program that returned normally) none may be left.
inline void CloseFilesLeftOpen(pc::Handle mark, std::string_view probe, bool mustBeClosed) {
  for (pc::Handle h = mark + 1, end = NextHandle(probe); h < end; ++h)
    Require(pc::FileClose(h) != 0 || !mustBeClosed);
}

}  // namespace fuzz_support
