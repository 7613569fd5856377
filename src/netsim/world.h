// The simulated world behind a serial port, as a pure library: bytes, line
// settings, DTR, BREAK and the time come in; bytes and carrier go out. It
// does no I/O and has no clock of its own.
//
// A World holds the parties that all callers share (the BBSs that serve one
// caller at a time, the per-call outcome lists). Each Line is one telephone
// line: the caller's own modem and whatever that modem reaches.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "netsim/scenario.h"
#include "platform/line.h"

namespace netsim {

class Line;
class Modem;
class World;

// A byte stream to a host outside the world (a TCP connection to a telnet
// BBS). The platform supplies it; the world only polls it.
class Stream {
 public:
  enum class State : uint8_t { Connecting, Open, Closed };
  virtual ~Stream() = default;
  virtual State state() = 0;
  virtual size_t Read(uint8_t* buffer, size_t max) = 0;
  virtual void Write(const uint8_t* data, size_t count) = 0;
  // A descriptor that polls readable when Read has something or the stream
  // has closed, so that the platform can sleep on it; -1 while the stream
  // must be looked at on a timer (it has bytes still to send, say).
  virtual int WakeFd() { return -1; }
};
using Connector = std::function<std::unique_ptr<Stream>(const std::string& host, uint16_t port)>;

// Something on a line beyond the caller's port: a modem, Telenet, a host.
class Party {
 public:
  enum class Readiness : uint8_t { Ready, NotYet, Never };

  explicit Party(Line& line) : line_(line) {}
  virtual ~Party();
  Party(const Party&) = delete;
  Party& operator=(const Party&) = delete;

  // A byte from the caller's side.
  virtual void Input(uint8_t byte) = 0;
  // The caller's side sends a BREAK.
  virtual void Break() {}
  // The call is answered: the party starts to talk.
  virtual void Start() {}
  // Whether the party can take the call now (a bridge waits for its host).
  virtual Readiness Ready() { return Readiness::Ready; }
  // Called at every advance of the line while the party polls.
  virtual void Poll() {}
  // What wakes a polling party (see Stream::WakeFd); -1: a timer does.
  virtual int WakeFd() { return -1; }
  // Whether what the parties this one holds send is kept from the caller
  // (a modem in its command mode with the call held).
  virtual bool HoldsFarSide() const { return false; }

  // The party that holds this one; onHangUp runs (after the current event)
  // when this party ends the call.
  void SetHolder(Party* holder, std::function<void()> onHangUp);

 protected:
  Line& line() const { return line_; }
  World& world() const;
  const Timing& timing() const;
  // Bytes toward the caller, unless a party that holds this one keeps them
  // back; network as for Line::Emit.
  void Emit(std::string_view bytes, bool network = false) const;
  void After(uint64_t ms, std::function<void()> fn);
  void CancelTimers();
  void HangUpCall();

 private:
  Line& line_;
  Party* holder_ = nullptr;
  std::function<void()> onHangUp_;
};

class Line {
 public:
  ~Line();
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  // ---- The caller's serial port.
  void Configure(const pc::LineSettings& settings);
  // Bytes the caller sends, at the world's current time.
  void Receive(const uint8_t* data, size_t count);
  void SetDtr(bool on);
  void SetBreak(bool on);
  bool Carrier() const { return carrier_; }
  bool Dtr() const { return dtr_; }
  bool Breaking() const { return break_; }
  const pc::LineSettings& settings() const { return settings_; }
  // Bytes that have reached the caller.
  size_t Read(uint8_t* buffer, size_t max);
  size_t Readable() const { return arrived_.size(); }
  // How long one character takes on the line at its speed and format.
  uint64_t CharMicros() const;
  // Bytes sent toward the caller that the line's pace has not carried yet.
  size_t Unsent() const { return wire_.size(); }
  // The time of this line's next event of its own; UINT64_MAX when none.
  // Bytes on their way count at the end of their batch (World::SetArrivalBatch).
  uint64_t NextEventMicros() const;
  // The descriptors its polling parties wake on, added to fds.
  void WakeFds(std::vector<int>& fds) const;
  // The first of them (a line has at most one call that polls), or -1.
  int WakeFd() const;

  // ---- For the parties on the line.
  World& world() const { return world_; }
  uint64_t Now() const { return now_; }
  // Bytes toward the caller. network: a text of the 7E1 network, which
  // reaches an 8-bit line with its parity bit now and then.
  void Emit(std::string_view bytes, bool network = false);
  void At(uint64_t micros, const Party* owner, std::function<void()> fn);
  void Cancel(const Party* owner);
  void SetCarrier(bool on) { carrier_ = on; }
  void AddPoller(Party* party);
  void RemovePoller(Party* party);

