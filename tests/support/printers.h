// How gtest shows the records that tests compare whole, so that a failed
// EXPECT_EQ(record, expected) names the fields. Include it in every test
// that compares these records.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include "directory/dirfile.h"
#include "screen/windows.h"

namespace screen {

inline void PrintTo(const WindowRecord& w, std::ostream* os) {
  char text[320];
  std::snprintf(text, sizeof text,
                "{Id %d, at %d,%d size %dx%d last %d,%d; interior %d,%d size %dx%d last %d,%d; "
                "Attr %02X, BorderAttr %02X, BorderStyle %d, Cur %d,%d, Flags %04X, "
                "CursorShape %04X, SaveSize %d, SaveBuf %04X:%04X, Home %d,%d; target %dx%d "
                "at %04X:%04X, Bytes %d, WritePos %d, SnowCheck %d}",
                w.Id, w.Row, w.Col, w.Rows, w.Cols, w.LastRow, w.LastCol, w.InRow, w.InCol,
                w.InRows, w.InCols, w.InLastRow, w.InLastCol, w.Attr, w.BorderAttr, w.BorderStyle,
                w.CurRow, w.CurCol, w.Flags, w.CursorShape, w.SaveSize, w.SaveBuf.Segment,
                w.SaveBuf.Offset, w.HomeRow, w.HomeCol, w.Target.Rows, w.Target.Cols,
                w.Target.BufferSegment, w.Target.BufferOffset, w.Target.Bytes, w.Target.WritePos,
                int(w.Target.SnowCheck));
  *os << text;
}

}  // namespace screen

namespace directory {

// The texts quoted with their bytes escaped; of the reserved bytes only
// those that are not zero, by their index.
inline void PrintTo(const DirEntry& e, std::ostream* os) {
  using ::testing::PrintToString;
  *os << "{Number " << PrintToString(e.Number) << ", Name " << PrintToString(e.Name)
      << ", Tagged " << int(e.Tagged) << ", LineFormat " << PrintToString(e.LineFormat)
      << ", LastDate " << PrintToString(e.LastDate) << ", LastTime "
      << PrintToString(e.LastTime) << ", Trials " << e.Trials << ", Script "
      << PrintToString(e.Script) << ", Reserved {";
  const char* separator = "";
  for (size_t i = 0; i < e.Reserved.size(); ++i) {
    if (e.Reserved[i] == 0) continue;
    char byte[16];
    std::snprintf(byte, sizeof byte, "%s%zu: %02X", separator, i, e.Reserved[i]);
    *os << byte;
    separator = ", ";
  }
  *os << "}}";
}

}  // namespace directory
