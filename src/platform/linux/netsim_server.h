// pcpsim's network side (POSIX sockets): the RFC 2217 server that makes each
// client one telephone line of a shared world.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netsim/world.h"

namespace netsim {

// A line of the world served beside the socket's clients (a pseudo-terminal):
// polled in the same loop. It is not one of maxLines and has no connection
// to refuse or drop.
class Endpoint {
 public:
  virtual ~Endpoint() = default;
  virtual int Fd() const = 0;
  virtual short Events() const = 0;    // for poll()
  virtual void Ready(short revents) = 0;
  virtual void Pump() = 0;             // after every advance of the world
  // When it wants to be looked at again though its descriptor is quiet.
  virtual uint64_t NextMicros() const { return UINT64_MAX; }
};

// The clock the served world moves by.
uint64_t MonotonicMicros();

struct ServeOptions {
  std::string listen = "127.0.0.1:2217";  // HOST:PORT; port 0 picks a free one
  size_t maxLines = 8;                    // clients at a time
  double lifetimeSeconds = 0;             // 0: until a signal
  std::vector<Endpoint*> endpoints;       // served too; owned by the caller
  double quietLimitSeconds = 20;          // a client silent this long from its start is dropped; 0: never
  double idleLimitSeconds = 600;          // a line quiet both ways this long is dropped; 0: never
  // Told of each client refused or dropped, one line without its end.
  std::function<void(const std::string& line)> log;
};

// Serves world until SIGINT, SIGTERM or the end of the lifetime; returns 0,
// or 1 with error set when the address cannot be listened on. onListening
// is told the address actually bound.
//
// A client that goes away with DTR raised and carrier up leaves its line as
// it is, and the next client to connect takes that line over; a client that
// dropped DTR has hung up. A client beyond maxLines is told that the lines
// are busy and closed; one that sends nothing at all (no negotiation, no
// data) within quietLimitSeconds is closed, so that idle connections cannot
// hold the lines; one whose line has been quiet both ways for
// idleLimitSeconds is dropped and its line hung up. A client's bytes are
// taken at its line's pace (see CallerBounds); one that reads nothing of
// what is sent to it is dropped. Each drop is logged. What the world says
// goes to a client in batches of 10 to 20 ms of its line's time. Between
// events the loop sleeps until a client, a byte or the world's next event
// wakes it; an event costs the same with a thousand clients as with ten.
int Serve(World& world, const ServeOptions& options,
          const std::function<void(const std::string& address)>& onListening, std::string& error);

}  // namespace netsim
