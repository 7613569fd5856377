// The TCP connection of a bridged BBS's host, for the world of "sim:" and
// for pcpsim's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "netsim/world.h"

namespace netsim {

// A bridged BBS's host: a TCP connection, made on a thread of its own so
// that the world goes on meanwhile (the stream is Connecting until then).
// Its socket is its wake descriptor, so that a world that sleeps on
// World::WakeFds spends no timer on a silent host.
std::unique_ptr<Stream> ConnectTcp(const std::string& host, uint16_t port);

}  // namespace netsim
