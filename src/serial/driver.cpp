// The interrupt-driven driver of one 8250-family UART.
//
// The interrupt handler fills the receive ring and drains the transmit ring;
// each ring has one writer and one reader, each side moves only its own index
// and stores a byte before moving it. The receive count, which both sides
// change, is decremented with interrupts disabled.
#include "serial/driver.h"

#include <algorithm>
#include <vector>

#include "codec/upper_case.h"
#include "platform/pc.h"

namespace serial {

uint16_t BreakLength = 500;

namespace {

// UART registers (offsets from the base address) and bits.
enum : uint16_t { kRbr = 0, kThr = 0, kDll = 0, kIer = 1, kDlm = 1, kIir = 2, kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6 };
constexpr uint8_t kDlab = 0x80, kBreakBit = 0x40;
constexpr uint8_t kIerAll = 0x0F, kIerTx = 0x02;
constexpr uint8_t kMcrDtr = 0x01, kMcrUp = 0x0B;  // DTR, RTS, OUT2
constexpr uint8_t kMsrCarrier = 0x80;
constexpr uint8_t kOverrun = 0x02, kLineErrors = 0x1E;
constexpr uint8_t kEoi = 0x20;

struct PortEntry {
  uint16_t base;
  uint8_t irq;
  uint8_t vector;
};

constexpr PortEntry kPortTable[4] = {
    {0x3F8, 4, 0x0C}, {0x2F8, 3, 0x0B}, {0x3E8, 4, 0x0C}, {0x2E8, 3, 0x0B}};

struct SpeedEntry {
  uint32_t speed;
  uint8_t code;  // INT 14h speed code, bits 7-5
};

constexpr SpeedEntry kSpeeds[11] = {{110, 0x00},   {150, 0x20},   {300, 0x40},   {600, 0x60},
                                    {1200, 0x80},  {2400, 0xA0},  {4800, 0xC0},  {9600, 0xE0},
                                    {19200, 0xE0}, {38400, 0xE0}, {57600, 0xE0}};
constexpr uint32_t kMinSpeed = 110, kMaxSpeed = 57600, kUartClock = 115200;
constexpr int kTransmitTries = 500;

struct Saved {
  uint8_t lcr = 0, mcr = 0, ier = 0, dll = 0, dlm = 0, picMask = 0;
  uint32_t vector = 0;
};

struct Driver {
  bool open = false;
  int port = 1;
  PortEntry hw = kPortTable[0];
  PortEntry table[4] = {kPortTable[0], kPortTable[1], kPortTable[2], kPortTable[3]};
  Saved saved;
  uint16_t speed = 0;
  std::vector<uint8_t> rx, tx;
  int rxLast = 0, txLast = 0;
  int rxWrite = 0, rxRead = 0, rxCount = 0;
  uint32_t rxSeen = 0;  // every byte the line brought, XON and XOFF included
  int txWrite = 0, txRead = 0;
  int stopLevel = 0, secondStopLevel = 0, resumeLevel = 0;
  bool receiveOpen = false, xoffSent = false, xoffPending = false, transmitHeld = false;
  bool xonPending = false;  // an XON waits for the transmitter, ahead of the buffer
  uint8_t lineStatus = 0;
};

Driver d;

uint16_t Reg(uint16_t offset) { return uint16_t(d.hw.base + offset); }
uint16_t PicMaskPort() { return d.hw.irq < 8 ? 0x21 : 0xA1; }
uint8_t PicBit() { return uint8_t(1u << (d.hw.irq & 7)); }

void SendEoi() {
  if (d.hw.irq >= 8) pc::Out(0xA0, kEoi);
  pc::Out(0x20, kEoi);
}

void TxInterruptOn() {
  const uint8_t ier = pc::In(Reg(kIer));
  if (!(ier & kIerTx)) pc::Out(Reg(kIer), ier | kIerTx);
}

void TxInterruptOff() { pc::Out(Reg(kIer), pc::In(Reg(kIer)) & ~kIerTx); }

int Next(int index, int last) { return index >= last ? 0 : index + 1; }

void Received() {
  TxInterruptOn();
  const uint8_t c = pc::In(Reg(kRbr));
  ++d.rxSeen;
  if (c == kXoff) { d.transmitHeld = true; return; }
  if (c == kXon) { d.transmitHeld = false; TxInterruptOn(); return; }
  if (d.lineStatus & kOverrun) return;
  const int next = Next(d.rxWrite, d.rxLast);
  if (next == d.rxRead) { d.lineStatus |= kOverrun; return; }
  d.rx[d.rxWrite] = c;
  d.rxWrite = next;
  ++d.rxCount;
  if (d.rxCount >= d.stopLevel && (!d.xoffSent || d.rxCount == d.secondStopLevel)) {
    d.xoffPending = true;
    d.xonPending = false;
    TxInterruptOn();
    d.receiveOpen = false;
  }
}

// Our own XOFF and XON go straight out, ahead of the buffer and even while
// the far end holds us: an XON queued behind held bytes would leave both ends
// waiting for each other for good.
void TransmitterEmpty() {
  if (d.xoffPending) {
    pc::Out(Reg(kThr), kXoff);
    d.xoffPending = false;
    d.xoffSent = true;
  } else if (d.xonPending) {
    pc::Out(Reg(kThr), kXon);
    d.xonPending = false;
  } else if (d.txRead == d.txWrite || d.transmitHeld) {
    TxInterruptOff();
  } else {
    pc::Out(Reg(kThr), d.tx[d.txRead]);
    d.txRead = Next(d.txRead, d.txLast);
  }
}

void SerialInterrupt() {
  pc::EnableInterrupts();
  for (;;) {
    const uint8_t iir = pc::In(Reg(kIir));
    if (iir & 1) break;
    switch (iir & 6) {
      case 4: Received(); break;
      case 2: TransmitterEmpty(); break;
      case 6: d.lineStatus = pc::In(Reg(kLsr)) & kLineErrors; break;
      default: pc::In(Reg(kMsr)); TxInterruptOn(); break;
    }
  }
  SendEoi();
}

uint8_t InitByte(uint32_t speed, char parity, int dataBits, int stopBits) {
  uint8_t code = kSpeeds[10].code;
  for (int i = 0; i < 10; ++i)
    if (kSpeeds[i].speed == speed) { code = kSpeeds[i].code; break; }
  const char p = codec::UpperCase(parity);
  if (p == 'E') code |= 0x18;
  else if (p == 'O') code |= 0x08;
  code |= (dataBits >= 5 && dataBits <= 8) ? uint8_t(dataBits - 5) : 3;
  if (stopBits == 2) code |= 0x04;
  return code;
}

void ProgramLine(int port, uint32_t speed, char parity, int dataBits, int stopBits) {
  speed = std::clamp(speed, kMinSpeed, kMaxSpeed);
  d.speed = uint16_t(speed);
  const uint8_t init = InitByte(speed, parity, dataBits, stopBits);
  // No interrupt until the line is set: the BIOS and the divisor writes
  // switch the divisor latch in, and a handler running then would read the
  // latch as received data and write its IER bits into the divisor.
  pc::DisableInterrupts();
  pc::Regs r;
  r.ax = init;  // AH = 00h, initialise
  r.dx = uint16_t(port - 1);
  pc::Intr(0x14, r);
  if (speed >= 19200) {
    pc::Out(Reg(kLcr), pc::In(Reg(kLcr)) | kDlab);
    pc::Out(Reg(kDll), uint8_t(kUartClock / speed));
    pc::Out(Reg(kDlm), 0);
    pc::Out(Reg(kLcr), pc::In(Reg(kLcr)) & ~kDlab);
  }
  const char p = codec::UpperCase(parity);
  if (p == 'M' || p == 'S')
    pc::Out(Reg(kLcr), uint8_t(((stopBits - 1) << 2) | (init & 3) | (p == 'M' ? 0x28 : 0x38)));
  d.receiveOpen = true;
  pc::Out(Reg(kLcr), pc::In(Reg(kLcr)) & ~kDlab);
  pc::In(Reg(kLsr));
  pc::Out(PicMaskPort(), pc::In(PicMaskPort()) & ~PicBit());
  pc::Out(Reg(kMcr), pc::In(Reg(kMcr)) | kMcrUp);
  pc::Out(Reg(kIer), kIerAll);
  SendEoi();
  pc::EnableInterrupts();
}

}  // namespace

void SerialInit(int rxSize, int txSize, int stopLevel, int secondStopLevel, int resumeLevel) {
  d = Driver{};  // also copies the built-in port table into the working table
  d.rxLast = rxSize > 0 ? rxSize - 1 : 4095;
  d.txLast = txSize > 0 ? txSize - 1 : 1131;
  d.resumeLevel = resumeLevel > 0 ? resumeLevel : d.rxLast / 4;
  d.stopLevel = stopLevel > 0 ? stopLevel : (d.rxLast / 4) * 3;
  d.secondStopLevel = secondStopLevel > 0 ? secondStopLevel : (d.rxLast / 10) * 9;
  d.rx.assign(size_t(d.rxLast) + 1, 0);
  d.tx.assign(size_t(d.txLast) + 1, 0);
}

bool OpenPort(int port, uint32_t speed, char parity, int dataBits, int stopBits) {
  if (d.open) ClosePort(false);
  d.port = std::clamp(port, 1, 4);
  d.hw = d.table[d.port - 1];
  if (pc::In(Reg(kIir)) & 0xF8) return false;
  d.saved.picMask = pc::In(PicMaskPort());
  pc::Out(PicMaskPort(), d.saved.picMask | PicBit());
  d.saved.lcr = pc::In(Reg(kLcr));
  d.saved.mcr = pc::In(Reg(kMcr));
  d.saved.ier = pc::In(Reg(kIer));
  pc::Out(Reg(kLcr), kDlab);
  d.saved.dll = pc::In(Reg(kDll));
  d.saved.dlm = pc::In(Reg(kDlm));
  d.saved.vector = pc::GetIntVec(d.hw.vector);
  pc::SetIntVec(d.hw.vector, pc::HandlerAddress(SerialInterrupt));
  ProgramLine(d.port, speed, parity, dataBits, stopBits);
  d.open = true;
  return true;
}

void ClosePort(bool dropDtr) {
  if (!d.open) return;
  pc::DisableInterrupts();
  pc::Out(PicMaskPort(), d.saved.picMask);
  pc::Out(Reg(kLcr), kDlab);
  pc::Out(Reg(kDll), d.saved.dll);
  pc::Out(Reg(kDlm), d.saved.dlm);
  pc::Out(Reg(kLcr), d.saved.lcr & ~kDlab);
  pc::Out(Reg(kIer), d.saved.ier);
  pc::Out(Reg(kLcr), d.saved.lcr);
  pc::Out(Reg(kMcr), dropDtr ? (d.saved.mcr & ~kMcrDtr) : (d.saved.mcr | kMcrDtr));
  pc::SetIntVec(d.hw.vector, d.saved.vector);
  pc::EnableInterrupts();
  d.open = false;
  d.xoffSent = false;
  d.xonPending = false;
  d.receiveOpen = false;
}

bool PortIsOpen() { return d.open; }

void SetLineParams(int port, uint32_t speed, char parity, int dataBits, int stopBits) {
  if (d.open) ProgramLine(port, speed, parity, dataBits, stopBits);
}

void SendChar(uint8_t c) {
  if (!d.open || d.tx.empty()) return;
  const int next = Next(d.txWrite, d.txLast);
  for (int tries = 0; next == d.txRead && tries < kTransmitTries; ++tries) pc::Delay(1);
  if (next != d.txRead) {
    d.tx[d.txWrite] = c;
    d.txWrite = next;
  }
  TxInterruptOn();
}

void SendString(std::string_view s) {
  for (char c : s) SendChar(uint8_t(c));
}

bool ReceiveChar(uint8_t& c) {
  d.lineStatus &= ~kOverrun;
  if (d.rxRead == d.rxWrite) {
    c = 0;
    return false;
  }
  c = d.rx[d.rxRead];
  d.rxRead = Next(d.rxRead, d.rxLast);
  pc::DisableInterrupts();
  --d.rxCount;
  pc::EnableInterrupts();
  if (!d.receiveOpen && d.rxCount <= d.resumeLevel) {
    if (d.xoffSent) {
      d.xonPending = true;
      d.xoffSent = false;
      TxInterruptOn();
    }
    d.receiveOpen = true;
  }
  return true;
}

bool CharWaiting() { return d.rxRead != d.rxWrite; }

int ReceivedCount() { return d.rxCount; }

bool CarrierPresent() { return d.open && (pc::In(Reg(kMsr)) & kMsrCarrier); }

void SendBreak() {
  if (!d.open) return;
  const uint8_t lcr = pc::In(Reg(kLcr));
  pc::Out(Reg(kLcr), (lcr & ~kDlab) | kBreakBit);
  pc::Delay(uint16_t(BreakLength * 10));
  pc::Out(Reg(kLcr), lcr);
}

void PurgeInput() {
  uint32_t wait = d.speed ? 10000u / d.speed : 0;
  if (wait == 0) wait = 3;
  uint8_t c;
  // Quiet means no byte at all: flow control swallowed by the handler is
  // traffic too.
  for (;;) {
    const uint32_t seen = d.rxSeen;
    pc::Delay(uint16_t(wait));
    if (!ReceiveChar(c) && d.rxSeen == seen) break;
    while (ReceiveChar(c)) {}
  }
}

void SetPortConfig(int port, int base, int irq, int vector) {
  if (port < 1 || port > 4) return;
  const PortEntry& builtIn = kPortTable[port - 1];
  PortEntry& e = d.table[port - 1];
  e.base = base == -1 ? builtIn.base : uint16_t(base);
  e.irq = irq == -1 ? builtIn.irq : uint8_t(irq & 15);
  e.vector = vector == -1 ? builtIn.vector : uint8_t(vector);
  pc::PokeW(pc::bda::kSegment, pc::bda::ComPort(port), e.base);
}

bool PortKnownToBios(int port) {
  return port >= 1 && port <= 3 && pc::PeekW(pc::bda::kSegment, pc::bda::ComPort(port)) != 0;
}

uint8_t SavedLcr() { return d.saved.lcr; }
uint8_t SavedDll() { return d.saved.dll; }

}  // namespace serial
