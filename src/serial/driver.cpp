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
constexpr size_t kReceiveBlock = 256;  // bytes the receive interrupt takes at once at most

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

// The state of the driver and of the one port it drives.
Driver g_driver;

uint16_t Reg(uint16_t offset) { return uint16_t(g_driver.hw.base + offset); }
uint16_t PicMaskPort() { return g_driver.hw.irq < 8 ? 0x21 : 0xA1; }
uint8_t PicBit() { return uint8_t(1u << (g_driver.hw.irq & 7)); }

void SendEoi() {
  if (g_driver.hw.irq >= 8) pc::Out(0xA0, kEoi);
  pc::Out(0x20, kEoi);
}

void TxInterruptOn() {
  const uint8_t ier = pc::In(Reg(kIer));
  if (!(ier & kIerTx)) pc::Out(Reg(kIer), ier | kIerTx);
}

void TxInterruptOff() { pc::Out(Reg(kIer), pc::In(Reg(kIer)) & ~kIerTx); }

int Next(int index, int last) { return index >= last ? 0 : index + 1; }

// One received byte: XON and XOFF hold and release sending, the rest goes
// into the ring (or is lost to an overrun), and a ring filled to the stop
// level sends XOFF.
void Store(uint8_t c) {
  ++g_driver.rxSeen;
  if (c == kXoff) { g_driver.transmitHeld = true; return; }
  if (c == kXon) { g_driver.transmitHeld = false; TxInterruptOn(); return; }
  if (g_driver.lineStatus & kOverrun) return;
  const int next = Next(g_driver.rxWrite, g_driver.rxLast);
  if (next == g_driver.rxRead) { g_driver.lineStatus |= kOverrun; return; }
  g_driver.rx[g_driver.rxWrite] = c;
  g_driver.rxWrite = next;
  ++g_driver.rxCount;
  const bool full = g_driver.rxCount >= g_driver.stopLevel;
  if (full && (!g_driver.xoffSent || g_driver.rxCount == g_driver.secondStopLevel)) {
    g_driver.xoffPending = true;
    g_driver.xonPending = false;
    TxInterruptOn();
    g_driver.receiveOpen = false;
  }
}

// Every byte the UART holds, taken in one read; each goes through Store as
// if an interrupt of its own had brought it.
void Received() {
  TxInterruptOn();
  uint8_t bytes[kReceiveBlock];
  const size_t n = pc::ReadReceived(Reg(kRbr), bytes, kReceiveBlock);
  for (size_t i = 0; i < n; ++i) Store(bytes[i]);
}

