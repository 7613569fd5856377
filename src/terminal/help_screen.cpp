/*
 * Draws the terminal's key summary in a window of its own, one line for each function key from a
 * table of texts, and waits for a key. Closing the window brings back what it covered, so nothing
 * is saved here.
 */
#include "terminal/help_screen.h"

#include <string>

#include "config/color_config.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "serial/keys.h"
#include "shell/flags.h"

namespace terminal {

namespace {

constexpr int kHelpId = 6;
constexpr int kBlink = 0x80;

// What F1 to F10 do, in key order.
constexpr const char* kKeyTexts[10] = {
    "Displays this screen",
    "Dial your local Telenet number (1200 or 2400 baud)",
    "Disconnect from the currently connected city",
    "Drop the DTR, resulting in hanging up the phone",
    "Shell to DOS (if enough memory)",
    "Send a BREAK signal over the modem",
    "Set modem settings to 8 data,   No parity, 2 stop (8N2)",
    "Set modem settings to 8 data,   No parity, 1 stop (8N1)",
    "Set modem settings to 7 data, Even parity, 1 stop (7E1)",
    "Exit the Terminal, returning back to main menu",
};

// A ColorTable entry as a foreground on black.
int OnBlack(int entry) { return shell::ColorTable[entry]; }

// Takes the key number from 1 to 10, which sets both the row and the text: F1 goes on row 2 with
// entry 0, F10 on row 20 with entry 9.
void WriteKeyLine(int key) {
  const int row = 2 * key;
  screen::WriteAt(row, 4, OnBlack(3), "[   ]");
  // Written over the three blanks between the brackets, columns 5 to 7: "F10" fills them, the
  // shorter names leave the last one blank.
  screen::WriteAt(row, 5, OnBlack(14), "F" + std::to_string(key));
  screen::WriteAt(row, 10, OnBlack(12), "->");
  screen::WriteAt(row, 13, OnBlack(14), kKeyTexts[key - 1]);
}

}  // namespace

void ShowHelpScreen() {
  screen::OpenWindow(1, 1, 25, 80, config::ColorAttr(config::Colors.Interior),
                     config::ColorAttr(config::Colors.Border), 7, kHelpId);
  screen::WriteFrameText(screen::kEdgeTop, screen::kAlignCentre, shell::ColorTable[11],
                         "\x10Terminal Help Screen\x11");
  for (int key = 1; key <= 10; ++key) WriteKeyLine(key);
  screen::WriteAt(23, 17, OnBlack(3), "--->");
  screen::WriteAt(23, 56, OnBlack(3), "<---");
  // Bit 7 of a text attribute is blink, so colour 4 becomes 84h. The 33 characters take columns 22
  // to 54, one blank column away from the arrow on either side.
  screen::WriteAt(23, 22, OnBlack(4) | kBlink, "Hit any key to return to terminal");
  serial::GetKey();
  screen::CloseWindow();
}

}  // namespace terminal
