#include "platform/machine.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

constexpr uint16_t kHandlerSegment = 0xF100;  // where registered handlers "live"
constexpr uint32_t kBiosIret = 0xF000FF53;    // the BIOS's dummy handler
constexpr uint16_t kArenaFirst = 0x1000, kArenaEnd = 0xA000;
constexpr uint64_t kMicrosPerDay = 86'400'000'000ull;

uint32_t DayNumber(const LocalTime& t) { return uint32_t(t.year * 400 + t.month * 32 + t.day); }

// When tick number `tick` of the day begins, in microseconds of the day.
uint64_t TickStartMicros(uint32_t tick) {
  return uint64_t(((unsigned __int128)tick * kMicrosPerDay + Machine::kTicksPerDay - 1) / Machine::kTicksPerDay);
}

// Ticks since midnight and microseconds into the current tick.
void TicksOfDay(uint64_t microsOfDay, uint32_t& ticks, uint64_t& fraction) {
  // 1573040 ticks per 86400 s: one tick is 86400e6 / 1573040 microseconds.
  unsigned __int128 scaled = (unsigned __int128)microsOfDay * Machine::kTicksPerDay;
  ticks = uint32_t(scaled / kMicrosPerDay);
  fraction = uint64_t((scaled % kMicrosPerDay) / Machine::kTicksPerDay);
}

}  // namespace

Machine* g_currentMachine = nullptr;

Machine::Machine(Backend& backend) : backend_(backend), memory_(static_cast<uint8_t*>(std::calloc(kMemorySize, 1))) {
  g_currentMachine = this;  // a new machine is the current one
  portDevice_.fill(kNoDevice);
  now_ = backend_.MonotonicMicros();
  for (int v = 0; v < 256; ++v) {
    PokeW(0, v * 4, kBiosIret & 0xFFFF);
    PokeW(0, v * 4 + 2, kBiosIret >> 16);
  }
  InitBiosDataArea();
  RefreshClock();
  ResetExitState();
}

Machine::~Machine() {
  if (g_currentMachine == this) g_currentMachine = nullptr;
}

void Machine::InitBiosDataArea() {
  SetBdaWord(bda::ComPort(1), 0x3F8);
  SetBdaWord(bda::ComPort(2), 0x2F8);  // COM3 and COM4 unlisted, as on most PCs
  const uint8_t mode = backend_.InitialVideoMode() == 7 ? 7 : 3;
  Bda(bda::kVideoMode) = mode;
  SetBdaWord(bda::kColumns, 80);
  SetBdaWord(bda::kPageSize, 4096);
  SetBdaWord(bda::kPageOffset, 0);
  SetBdaWord(bda::kCursorShape, mode == 7 ? 0x0B0C : 0x0607);
  Bda(bda::kActivePage) = 0;
  SetBdaWord(bda::kCrtcPort, mode == 7 ? 0x3B4 : 0x3D4);
  Bda(bda::kRowsLessOne) = 24;
  SetBdaWord(bda::kCharHeight, 16);
  Bda(bda::kEgaInfo) = 0x60;
  uint8_t* m = memory_.get();
  m[Linear(0xF000, 0xFFFE)] = 0xFC;  // an AT-class machine
  m[Linear(0xF000, 0xFF53)] = 0xCF;  // IRET
  // Blank screen: spaces in light grey on black.
  const uint32_t vram = Linear(mode == 7 ? 0xB000 : 0xB800, 0);
  const uint32_t size = mode == 7 ? 0x1000 : 0x8000;
  for (uint32_t i = 0; i < size; i += 2) { m[vram + i] = ' '; m[vram + i + 1] = 0x07; }
}

void Machine::AttachPortDevice(std::unique_ptr<PortDevice> device) {
  const auto index = uint8_t(devices_.size());
  device->host_ = this;
  device->bit_ = 1u << index;
  for (uint16_t port = 0; port < portDevice_.size(); ++port)
    if (portDevice_[port] == kNoDevice && device->Claims(port)) portDevice_[port] = index;
  devices_.push_back(std::move(device));
  devicesDue_ = due_ = 0;
}

// ---- Clock ---------------------------------------------------------------

