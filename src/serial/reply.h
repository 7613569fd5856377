// Waiting for replies from the line (modem, network, outdial modems), the
// echo of what arrives meanwhile, and the small line-setting operations.
#pragma once

#include <cstdint>
#include <string>

namespace serial {

// Clears bit 7 of every received character while set.
extern bool SevenBitMask;

inline constexpr int kMaxTargets = 10;

// Waits for one of targets[0..count-1] (case-insensitive). Result: 1..count
// for the first that arrived (the lowest index when several complete on the
// same character), 0 on Esc, -1 on time-out, -2 on the space bar when
// allowSkip. Echoes what arrives to AnsiOut (toAnsi) or the text output.
int16_t WaitFor(const std::string* targets, int count, double seconds, bool allowSkip, bool toAnsi);
// One target, only while carrier is present: 1 arrived, 0 Esc, -1 time-out
// or no carrier at the start.
int16_t WaitForText(const std::string& target, double seconds, bool toAnsi);
// Shows what arrives on the text output until the line is quiet for 20 ticks.
void EchoUntilQuiet();
// '1' 7E1, '2' 8N2, 'N'/'n' 8N1, with a confirmation message.
void SetProtocol(char key);
// Takes Baud and DataStopParity from the registers OpenPort found.
void AdoptPortSettings();
// Drops DTR and reopens the port with the configured settings.
void HangUp();

// OpenPort and SetLineParams with the configured port, speed and format.
bool OpenConfiguredPort();
void SetConfiguredLine();

}  // namespace serial
