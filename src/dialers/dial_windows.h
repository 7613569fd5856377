// The windows of a dialing run: the statistics of the entry being dialled,
// the display where the line's replies scroll, and the notice that stops a
// run before it starts.
#pragma once

#include <initializer_list>
#include <string_view>

namespace dialers {

inline constexpr int kDisplayId = 4;

struct DialWindows {
  int statsRows;           // frame included
  int statsId;
  std::initializer_list<const char*> labels;  // interior rows 1.., column 1
  int displayRow, displayRows;
  const char* bottomText;  // the keys, on the display's bottom frame
  int bottomColour;        // ColorTable entry of bottomText
};

// Opens the statistics window, then the display window (the current one).
void OpenDialWindows(const DialWindows& w);
// Closes the display and the statistics windows.
void CloseDialWindows();

// Writes values from interior column 12 of rows 1.. of window statsId,
// keeping its attributes, and makes the display current again.
void ShowStatistics(int statsId, std::initializer_list<std::string_view> values);

// The 5-by-52 notice window, lines written into it (from the start of a
// row), and its end, after a key when waitForKey.
void OpenNotice();
void WriteLines(std::initializer_list<const char*> lines);
void CloseNotice(bool waitForKey);

inline constexpr std::initializer_list<const char*> kNotConnected = {
    " You are not connected to PcPursuit, go to the",
    " Terminal level and dial Telenet (use the F2 key"};

}  // namespace dialers