// The timer chip counts on regardless; the BIOS tick count moves only when
// its interrupt can be taken, so not while interrupts are disabled (it is
// then due again at the next safe point). Otherwise the next look is due when
// the next tick begins.
void Machine::RefreshClock() {
  const LocalTime now = backend_.Now();
  const uint64_t micros = now.microsOfDay % kMicrosPerDay;
  uint32_t ticks;
  TicksOfDay(micros, ticks, tickFractionMicros_);
  if (!interruptsEnabled_) {
    tickDue_ = now_;
    return;
  }
  const uint32_t day = DayNumber(now);
  if (lastDayNumber_ != 0 && day != lastDayNumber_) Bda(bda::kMidnightFlag) = 1;
  lastDayNumber_ = day;
  ticks_ = ticks;
  SetBdaWord(bda::kTickCount, ticks & 0xFFFF);
  SetBdaWord(bda::kTickCount + 2, uint16_t(ticks >> 16));
  tickDue_ = now_ + (TickStartMicros(ticks + 1) - micros);
}

// ---- Safe points -----------------------------------------------------------

// Most safe points find nothing due, no request up and no poll to count:
// they end after the clock.
void Machine::RunSafePoint(bool emptyPoll) {
  now_ = backend_.SafePointMicros();
  if (now_ < due_ && !emptyPoll && !haltDue_ && !(requests_ && interruptsEnabled_)) return;
  RunDueWork(emptyPoll);
}

void Machine::RunDueWork(bool emptyPoll) {
  inSafePoint_ = true;
  // Cleared however the safe point is left (the simulation's Idle may throw).
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{inSafePoint_};
  if (now_ >= due_) Service();
  if (emptyPoll) PullKeys();
  if (requests_ && interruptsEnabled_) DeliverInterrupts();
  if (emptyPoll) IdleIfPolling();
  inSafePoint_ = false;
  if (haltDue_ && interruptsEnabled_) {
    haltDue_ = false;
    TakeEndRequest(backend_);
  }
}

// The looks that are due: the tick count, the platform (keys, screen,
// signals), the devices (lines moving, bytes arriving at the line's pace).
// Keys are also taken at every poll that finds none waiting.
void Machine::Service() {
  if (now_ >= tickDue_) RefreshClock();
  if (now_ >= serviceDue_) {
    PullKeys();
    backend_.Present(*this, false);
    haltDue_ = true;
    const uint64_t every = backend_.ServiceMicros();
    serviceDue_ = every == UINT64_MAX ? UINT64_MAX : now_ + every;
  }
  if (now_ >= devicesDue_) {
    devicesDue_ = UINT64_MAX;
    for (auto& d : devices_) devicesDue_ = std::min(devicesDue_, d->SafePoint(now_));
  }
  due_ = std::min({tickDue_, serviceDue_, devicesDue_});
}

void Machine::PullKeys() {
  while (keys_.size() < 16) {
    auto key = backend_.PollKey();
    if (!key) break;
    keys_.push_back(*key);
    NoteActivity();
  }
}

// Only the devices whose request is up are looked at.
void Machine::DeliverInterrupts() {
  for (uint32_t waiting = requests_; waiting && interruptsEnabled_; waiting &= waiting - 1) {
    const int index = __builtin_ctz(waiting);
    if (!(requests_ & (1u << index))) continue;  // a handler before took it away
    const int line = devices_[index]->IrqLine();
    if (line < 0 || inService_[line]) continue;
    const bool masked = line < 8 ? (imrMaster_ >> line) & 1 : (imrSlave_ >> (line - 8)) & 1;
    if (masked) continue;
    const uint8_t vector = line < 8 ? 0x08 + line : 0x70 + (line - 8);
    const uint32_t address = GetIntVec(vector);
    if ((address >> 16) != kHandlerSegment) continue;  // nobody hooked it
    const size_t handler = (address & 0xFFFF) / 16;
    if (handler >= handlers_.size()) continue;
    inService_[line] = true;
    interruptsEnabled_ = false;
    handlers_[handler]();
    interruptsEnabled_ = true;
    NoteActivity();
  }
}

