/*
 * Drives the open port from modem dialing to Telenet's prompt as a straight run of sends, pauses
 * and waits, and gives up at the first missing reply.
 */
#include "reach_telenet.h"

#include <string>

#include "serial/driver.h"
#include "serial/reply.h"
#include "serial/ticks.h"

namespace dialers::testing {

bool ReachTelenetPrompt() {
  serial::SendString("ATDT555-1212\r");
  const std::string modem[] = {"RING", "BUSY", "LINE", "CONNECT"};
  int16_t r;
  // Result 1 is "RING", which starts the 30-second wait afresh.
  while ((r = serial::WaitFor(modem, 4, 30, false, false)) == 1) {
  }
  if (r != 4) return false;
  serial::WaitMs(1000);
  serial::SendString("\r");
  serial::WaitMs(3000);
  serial::SendString("D\r");
  if (serial::WaitForText("=", 5, false) != 1) return false;
  serial::SendString("D1\r");
  if (serial::WaitForText("@", 3, false) != 1) return false;
  serial::PurgeInput();
  return true;
}

}  // namespace dialers::testing
