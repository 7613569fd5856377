// The interrupt-driven driver of one 8250-family UART (COM1..COM4): receive
// and transmit ring buffers, XON/XOFF both ways, carrier, BREAK. Every other
// part of the program reaches the line through these operations only.
#pragma once

#include <cstdint>
#include <string_view>

namespace serial {

inline constexpr uint8_t kXon = 0x11;
inline constexpr uint8_t kXoff = 0x13;

// Length of a BREAK in units of 10 ms (the driver starts with 500).
extern uint16_t BreakLength;

// Once at start-up, before any other operation. Sizes and levels of 0 take
// the defaults (4096 and 1132 bytes; resume at a quarter, stop at three
// quarters and again at nine tenths of the receive buffer).
void SerialInit(int rxSize, int txSize, int stopLevel, int secondStopLevel, int resumeLevel);

// Takes over the port (1..4); false when no UART answers at its address.
// An open port is first closed with DTR kept up.
bool OpenPort(int port, uint32_t speed, char parity, int dataBits, int stopBits);
// Gives the port back as it was found; DTR low when dropDtr, else high.
void ClosePort(bool dropDtr);
bool PortIsOpen();
// Speed (110..57600) and format of the open port; raises DTR and RTS and
// re-enables the UART's interrupts.
void SetLineParams(int port, uint32_t speed, char parity, int dataBits, int stopBits);

// Queue bytes for sending; they wait only while the transmit buffer is full
// (then at most about 500 ms per byte before the byte is dropped).
void SendChar(uint8_t c);
void SendString(std::string_view s);
// Takes the next received byte; false (and c = 0) when none is waiting.
bool ReceiveChar(uint8_t& c);
bool CharWaiting();
// How many received bytes the buffer holds.
int ReceivedCount();
bool CarrierPresent();
void SendBreak();
// Discards received bytes until the line has been quiet for about one
// character time.
void PurgeInput();

// Sets the working-table entry of port 1..4 (-1 takes the built-in value)
// and writes the base address into the BIOS port table.
void SetPortConfig(int port, int base, int irq, int vector);
// Port 1..3 with an address in the BIOS port table (port 4 never).
bool PortKnownToBios(int port);

// Line control and divisor latch low bytes found on the port by the last
// OpenPort.
uint8_t SavedLcr();
uint8_t SavedDll();

}  // namespace serial