// After a run of empty polls the machine sleeps as long as the platform
// allows, until a key, a byte from the line or a device's next event wakes
// it (a stream's bytes once a batch: the UART's receive pace says when); a
// program that reads the clock wakes when what it reads can matter (so its
// deadlines are met on time). A polling loop may read the clock only after
// the poll that sleeps, so a read since the sleep before counts too.
void Machine::IdleIfPolling() {
  constexpr int kPollsBeforeSleeping = 16;
  if (++emptyPolls_ <= kPollsBeforeSleeping) return;
  uint64_t sleep = waitingForKey_ ? backend_.KeyWaitMicros() : backend_.PollWaitMicros();
  if (clockRead_ || clockReadBefore_) sleep = std::min(sleep, MicrosToClockWake());
  idleFds_.clear();
  uint64_t deviceEvent = UINT64_MAX;
  for (auto& d : devices_) {
    d->CollectFds(idleFds_);
    deviceEvent = std::min(deviceEvent, d->MicrosToNextEvent(now_));
  }
  // A wait that ends at a device's next event (the line's next bytes) is part
  // of a stream, painted at the frame rate; any other wait shows the screen now.
  backend_.Present(*this, deviceEvent >= sleep);
  Sleep(std::min(sleep, deviceEvent), idleFds_);
}

// A program that reads the clock wakes at the next tick. Inside a wait that
// told its end it wakes a tick before that end (midnight, when the count
// starts again and every wait ends, at the latest): from then on it wakes
// at every tick, and what it reads moves as it always does. The first sleep
// after a wait began still ends at the next tick, so that the wait looks at
// what the program already holds (its receive buffer) before sleeping long.
uint64_t Machine::MicrosToClockWake() const {
  const uint64_t nextTick = tickDue_ > now_ ? tickDue_ - now_ : 0;
  if (waitTickNew_ || waitTick_ == kNoWaitTick || waitTick_ <= ticks_ + 2) return nextTick;
  const uint32_t tick = std::min(waitTick_, kTicksPerDay) - 1;
  return nextTick + (TickStartMicros(tick) - TickStartMicros(ticks_ + 1));
}

// Time has passed: everything is looked at again at the next safe point.
void Machine::Sleep(uint64_t maxMicros, const std::vector<int>& fds) {
  backend_.Idle(maxMicros, fds);
  clockReadBefore_ = clockRead_;
  clockRead_ = false;
  waitTickNew_ = false;
  due_ = serviceDue_ = devicesDue_ = 0;
}

void Machine::ShutdownDevices() {
  for (auto& d : devices_) d->Shutdown();
}

uint32_t Machine::HandlerAddress(InterruptHandler handler) {
  auto it = std::find(handlers_.begin(), handlers_.end(), handler);
  size_t index = it - handlers_.begin();
  if (it == handlers_.end()) handlers_.push_back(handler);
  return (uint32_t(kHandlerSegment) << 16) | uint32_t(index * 16);
}

// ---- Keyboard --------------------------------------------------------------

bool Machine::KeyPressed() {
  SafePoint(keys_.empty() && pendingScan_ < 0);
  return !keys_.empty() || pendingScan_ >= 0;
}

uint8_t Machine::ReadKey() {
  if (pendingScan_ >= 0) {
    const uint8_t scan = uint8_t(pendingScan_);
    pendingScan_ = -1;
    SafePoint(false);
    return scan;
  }
  waitingForKey_ = true;
  while (!KeyPressed()) {}
  waitingForKey_ = false;
  const uint16_t code = keys_.front();
  keys_.pop_front();
  const uint8_t ch = code & 0xFF;
  if (ch == 0) {
    pendingScan_ = code >> 8;
    return 0;
  }
  return ch;
}

void Machine::Delay(uint32_t ms) {
  const uint64_t end = backend_.MonotonicMicros() + uint64_t(ms) * 1000;
  SafePoint(false);
  for (;;) {
    const uint64_t now = backend_.MonotonicMicros();
    if (now >= end) break;
    Sleep(end - now, {});
    SafePoint(false);
  }
}

// ---- Ports -----------------------------------------------------------------

size_t PortDevice::ReadReceived(uint16_t base, uint8_t* buffer, size_t max) {
  size_t n = 0;
  while (n < max && (In(uint16_t(base + 5)) & 1)) buffer[n++] = In(base);
  return n;
}

// One safe point for the whole read, as for one port access.
size_t Machine::ReadReceived(uint16_t base, uint8_t* buffer, size_t max) {
  SafePoint(false);
  const uint8_t device = base < portDevice_.size() ? portDevice_[base] : kNoDevice;
  if (device != kNoDevice) return devices_[device]->ReadReceived(base, buffer, max);
  std::fill_n(buffer, max, 0xFF);  // no UART: the status and the data read FFh
  return max;
}

