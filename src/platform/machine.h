// The emulated PC under the pc:: calls: 1 MiB of memory with the BIOS data
// area, the BIOS and DOS services, the 8259, the 8253's channel 0, the
// keyboard buffer, the tick clock and the port devices (the UARTs).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/pc.h"

namespace pc {

// A device on the I/O bus (a UART): claims a range of ports and may raise an
// interrupt line.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual bool Claims(uint16_t port) const = 0;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
  // Called at every safe point (before interrupts are delivered).
  virtual void SafePoint(uint64_t nowMicros) = 0;
  // The interrupt line (0..15) this device drives, or -1.
  virtual int IrqLine() const = 0;
  virtual bool IrqActive() const = 0;
  virtual void CollectFds(std::vector<int>& fds) const { (void)fds; }
  virtual uint64_t MicrosToNextEvent(uint64_t nowMicros) { (void)nowMicros; return UINT64_MAX; }
  // The program ends: give the line back (DTR as the UART last had it).
  virtual void Shutdown() {}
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

  // Safe point: refresh clock and keys, let devices move, deliver a pending
  // interrupt, present the screen, and sleep when the program only polls.
  void SafePoint(bool emptyPoll);
  // Something happened (a byte moved, a key came): the program is not idle.
  void NoteActivity() { emptyPolls_ = 0; }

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
  void RefreshClock();
  void PullKeys();
  void DeliverInterrupts();
  void IdleIfPolling(bool emptyPoll);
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
  uint8_t PitRead();

  Backend& backend_;
  std::unique_ptr<uint8_t[]> memory_;
  std::vector<std::unique_ptr<PortDevice>> devices_;
  std::vector<InterruptHandler> handlers_;
  std::deque<uint16_t> keys_;
  int pendingScan_ = -1;
  bool interruptsEnabled_ = true;
  std::array<bool, 16> inService_{};
  uint8_t imrMaster_ = 0xB8, imrSlave_ = 0xBD;
  uint32_t ticks_ = 0;
  uint32_t lastDayNumber_ = 0;
  uint64_t tickFractionMicros_ = 0;  // microseconds into the current tick
  uint8_t cgaStatus_ = 0;
  uint16_t pitLatch_ = 0;
  bool pitLatched_ = false, pitHighNext_ = false;
  int emptyPolls_ = 0;
  bool waitingForKey_ = false;  // inside a key read that waits
  bool inSafePoint_ = false;
  std::map<uint16_t, uint16_t> blocks_;  // DOS memory: segment -> paragraphs
};

Machine& CurrentMachine();
void SetCurrentMachine(Machine* machine);

// A new program run: no exit procedures, no error.
void ResetExitState();
// An outside request to end the program, when one waits and none is held:
// the program's end-request procedure, then Halt.
void TakeEndRequest(Backend& backend);

// Installs the four UARTs (COM1..COM4) on a new machine.
void AttachUarts(Machine& machine);

// DOS's error code for a failed system call's errno (2 file not found, 5
// access denied, 8 not enough memory, 11 invalid format, ...).
uint16_t CodeFromErrno(int e);

}  // namespace pc