// Our own XOFF and XON go straight out, ahead of the buffer and even while
// the far end holds us: an XON queued behind held bytes would leave both ends
// waiting for each other for good.
void TransmitterEmpty() {
  if (g_driver.xoffPending) {
    pc::Out(Reg(kThr), kXoff);
    g_driver.xoffPending = false;
    g_driver.xoffSent = true;
  } else if (g_driver.xonPending) {
    pc::Out(Reg(kThr), kXon);
    g_driver.xonPending = false;
  } else if (g_driver.txRead == g_driver.txWrite || g_driver.transmitHeld) {
    TxInterruptOff();
  } else {
    pc::Out(Reg(kThr), g_driver.tx[g_driver.txRead]);
    g_driver.txRead = Next(g_driver.txRead, g_driver.txLast);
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
      case 6: g_driver.lineStatus = pc::In(Reg(kLsr)) & kLineErrors; break;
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
  g_driver.speed = uint16_t(speed);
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
  g_driver.receiveOpen = true;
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
  g_driver = Driver{};  // also copies the built-in port table into the working table
  g_driver.rxLast = rxSize > 0 ? rxSize - 1 : 4095;
  g_driver.txLast = txSize > 0 ? txSize - 1 : 1131;
  g_driver.resumeLevel = resumeLevel > 0 ? resumeLevel : g_driver.rxLast / 4;
  g_driver.stopLevel = stopLevel > 0 ? stopLevel : (g_driver.rxLast / 4) * 3;
  g_driver.secondStopLevel = secondStopLevel > 0 ? secondStopLevel : (g_driver.rxLast / 10) * 9;
  g_driver.rx.assign(size_t(g_driver.rxLast) + 1, 0);
  g_driver.tx.assign(size_t(g_driver.txLast) + 1, 0);
}

bool OpenPort(int port, uint32_t speed, char parity, int dataBits, int stopBits) {
  if (g_driver.open) ClosePort(false);
  g_driver.port = std::clamp(port, 1, 4);
  g_driver.hw = g_driver.table[g_driver.port - 1];
  if (pc::In(Reg(kIir)) & 0xF8) return false;
  g_driver.saved.picMask = pc::In(PicMaskPort());
  pc::Out(PicMaskPort(), g_driver.saved.picMask | PicBit());
  g_driver.saved.lcr = pc::In(Reg(kLcr));
  g_driver.saved.mcr = pc::In(Reg(kMcr));
  g_driver.saved.ier = pc::In(Reg(kIer));
  pc::Out(Reg(kLcr), kDlab);
  g_driver.saved.dll = pc::In(Reg(kDll));
  g_driver.saved.dlm = pc::In(Reg(kDlm));
  g_driver.saved.vector = pc::GetIntVec(g_driver.hw.vector);
  pc::SetIntVec(g_driver.hw.vector, pc::HandlerAddress(SerialInterrupt));
  ProgramLine(g_driver.port, speed, parity, dataBits, stopBits);
  g_driver.open = true;
  return true;
}

void ClosePort(bool dropDtr) {
  if (!g_driver.open) return;
  pc::DisableInterrupts();
  pc::Out(PicMaskPort(), g_driver.saved.picMask);
  pc::Out(Reg(kLcr), kDlab);
  pc::Out(Reg(kDll), g_driver.saved.dll);
  pc::Out(Reg(kDlm), g_driver.saved.dlm);
  pc::Out(Reg(kLcr), g_driver.saved.lcr & ~kDlab);
  pc::Out(Reg(kIer), g_driver.saved.ier);
  pc::Out(Reg(kLcr), g_driver.saved.lcr);
  pc::Out(Reg(kMcr), dropDtr ? (g_driver.saved.mcr & ~kMcrDtr) : (g_driver.saved.mcr | kMcrDtr));
  pc::SetIntVec(g_driver.hw.vector, g_driver.saved.vector);
  pc::EnableInterrupts();
  g_driver.open = false;
  g_driver.xoffSent = false;
  g_driver.xonPending = false;
  g_driver.receiveOpen = false;
}

bool PortIsOpen() { return g_driver.open; }

void SetLineParams(int port, uint32_t speed, char parity, int dataBits, int stopBits) {
  if (g_driver.open) ProgramLine(port, speed, parity, dataBits, stopBits);
}

void SendChar(uint8_t c) {
  if (!g_driver.open || g_driver.tx.empty()) return;
  const int next = Next(g_driver.txWrite, g_driver.txLast);
  for (int tries = 0; next == g_driver.txRead && tries < kTransmitTries; ++tries) pc::Delay(1);
  if (next != g_driver.txRead) {
    g_driver.tx[g_driver.txWrite] = c;
    g_driver.txWrite = next;
  }
  TxInterruptOn();
}

void SendString(std::string_view s) {
  for (char c : s) SendChar(uint8_t(c));
}

bool ReceiveChar(uint8_t& c) {
  g_driver.lineStatus &= ~kOverrun;
  if (g_driver.rxRead == g_driver.rxWrite) {
    c = 0;
    return false;
  }
  c = g_driver.rx[g_driver.rxRead];
  g_driver.rxRead = Next(g_driver.rxRead, g_driver.rxLast);
  pc::DisableInterrupts();
  --g_driver.rxCount;
  pc::EnableInterrupts();
  if (!g_driver.receiveOpen && g_driver.rxCount <= g_driver.resumeLevel) {
    if (g_driver.xoffSent) {
      g_driver.xonPending = true;
      g_driver.xoffSent = false;
      TxInterruptOn();
    }
    g_driver.receiveOpen = true;
  }
  return true;
}

bool CharWaiting() { return g_driver.rxRead != g_driver.rxWrite; }

int ReceivedCount() { return g_driver.rxCount; }

bool CarrierPresent() { return g_driver.open && (pc::In(Reg(kMsr)) & kMsrCarrier); }

void SendBreak() {
  if (!g_driver.open) return;
  const uint8_t lcr = pc::In(Reg(kLcr));
  pc::Out(Reg(kLcr), (lcr & ~kDlab) | kBreakBit);
  pc::Delay(uint16_t(BreakLength * 10));
  pc::Out(Reg(kLcr), lcr);
}

void PurgeInput() {
  uint32_t wait = g_driver.speed ? 10000u / g_driver.speed : 0;
  if (wait == 0) wait = 3;
  uint8_t c;
  // Quiet means no byte at all: flow control swallowed by the handler is
  // traffic too.
  for (;;) {
    const uint32_t seen = g_driver.rxSeen;
    pc::Delay(uint16_t(wait));
    if (!ReceiveChar(c) && g_driver.rxSeen == seen) break;
    while (ReceiveChar(c)) {}
  }
}

void SetPortConfig(int port, int base, int irq, int vector) {
  if (port < 1 || port > 4) return;
  const PortEntry& builtIn = kPortTable[port - 1];
  PortEntry& e = g_driver.table[port - 1];
  e.base = base == -1 ? builtIn.base : uint16_t(base);
  e.irq = irq == -1 ? builtIn.irq : uint8_t(irq & 15);
  e.vector = vector == -1 ? builtIn.vector : uint8_t(vector);
  pc::PokeW(pc::bda::kSegment, pc::bda::ComPort(port), e.base);
}

bool PortKnownToBios(int port) {
  return port >= 1 && port <= 3 && pc::PeekW(pc::bda::kSegment, pc::bda::ComPort(port)) != 0;
}

uint8_t SavedLcr() { return g_driver.saved.lcr; }
uint8_t SavedDll() { return g_driver.saved.dll; }

}  // namespace serial
