// One line of the simulated world on a pseudo-terminal, so that any terminal
// program (picocom, minicom, tio) or ZOLT206's tty line device can dial it.
// A pty has no modem lines: the caller's DTR stays up and carrier is never
// signalled; the line is hung up with the modem's ATH.
#pragma once

#include <memory>
#include <string>

#include "netsim/world.h"
#include "platform/linux/netsim_server.h"

namespace netsim {

// Opens a pty whose terminal side is reached through a symbolic link at
// linkPath (an existing link there is replaced; any other file is refused).
// nullptr and error when that fails. The link goes with the endpoint.
std::unique_ptr<Endpoint> ServePty(World& world, const std::string& linkPath, std::string& error);

}  // namespace netsim
