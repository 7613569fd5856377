// The local Telenet call: the modem dials the access number of the chosen
// speed, Telenet is woken up and told the terminal type, and the caller is
// left at Telenet's "@" command level.
#pragma once

namespace dialers {

// Asks for the 1200 or 2400 bit/s access number (Baud becomes that speed in
// memory; the port keeps its own), dials it and, once the modem connects,
// wakes Telenet until its "=" prompt and answers with TermType. Writes its
// dialogue on the text output and the modem's answers to AnsiOut.
void DialTelenet();

}  // namespace dialers
