// The emulated PC under the pc:: calls: 1 MiB of memory with the BIOS data
// area, the BIOS and DOS services, the 8259, the 8253's channel 0, the
// keyboard buffer, the tick clock and the port devices (the UARTs).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/pc.h"

namespace pc {

class Machine;

// A device on the I/O bus (a UART): claims a range of ports and may raise an
// interrupt line. It tells the machine when its interrupt request changes and
// when it next needs a look, so that a safe point with nothing due costs
// almost nothing.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual bool Claims(uint16_t port) const = 0;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
  // pc::ReadReceived for the UART at base: In(base) while In(base + 5) has
  // bit 0 set, up to max bytes; a UART does it in one go.
  virtual size_t ReadReceived(uint16_t base, uint8_t* buffer, size_t max);
  // Lets the device move at a safe point where its look is due; returns when
  // it needs the next one (monotonic microseconds, UINT64_MAX for never).
  virtual uint64_t SafePoint(uint64_t nowMicros) = 0;
  // The interrupt line (0..15) this device drives, or -1.
  virtual int IrqLine() const = 0;
  virtual void CollectFds(std::vector<int>& fds) const { (void)fds; }
  virtual uint64_t MicrosToNextEvent(uint64_t nowMicros) { (void)nowMicros; return UINT64_MAX; }
  // The program ends: give the line back (DTR as the UART last had it).
  virtual void Shutdown() {}

 protected:
  // The device's interrupt request is up (on) or down.
  void SetRequest(bool on);
  // The device needs a look at the first safe point at or after atMicros.
  void NeedsLook(uint64_t atMicros);
  // The time of the safe point that runs now (or ran last).
  uint64_t Now() const;

 private:
  friend class Machine;
  Machine* host_ = nullptr;
  uint32_t bit_ = 0;  // this device's bit in the machine's request mask
};

class Machine {
 public:
  static constexpr uint32_t kMemorySize = 1u << 20;
  static constexpr uint32_t kTicksPerDay = 1573040;

  explicit Machine(Backend& backend);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Backend& backend() { return backend_; }
  uint8_t* memory() { return memory_.get(); }
  const uint8_t* memory() const { return memory_.get(); }

  void AttachPortDevice(std::unique_ptr<PortDevice> device);

  // Safe point: take keys, deliver a pending interrupt, and sleep when the
  // program only polls; the clock, the devices and the platform (screen,
  // signals) are looked at only when their time is due.
  void SafePoint(bool emptyPoll) {
    if (!inSafePoint_) RunSafePoint(emptyPoll);  // not again inside a handler or a device
  }
  // Something happened (a byte moved, a key came): the program is not idle.
  void NoteActivity() { emptyPolls_ = 0; }
  // The wall clock was set: the tick count is read again at the next safe point.
  void ClockChanged() { tickDue_ = due_ = 0; }
  // The program's wait ends at this tick (pc::SetWaitTick); the one before.
  uint32_t SetWaitTick(uint32_t tick) {
    std::swap(waitTick_, tick);
    waitTickNew_ = true;
    return tick;
  }
  uint64_t NowMicros() const { return now_; }
  void SetRequest(uint32_t bit, bool on) { requests_ = on ? requests_ | bit : requests_ & ~bit; }
  void NeedsLook(uint64_t atMicros) {
    devicesDue_ = std::min(devicesDue_, atMicros);
    due_ = std::min(due_, atMicros);
  }

  // Video state the presenter needs.
  uint8_t VideoMode() const;
  uint16_t ActivePageSegment() const;  // segment of the displayed page
  uint16_t Rows() const;
  uint16_t Cols() const;
  uint16_t CursorShape() const;        // BDA 0040:0060
  uint8_t CursorRow() const;           // 0-based, displayed page
  uint8_t CursorCol() const;

  // Services behind the pc:: calls.
  void Intr(uint8_t number, Regs& regs);
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  size_t ReadReceived(uint16_t base, uint8_t* buffer, size_t max);
  void SetInterruptsEnabled(bool on) { interruptsEnabled_ = on; }
  bool InterruptsEnabled() const { return interruptsEnabled_; }
  uint32_t HandlerAddress(InterruptHandler handler);
  bool KeyPressed();
  uint8_t ReadKey();
  void Delay(uint32_t ms);
  uint16_t AllocParagraphs(uint16_t paragraphs);
  void FreeParagraphs(uint16_t segment);

  // Gives the port devices a chance to release their lines (program end).
  void ShutdownDevices();

