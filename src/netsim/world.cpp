#include "netsim/world.h"

#include <algorithm>

#include "netsim/exchange.h"
#include "netsim/modem.h"

namespace netsim {

namespace {

constexpr uint64_t kPollMicros = 10'000;  // how often a bridged call looks at its host

// Each round clears the lowest set bit, so ones counts them: 0x43 has three and yields 0x80, 0x41
// has two and yields 0.
uint8_t EvenParityBit(uint8_t byte) {
  int ones = 0;
  for (uint8_t b = byte & 0x7F; b; b &= uint8_t(b - 1)) ++ones;
  return (ones & 1) ? 0x80 : 0;
}

uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

// ---- Party -------------------------------------------------------------------

Party::~Party() { line_.Cancel(this); }

World& Party::world() const { return line_.world(); }
const Timing& Party::timing() const { return line_.world().scenario().timing; }
void Party::Emit(std::string_view bytes, bool network) const {
  for (const Party* h = holder_; h; h = h->holder_)
    if (h->HoldsFarSide()) return;
  line_.Emit(bytes, network);
}

void Party::After(uint64_t ms, std::function<void()> fn) {
  line_.At(line_.Now() + ms * 1000, this, std::move(fn));
}

void Party::CancelTimers() { line_.Cancel(this); }

void Party::SetHolder(Party* holder, std::function<void()> onHangUp) {
  holder_ = holder;
  onHangUp_ = std::move(onHangUp);
}

// The holder may destroy this party, so it hears of the hang-up only after
// the event that caused it.
void Party::HangUpCall() {
  // The event belongs to the holder, so it survives this party's destruction but goes when the
  // holder is cancelled.
  if (holder_ && onHangUp_) line_.At(line_.Now(), holder_, onHangUp_);
}

// ---- Line --------------------------------------------------------------------

Line::Line(World& world, uint64_t number)
    : world_(world), now_(world.Now()), random_(world.scenario().seed * 1000003 + number) {
  modem_ = std::make_unique<Modem>(*this, LocalModemSetup(*this));
  Reindex();
}

Line::~Line() {
  closing_ = true;
  world_.Forget(*this);
  modem_.reset();  // hangs up every call on the line
}

void Line::Configure(const pc::LineSettings& settings) {
  settings_ = settings;
  Reindex();  // the bytes on their way take another time
}

// What the caller does comes at the world's time: a line with nothing due
// has not been moved there yet.
void Line::Receive(const uint8_t* data, size_t count) {
  RunUntil(world_.now_);
  const uint8_t mask = uint8_t(0xFF >> (8 - std::clamp<int>(settings_.dataBits, 5, 8)));
  for (size_t i = 0; i < count; ++i)
    if (dtr_) modem_->Input(data[i] & mask);
  AdvanceTo(now_);  // what the bytes set off at once
}

void Line::SetDtr(bool on) {
  RunUntil(world_.now_);
  const bool dropped = dtr_ && !on;
  dtr_ = on;
  if (dropped) modem_->DtrDropped();
  AdvanceTo(now_);
}

void Line::SetBreak(bool on) {
  RunUntil(world_.now_);
  const bool started = on && !break_;
  break_ = on;
  if (started && dtr_) modem_->Break();
  AdvanceTo(now_);
}

size_t Line::Read(uint8_t* buffer, size_t max) {
  size_t n = 0;
  while (n < max && !arrived_.empty()) {
    buffer[n++] = arrived_.front();
    arrived_.pop_front();
  }
  return n;
}

uint64_t Line::DueMicros() const {
  const uint64_t next = events_.empty() ? UINT64_MAX : events_.begin()->first.first;
  return wire_.empty() ? next : std::min(next, ArrivalsDue());
}

// A party that polls without a descriptor is polled on a timer.
uint64_t Line::NextEventMicros() const {
  const uint64_t next = DueMicros();
  for (Party* p : pollers_)
    if (p->WakeFd() < 0) return std::min(next, now_ + kPollMicros);
  return next;
}

void Line::WakeFds(std::vector<int>& fds) const {
  for (Party* p : pollers_)
    if (const int fd = p->WakeFd(); fd >= 0) fds.push_back(fd);
}

// The bytes on the way are cut into as few batches as the batch length
// allows, all of a length (from half the batch length to the whole); this
// is the end of the first.
uint64_t Line::ArrivalsDue() const {
  const uint64_t span = (wire_.size() - 1) * CharMicros();
  const uint64_t batch = world_.arrivalBatch_;
  if (batch == 0 || span == 0) return nextArrival_;
  return nextArrival_ + span / ((span + batch - 1) / batch);
}

void Line::Reindex() {
  if (!closing_) world_.Reindex(*this);
}

int Line::WakeFd() const {
  for (Party* p : pollers_)
    if (const int fd = p->WakeFd(); fd >= 0) return fd;
  return -1;
}

void Line::Emit(std::string_view bytes, bool network) {
  if (bytes.empty()) return;
  const bool parity = network && settings_.dataBits == 8 && settings_.parity == 'N' && ParityThisTime();
  const uint8_t mask = uint8_t(0xFF >> (8 - std::clamp<int>(settings_.dataBits, 5, 8)));
  const bool pace = world_.scenario().timing.pace;
  if (pace && wire_.empty()) nextArrival_ = std::max(nextArrival_, now_ + CharMicros());
  for (char c : bytes) {
    uint8_t b = uint8_t(c);
    if (parity) b = uint8_t((b & 0x7F) | EvenParityBit(b));
    b &= mask;
    if (pace) wire_.push_back(b);
    else Arrive(b);
  }
  if (pace) Reindex();
}

void Line::Arrive(uint8_t byte) {
  if (arrived_.size() >= kMaxArrived) arrived_.pop_front();  // nobody reads: the oldest is lost
  arrived_.push_back(byte);
}

// Start bit, data bits, parity bit, stop bits at the port's speed.
uint64_t Line::CharMicros() const {
  // 8N1 at 2400 baud is 10 bits, so 4166 microseconds; a baud of 0 counts as 2400.
  const uint32_t bits = 1 + settings_.dataBits + (settings_.parity == 'N' ? 0 : 1) + settings_.stopBits;
  const uint32_t baud = settings_.baud ? settings_.baud : 2400;
  return std::max<uint64_t>(1, uint64_t(bits) * 1'000'000 / baud);
}

bool Line::ParityThisTime() {
  return SplitMix(random_) % 100 < world_.scenario().parityPercent;
}

void Line::At(uint64_t micros, const Party* owner, std::function<void()> fn) {
  events_.emplace(std::make_pair(std::max(micros, now_), sequence_++), Event{owner, std::move(fn)});
  Reindex();
}

void Line::Cancel(const Party* owner) {
  std::erase_if(events_, [owner](const auto& e) { return e.second.owner == owner; });
  Reindex();
}

void Line::AddPoller(Party* party) {
  if (pollers_.empty() && !closing_) world_.polling_.push_back(this);
  pollers_.push_back(party);
}

void Line::RemovePoller(Party* party) {
  pollers_.erase(std::remove(pollers_.begin(), pollers_.end(), party), pollers_.end());
  if (pollers_.empty()) std::erase(world_.polling_, this);
}

// Runs what is due, polls the parties that poll, and tells the world.
void Line::AdvanceTo(uint64_t now) {
  RunUntil(now);
  for (size_t i = 0; i < pollers_.size(); ++i) pollers_[i]->Poll();
  world_.Moved(*this);
  Reindex();
}

// Runs events and lets bytes arrive in the order of their times.
void Line::RunUntil(uint64_t now) {
  for (;;) {
    const uint64_t event = events_.empty() ? UINT64_MAX : events_.begin()->first.first;
    const uint64_t arrival = wire_.empty() ? UINT64_MAX : nextArrival_;
    const uint64_t next = std::min(event, arrival);
    if (next > now) break;
    now_ = std::max(now_, next);
    if (arrival <= event) {
      Arrive(wire_.front());
      wire_.pop_front();
      nextArrival_ += CharMicros();
      continue;
    }
    auto node = events_.extract(events_.begin());
    node.mapped().fn();
  }
  now_ = std::max(now_, now);
}

// ---- World -------------------------------------------------------------------

World::World(Scenario scenario) : scenario_(std::move(scenario)) {}

World::~World() = default;

std::unique_ptr<Line> World::NewLine() { return std::unique_ptr<Line>(new Line(*this, linesMade_++)); }

// The lines due are taken first: a line's events may not add or drop lines,
// but they change the index.
void World::Advance(uint64_t nowMicros) {
  if (nowMicros < now_) return;
  now_ = nowMicros;
  advancing_.clear();
  for (auto it = due_.begin(); it != due_.end() && it->first <= now_; ++it) advancing_.push_back(it->second);
  for (Line* line : polling_)
    if (line->dueAt_ > now_) advancing_.push_back(line);
  for (Line* line : advancing_) line->AdvanceTo(now_);
}

// Whether a polling party has a descriptor may change at any time: those
// lines are asked each time.
uint64_t World::NextEventMicros() const {
  uint64_t next = due_.empty() ? UINT64_MAX : due_.begin()->first;
  for (const Line* line : polling_) next = std::min(next, line->NextEventMicros());
  return next;
}

std::vector<int> World::WakeFds() const {
  std::vector<int> fds;
  for (const Line* line : polling_) line->WakeFds(fds);
  return fds;
}

void World::TakeMovedLines(std::vector<Line*>& lines) {
  lines.clear();
  lines.swap(moved_);
  for (Line* line : lines) line->moved_ = false;
}

void World::SetArrivalBatch(uint64_t micros) {
  arrivalBatch_ = micros;
  std::vector<Line*> lines;
  for (const auto& [due, line] : due_) lines.push_back(line);
  for (Line* line : lines) Reindex(*line);
}

void World::Reindex(Line& line) {
  const uint64_t due = line.DueMicros();
  if (due == line.dueAt_) return;
  if (line.dueAt_ != UINT64_MAX) due_.erase({line.dueAt_, &line});
  line.dueAt_ = due;
  if (due != UINT64_MAX) due_.emplace(due, &line);
}

void World::Moved(Line& line) {
  if (line.moved_ || line.closing_) return;
  line.moved_ = true;
  moved_.push_back(&line);
}

void World::Forget(Line& line) {
  if (line.dueAt_ != UINT64_MAX) due_.erase({line.dueAt_, &line});
  line.dueAt_ = UINT64_MAX;
  std::erase(polling_, &line);
  if (line.moved_) std::erase(moved_, &line);
}

}  // namespace netsim
