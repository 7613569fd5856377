// The four 8250/16450 UARTs of the emulated PC.
//
// Each UART turns register accesses into calls on its line device, which is
// opened at the port's first access; a port whose device cannot be opened
// answers FFh everywhere, like a PC without that port. Like a 16450 it holds
// one received byte at a time; when bytes enter the receive register is the
// receive pace's business (platform/receive_pace.h), so bytes wait in the
// line (or in the chunk read from it) and are never overwritten, and the
// driver's interrupt loop takes all the bytes the line's speed has allowed
// since the last safe point in one go. A written byte leaves the holding
// register at once while the transmitter has room; a device that does not
// take bytes keeps the holding register full, so the driver's own buffer
// fills instead. The speed and format reach the line when the program writes
// them, the modem lines and BREAK too. Otherwise the line is looked at only
// when that is due: bytes to send, the next character's time, or (with
// nothing read) the platform's line poll.
#include <algorithm>

#include "platform/machine.h"
#include "platform/receive_pace.h"

namespace pc {

namespace {

constexpr uint8_t kLcrDlab = 0x80, kLcrBreak = 0x40;
constexpr uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut2 = 0x08;
constexpr uint8_t kIerRx = 0x01, kIerTx = 0x02, kIerModem = 0x08;
constexpr uint8_t kLsrDataReady = 0x01, kLsrTxIdle = 0x60;  // THRE and TEMT
constexpr uint8_t kMsrDcd = 0x80, kMsrDsrCts = 0x30, kMsrDeltaDcd = 0x08;
// IIR values, highest priority first.
constexpr uint8_t kIirRx = 0x04, kIirTx = 0x02, kIirModem = 0x00, kIirNone = 0x01;
constexpr uint32_t kUartClock = 115200;  // 1.8432 MHz / 16
constexpr size_t kTxRoom = 256;          // bytes the transmitter holds before it is busy
constexpr uint64_t kTxRetryMicros = 1000;

LineSettings SettingsOf(uint16_t divisor, uint8_t lcr) {
  static constexpr char kStick[4] = {'O', 'E', 'M', 'S'};
  LineSettings s;
  s.baud = kUartClock / divisor;
  s.dataBits = uint8_t(5 + (lcr & 3));
  s.stopBits = (lcr & 0x04) ? 2 : 1;
  s.parity = (lcr & 0x08) ? kStick[(lcr >> 4) & 3] : 'N';
  return s;
}

uint8_t LcrOf(const LineSettings& s) {
  uint8_t lcr = uint8_t((s.dataBits >= 5 && s.dataBits <= 8 ? s.dataBits - 5 : 3) |
                        (s.stopBits == 2 ? 0x04 : 0));
  switch (s.parity) {
    case 'O': lcr |= 0x08; break;
    case 'E': lcr |= 0x18; break;
    case 'M': lcr |= 0x28; break;
    case 'S': lcr |= 0x38; break;
    default: break;
  }
  return lcr;
}

class Uart final : public PortDevice {
 public:
  Uart(Machine& machine, int com, uint16_t base, int irq)
      : machine_(machine),
        com_(com),
        base_(base),
        irq_(irq),
        rx_({machine.backend().LineBatchMicros(), machine.backend().LinePollMicros()}) {}

  bool Claims(uint16_t port) const override { return port >= base_ && port < base_ + 8; }
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  size_t ReadReceived(uint16_t base, uint8_t* buffer, size_t max) override;
  uint64_t SafePoint(uint64_t nowMicros) override;
  int IrqLine() const override { return irq_; }
  // The line's descriptor wakes the machine when the receive pace lets it.
  void CollectFds(std::vector<int>& fds) const override {
    if (device_ && device_->Fd() >= 0 && rx_.LineWakes(Now())) fds.push_back(device_->Fd());
  }
  uint64_t MicrosToNextEvent(uint64_t nowMicros) override;
  void Shutdown() override;

 private:
  enum class State { Unopened, Open, Failed };

  [[gnu::always_inline]] bool Ready() {
    return state_ == State::Open || (state_ == State::Unopened && Open());
  }
  [[gnu::noinline]] bool Open();
  uint8_t Pending() const;
  void UpdateRequest() { SetRequest((mcr_ & kMcrOut2) && Pending() != kIirNone); }
  // Out of line, so that reading the other registers costs a few
  // instructions.
  [[gnu::noinline]] uint8_t ReadRbr();
  uint8_t TakeRbr(uint64_t nowMicros);
  void ReadDone(uint64_t nowMicros);
  uint8_t ReadIir();
  [[gnu::noinline]] uint8_t ReadMsr();
  void Transmit(uint8_t byte);
  void SetIer(uint8_t value);
  void SetLcr(uint8_t value);
  void SetMcr(uint8_t value);
  void ApplySettings();
  void Flush();
  bool TakeNext(uint64_t nowMicros);
  uint64_t NextLook(uint64_t nowMicros);
  void WatchCarrier();
  bool TxRoom() const { return tx_.size() < kTxRoom; }