 private:
  void InitBiosDataArea();
  void RunSafePoint(bool emptyPoll);
  void RunDueWork(bool emptyPoll);
  void RefreshClock();
  void Service();
  void PullKeys();
  void DeliverInterrupts();
  void IdleIfPolling();
  void Sleep(uint64_t maxMicros, const std::vector<int>& fds);
  uint64_t MicrosToClockWake() const;
  // A byte or word of the BIOS data area (offsets: pc.h's bda names).
  uint8_t& Bda(uint16_t offset) { return memory_[Linear(bda::kSegment, offset)]; }
  uint8_t Bda(uint16_t offset) const { return memory_[Linear(bda::kSegment, offset)]; }
  uint16_t BdaWord(uint16_t offset) const { return uint16_t(Bda(offset) | (Bda(offset + 1) << 8)); }
  void SetBdaWord(uint16_t offset, uint16_t value) {
    Bda(offset) = uint8_t(value);
    Bda(offset + 1) = uint8_t(value >> 8);
  }
  void Video(Regs& r);
  uint32_t CellOffset(uint8_t page, int row, int col) const;
  void WriteCells(const Regs& r);
  void ScrollUp(const Regs& r);
  void Keyboard(Regs& r);
  void Clock(Regs& r);
  void Dos(Regs& r);
  void SerialBios(Regs& r);
  void EndOfInterrupt(int firstLine);
  uint16_t PitCount() const;
  void LatchPit();
  uint8_t PitRead();

  Backend& backend_;
  // Zeroed by the allocator (calloc): pages the programs never touch stay
  // unmapped rather than being cleared one by one.
  struct FreeMemory {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], FreeMemory> memory_;
  std::vector<std::unique_ptr<PortDevice>> devices_;
  std::vector<int> idleFds_;  // the devices' descriptors a sleep watches
  static constexpr uint8_t kNoDevice = 0xFF;
  std::array<uint8_t, 0x400> portDevice_;  // ISA port -> index in devices_
  uint32_t requests_ = 0;                  // devices whose interrupt request is up
  std::vector<InterruptHandler> handlers_;
  std::deque<uint16_t> keys_;
  int pendingScan_ = -1;
  bool interruptsEnabled_ = true;
  std::array<bool, 16> inService_{};
  uint8_t imrMaster_ = 0xB8, imrSlave_ = 0xBD;
  uint32_t ticks_ = 0;
  uint32_t lastDayNumber_ = 0;
  uint64_t tickFractionMicros_ = 0;  // microseconds into the current tick
  // Monotonic time of this safe point, and when the next look is due: at the
  // next tick, at the platform's next service, at a device's request.
  uint64_t now_ = 0;
  uint64_t due_ = 0, tickDue_ = 0, serviceDue_ = 0, devicesDue_ = 0;
  bool haltDue_ = false;   // look for an outside request to end
  bool clockRead_ = false;        // the program read the clock since it last slept
  bool clockReadBefore_ = false;  // ... or in the time before that sleep
  uint32_t waitTick_ = kNoWaitTick;  // the tick the program's wait ends at
  bool waitTickNew_ = false;         // ... told since the last sleep
  uint8_t cgaStatus_ = 0;
  uint16_t pitLatch_ = 0;
  bool pitLatched_ = false, pitHighNext_ = false;
  int emptyPolls_ = 0;
  bool waitingForKey_ = false;  // inside a key read that waits
  bool inSafePoint_ = false;
  std::map<uint16_t, uint16_t> blocks_;  // DOS memory: segment -> paragraphs
};

// The machine the pc:: calls reach (one step, as they come several times per
// character shown).
extern Machine* g_currentMachine;
inline Machine& CurrentMachine() { return *g_currentMachine; }
inline void SetCurrentMachine(Machine* machine) { g_currentMachine = machine; }

// A new program run: no exit procedures, no error.
void ResetExitState();
// An outside request to end the program, when one waits and none is held:
// the program's end-request procedure, then Halt.
void TakeEndRequest(Backend& backend);

// Installs the four UARTs (COM1..COM4) on a new machine.
void AttachUarts(Machine& machine);

inline void PortDevice::SetRequest(bool on) { host_->SetRequest(bit_, on); }
inline void PortDevice::NeedsLook(uint64_t atMicros) { host_->NeedsLook(atMicros); }
inline uint64_t PortDevice::Now() const { return host_->NowMicros(); }
// DOS's error code for a failed system call's errno (2 file not found, 5
// access denied, 8 not enough memory, 11 invalid format, ...).
uint16_t CodeFromErrno(int e);

}  // namespace pc