uint8_t Machine::In(uint16_t port) {
  SafePoint(false);
  const uint8_t device = port < portDevice_.size() ? portDevice_[port] : kNoDevice;
  if (device != kNoDevice) return devices_[device]->In(port);
  switch (port) {
    case 0x21: return imrMaster_;
    case 0xA1: return imrSlave_;
    case 0x40: return PitRead();
    case 0x3DA:  // CGA status: alternate retrace bits so waits end
      cgaStatus_ ^= 0x09;
      return cgaStatus_;
    default: return 0xFF;
  }
}

void Machine::Out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x20:
      if (value == 0x20) EndOfInterrupt(0);
      break;
    case 0xA0:
      if (value == 0x20) EndOfInterrupt(8);
      break;
    case 0x21: imrMaster_ = value; break;
    case 0xA1: imrSlave_ = value; break;
    case 0x43:
      if ((value & 0xC0) == 0 && (value & 0x30) == 0) LatchPit();  // latch channel 0
      break;
    case 0x40: break;  // reload value: the counter always divides by 65536
    default: {
      const uint8_t device = port < portDevice_.size() ? portDevice_[port] : kNoDevice;
      if (device != kNoDevice) devices_[device]->Out(port, value);
      break;
    }
  }
  SafePoint(false);
}

// A non-specific end of interrupt to the controller whose lines start at
// first: the highest-priority line in service there is done.
void Machine::EndOfInterrupt(int first) {
  for (int l = first; l < first + 8; ++l)
    if (inService_[l]) {
      inService_[l] = false;
      return;
    }
}

// Channel 0 counts down from 65536 once per tick at 1.193182 MHz.
uint16_t Machine::PitCount() const {
  return uint16_t(65536 - (tickFractionMicros_ * 1193182 / 1000000) % 65536);
}

// Channel 0's count as of now, held for the next two reads.
void Machine::LatchPit() {
  RefreshClock();
  clockRead_ = true;
  pitLatch_ = PitCount();
  pitLatched_ = true;
  pitHighNext_ = false;
}

// A latched value is read low byte first, then high byte; a read without a
// latch latches first.
uint8_t Machine::PitRead() {
  if (!pitLatched_) LatchPit();
  const uint8_t byte = pitHighNext_ ? pitLatch_ >> 8 : pitLatch_ & 0xFF;
  if (pitHighNext_) pitLatched_ = false;
  pitHighNext_ = !pitHighNext_;
  return byte;
}

// ---- Memory ------------------------------------------------------------------

uint16_t Machine::AllocParagraphs(uint16_t paragraphs) {
  uint32_t candidate = kArenaFirst;
  for (const auto& [segment, size] : blocks_) {
    if (candidate + paragraphs <= segment) break;
    candidate = std::max<uint32_t>(candidate, uint32_t(segment) + size);
  }
  if (candidate + paragraphs > kArenaEnd || paragraphs == 0) return 0;
  blocks_[uint16_t(candidate)] = paragraphs;
  std::memset(memory_.get() + candidate * 16, 0, size_t(paragraphs) * 16);
  return uint16_t(candidate);
}

void Machine::FreeParagraphs(uint16_t segment) { blocks_.erase(segment); }

// ---- Video state for the presenter ----------------------------------------------

uint8_t Machine::VideoMode() const { return Bda(bda::kVideoMode); }
uint16_t Machine::Rows() const { return Bda(bda::kRowsLessOne) + 1; }
uint16_t Machine::Cols() const { return BdaWord(bda::kColumns); }
uint16_t Machine::CursorShape() const { return BdaWord(bda::kCursorShape); }
uint16_t Machine::ActivePageSegment() const {
  const uint16_t base = VideoMode() == 7 ? 0xB000 : 0xB800;
  return uint16_t(base + Bda(bda::kActivePage) * (BdaWord(bda::kPageSize) / 16));
}
uint8_t Machine::CursorCol() const { return Bda(bda::CursorColumn(Bda(bda::kActivePage))); }
uint8_t Machine::CursorRow() const { return Bda(bda::CursorRow(Bda(bda::kActivePage))); }

}  // namespace pc