 private:
  friend class World;
  struct Event {
    const Party* owner;
    std::function<void()> fn;
  };
  static constexpr size_t kMaxArrived = 64 * 1024;

  Line(World& world, uint64_t number);
  void AdvanceTo(uint64_t now);
  // Runs the events and lets the bytes arrive that are due by now.
  void RunUntil(uint64_t now);
  void Arrive(uint8_t byte);
  bool ParityThisTime();
  // When the bytes on their way are next let arrive.
  uint64_t ArrivalsDue() const;
  // Its next event or arrival, its parties' polls left out: its place in
  // the world's index.
  uint64_t DueMicros() const;
  // Tells the world when this line is next due.
  void Reindex();

  World& world_;
  uint64_t now_ = 0;
  uint64_t random_;
  std::map<std::pair<uint64_t, uint64_t>, Event> events_;  // (time, sequence)
  uint64_t sequence_ = 0;
  pc::LineSettings settings_;
  bool dtr_ = true, break_ = false, carrier_ = false;
  std::deque<uint8_t> wire_;  // sent toward the caller, not arrived yet
  uint64_t nextArrival_ = 0;
  std::deque<uint8_t> arrived_;
  std::vector<Party*> pollers_;
  std::unique_ptr<Modem> modem_;  // the caller's own modem
  uint64_t dueAt_ = UINT64_MAX;   // its place in the world's index
  bool moved_ = false;            // in the world's list of moved lines
  bool closing_ = false;          // being destroyed: the world has let it go
};

class World {
 public:
  explicit World(Scenario scenario);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  const Scenario& scenario() const { return scenario_; }
  // A new telephone line; it hangs up when destroyed.
  std::unique_ptr<Line> NewLine();
  // Moves the world on to nowMicros (the platform's monotonic time): the
  // lines with something due by then run it, and those whose parties poll
  // are polled; the others catch up when next used. Its cost follows what
  // is due, not how many lines there are.
  void Advance(uint64_t nowMicros);
  uint64_t Now() const { return now_; }
  // The earliest next event of any line; UINT64_MAX when none.
  uint64_t NextEventMicros() const;
  // The descriptors that wake the lines' polling parties: the platform
  // sleeps on them and advances the world when one is ready.
  std::vector<int> WakeFds() const;
  // The lines that have moved on (run events, let bytes arrive, polled)
  // since the last call, each once, into lines (its old content dropped):
  // the ones that may have something new for their callers.
  void TakeMovedLines(std::vector<Line*>& lines);
  // Bytes toward a caller arrive in batches of half to all of this much of
  // the line's time (each still at its own time in the world): a platform
  // that sleeps until NextEventMicros then wakes once a batch, not once a
  // character. 0, the default: each byte is an event of its own.
  void SetArrivalBatch(uint64_t micros);

  // How bridged BBSs reach their hosts; without one they fail.
  void SetConnector(Connector connector) { connector_ = std::move(connector); }
  const Connector& connector() const { return connector_; }

  // How many calls were made before to a number or address (its index into
  // a list of per-call outcomes, which is shared by all lines).
  size_t NextAttempt(const void* key) { return attempts_[key]++; }
  // A BBS serves one caller at a time.
  bool Occupied(const void* key) const { return occupied_.count(key) != 0; }
  void Occupy(const void* key) { occupied_.insert(key); }
  void Vacate(const void* key) { occupied_.erase(key); }

 private:
  friend class Line;
  void Reindex(Line& line);
  void Moved(Line& line);
  void Forget(Line& line);

  Scenario scenario_;
  uint64_t now_ = 0;
  uint64_t linesMade_ = 0;
  uint64_t arrivalBatch_ = 0;
  std::set<std::pair<uint64_t, Line*>> due_;  // the lines by their next event
  std::vector<Line*> polling_;                // lines with polling parties
  std::vector<Line*> moved_;
  std::vector<Line*> advancing_;              // Advance's list, kept for its room
  std::map<const void*, size_t> attempts_;
  std::set<const void*> occupied_;
  Connector connector_;
};

// The entry of a per-call list for the attempt-th call; the last repeats.
template <typename T>
const T& PickFor(const std::vector<T>& list, size_t attempt) {
  return list[attempt < list.size() ? attempt : list.size() - 1];
}

}  // namespace netsim