  Machine& machine_;
  const int com_;
  const uint16_t base_;
  const int irq_;
  State state_ = State::Unopened;
  std::unique_ptr<LineDevice> device_;
  // Registers at power-on.
  uint8_t rbr_ = 0, ier_ = 0, lcr_ = 0, mcr_ = 0, dll_ = 0, dlm_ = 0, scratch_ = 0;
  bool dataReady_ = false;
  bool txPending_ = false;  // the transmitter-empty interrupt is waiting
  bool carrier_ = false;
  uint8_t msrDelta_ = 0;
  ReceivePace rx_;
  std::vector<uint8_t> tx_;
  LineSettings applied_;
  bool haveApplied_ = false;
};

// The line device is opened at the port's first access.
bool Uart::Open() {
  device_ = machine_.backend().OpenLine(com_);
  state_ = device_ ? State::Open : State::Failed;
  if (!device_) return false;
  LineSettings found;
  if (device_->CurrentSettings(found) && found.baud > 0) {
    const uint16_t divisor = uint16_t(std::max<uint32_t>(1, kUartClock / found.baud));
    dll_ = divisor & 0xFF;
    dlm_ = divisor >> 8;
    lcr_ = LcrOf(found);
    applied_ = SettingsOf(divisor, lcr_);
    haveApplied_ = true;
    rx_.SetLine(applied_);
  }
  carrier_ = device_->Carrier();
  NeedsLook(0);
  return true;
}

uint8_t Uart::Pending() const {
  if ((ier_ & kIerRx) && dataReady_) return kIirRx;
  if ((ier_ & kIerTx) && txPending_) return kIirTx;
  if ((ier_ & kIerModem) && msrDelta_) return kIirModem;
  return kIirNone;
}

uint8_t Uart::ReadIir() {
  const uint8_t iir = Pending();
  if (iir == kIirTx) {
    txPending_ = false;  // reading IIR clears this source
    UpdateRequest();
  }
  return iir;
}

uint8_t Uart::ReadMsr() {
  WatchCarrier();
  const uint8_t msr = uint8_t((carrier_ ? kMsrDcd : 0) | kMsrDsrCts | msrDelta_);
  msrDelta_ = 0;
  UpdateRequest();
  return msr;
}

uint8_t Uart::In(uint16_t port) {
  if (!Ready()) return 0xFF;
  switch (port - base_) {
    case 0: return (lcr_ & kLcrDlab) ? dll_ : ReadRbr();
    case 1: return (lcr_ & kLcrDlab) ? dlm_ : ier_;
    case 2: return ReadIir();
    case 3: return lcr_;
    case 4: return mcr_;
    case 5: return uint8_t((dataReady_ ? kLsrDataReady : 0) | (TxRoom() ? kLsrTxIdle : 0));
    case 6: return ReadMsr();
    default: return scratch_;
  }
}

// Reading the character lets the next one in at once when its time has come.
uint8_t Uart::ReadRbr() {
  const uint64_t now = Now();
  const uint8_t byte = TakeRbr(now);
  ReadDone(now);
  return byte;
}

// The receive register read as long as a character is there.
size_t Uart::ReadReceived(uint16_t base, uint8_t* buffer, size_t max) {
  if (base != base_ || !Ready() || (lcr_ & kLcrDlab)) return PortDevice::ReadReceived(base, buffer, max);
  const uint64_t now = Now();
  size_t n = 0;
  while (n < max && dataReady_) buffer[n++] = TakeRbr(now);
  ReadDone(now);
  return n;
}

uint8_t Uart::TakeRbr(uint64_t nowMicros) {
  const uint8_t byte = rbr_;
  dataReady_ = false;
  TakeNext(nowMicros);
  return byte;
}

// With the register left empty, the line is looked at when the pace says.
void Uart::ReadDone(uint64_t nowMicros) {
  if (!dataReady_) NeedsLook(rx_.LookAfterRead(nowMicros));
  UpdateRequest();
}

void Uart::Out(uint16_t port, uint8_t value) {
  if (!Ready()) return;
  switch (port - base_) {
    case 0:
      if (lcr_ & kLcrDlab) dll_ = value;
      else Transmit(value);
      break;
    case 1:
      if (lcr_ & kLcrDlab) dlm_ = value;
      else SetIer(value);
      break;
    case 3: SetLcr(value); break;
    case 4: SetMcr(value); break;
    case 7: scratch_ = value; break;
    default: break;  // FIFO control (a 16450 has none), factory test registers
  }
  UpdateRequest();
}

// The byte reaches the line at the next safe point.
void Uart::Transmit(uint8_t byte) {
  tx_.push_back(byte);
  rx_.Sent();  // the answer is not held back by the batch
  NeedsLook(0);
  txPending_ = TxRoom();  // the holding register empties at once while there is room
}

void Uart::SetIer(uint8_t value) {
  value &= 0x0F;
  if ((value & kIerTx) && !(ier_ & kIerTx) && TxRoom()) txPending_ = true;
  ier_ = value;
}

void Uart::SetLcr(uint8_t value) {
  const bool breakChange = (value ^ lcr_) & kLcrBreak;
  lcr_ = value;
  if (!(value & kLcrDlab)) ApplySettings();
  if (breakChange) {
    Flush();
    device_->SetBreak(value & kLcrBreak);
  }
}

void Uart::SetMcr(uint8_t value) {
  value &= 0x1F;
  const uint8_t changed = value ^ mcr_;
  mcr_ = value;
  if (!(changed & (kMcrDtr | kMcrRts))) return;
  Flush();  // what was sent goes out before the modem lines change
  if (changed & kMcrDtr) device_->SetDtr(value & kMcrDtr);
  if (changed & kMcrRts) device_->SetRts(value & kMcrRts);
}

// As on a real 8250, the line has the speed and format as soon as the line
// control register is written with the divisor latch closed (the latch's own
// writes are the intermediate states of a reprogramming). What was sent
// before goes out first.
void Uart::ApplySettings() {
  const uint16_t divisor = uint16_t(dll_ | (dlm_ << 8));
  if (divisor == 0) return;
  const LineSettings s = SettingsOf(divisor, lcr_);
  if (haveApplied_ && s == applied_) return;
  Flush();
  device_->Configure(s);
  applied_ = s;
  haveApplied_ = true;
  rx_.SetLine(s);
}

void Uart::Flush() {
  if (tx_.empty()) return;
  const bool wasFull = !TxRoom();
  const size_t n = device_->Write(tx_.data(), tx_.size());
  tx_.erase(tx_.begin(), tx_.begin() + std::min(n, tx_.size()));
  if (n > 0) machine_.NoteActivity();
  if (wasFull && TxRoom()) txPending_ = true;
}

// The next character held enters the receive register when it is free and
// the pace lets the character have arrived by now.
bool Uart::TakeNext(uint64_t nowMicros) {
  if (dataReady_ || !rx_.Due(nowMicros)) return false;
  rbr_ = rx_.Take(nowMicros);
  dataReady_ = true;
  machine_.NoteActivity();
  return true;
}

void Uart::WatchCarrier() {
  const bool carrier = device_->Carrier();
  if (carrier == carrier_) return;
  carrier_ = carrier;
  msrDelta_ |= kMsrDeltaDcd;
  machine_.NoteActivity();
}

uint64_t Uart::SafePoint(uint64_t nowMicros) {
  if (state_ != State::Open) return UINT64_MAX;
  device_->Advance(nowMicros);
  Flush();
  WatchCarrier();
  rx_.Refill(nowMicros, *device_);
  TakeNext(nowMicros);
  UpdateRequest();
  return NextLook(nowMicros);
}

uint64_t After(uint64_t nowMicros, uint64_t micros) {
  return micros == UINT64_MAX ? UINT64_MAX : nowMicros + micros;
}

// When this UART next needs a look while the program runs: bytes still to
// send, the device's own next event, or what the receive pace says.
uint64_t Uart::NextLook(uint64_t nowMicros) {
  uint64_t at = After(nowMicros, device_->MicrosToNextEvent(nowMicros));
  at = std::min(at, rx_.NextLook(nowMicros, !dataReady_));
  if (!tx_.empty()) at = std::min(at, nowMicros + kTxRetryMicros);
  return at;
}

// How long a sleeping machine may leave this UART: bytes still to send, or
// what the receive pace says (the device's next event counts as the line's
// readiness).
uint64_t Uart::MicrosToNextEvent(uint64_t nowMicros) {
  if (state_ != State::Open) return UINT64_MAX;
  const uint64_t lineEvent = After(nowMicros, device_->MicrosToNextEvent(nowMicros));
  uint64_t at = rx_.WakeAt(nowMicros, !dataReady_, lineEvent);
  if (!tx_.empty()) at = std::min(at, nowMicros + kTxRetryMicros);
  return at == UINT64_MAX ? UINT64_MAX : at - nowMicros;
}

void Uart::Shutdown() {
  if (state_ != State::Open) return;
  Flush();
  device_->Release(mcr_ & kMcrDtr);
  if (const std::string lost = device_->Lost(); !lost.empty()) machine_.backend().LineLost(com_, lost);
  device_.reset();
  state_ = State::Unopened;
  SetRequest(false);
}

}  // namespace

void AttachUarts(Machine& machine) {
  struct Com {
    uint16_t base;
    int irq;
  };
  static constexpr Com kComs[4] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};
  for (int i = 0; i < 4; ++i)
    machine.AttachPortDevice(std::make_unique<Uart>(machine, i + 1, kComs[i].base, kComs[i].irq));
}

}  // namespace pc
