// A line device: what sits behind one emulated UART (a tty, a network serial
// server, a raw TCP stream, the simulated world, or a test loopback).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pc {

struct LineSettings {
  uint32_t baud = 2400;
  uint8_t dataBits = 8;  // 5..8
  char parity = 'N';     // 'N', 'E', 'O', 'M', 'S'
  uint8_t stopBits = 1;  // 1 or 2
  bool operator==(const LineSettings&) const = default;
};

class LineDevice {
 public:
  virtual ~LineDevice() = default;
  virtual void Configure(const LineSettings& settings) = 0;
  virtual void SetDtr(bool on) = 0;
  virtual void SetRts(bool on) = 0;
  virtual void SetBreak(bool on) = 0;
  virtual bool Carrier() = 0;
  // Non-blocking. Return the number of bytes moved (0 when none).
  virtual size_t Read(uint8_t* buffer, size_t max) = 0;
  virtual size_t Write(const uint8_t* data, size_t count) = 0;
  // A descriptor to sleep on in poll(), or -1.
  virtual int Fd() const { return -1; }
  // Called at every safe point with the platform's monotonic time, so that
  // simulated parties can move on.
  virtual void Advance(uint64_t /*nowMicros*/) {}
  // Microseconds until the device has something new to say by itself (a
  // simulated party's next timed event); UINT64_MAX when it only reacts.
  virtual uint64_t MicrosToNextEvent(uint64_t /*nowMicros*/) { return UINT64_MAX; }
  // The program gives the port back. dtrUp: DTR stays raised, so a modem
  // keeps its connection for the next program.
  virtual void Release(bool dtrUp) { (void)dtrUp; }
  // The speed and format the line had when the device was opened, when the
  // device can tell (a serial port keeps them from the program before).
  virtual bool CurrentSettings(LineSettings& settings) { (void)settings; return false; }
  // Why the device stopped working while it was open (the server went away,
  // the connection was reset); empty while it works.
  virtual std::string Lost() const { return {}; }
};

// Opens the device a port name maps to on Linux: a tty path,
// "rfc2217://host:port", "tcp://host:port", "sim:" or "sim:FILE". Returns
// nullptr (and an explanation in error) when it cannot be opened.
std::unique_ptr<LineDevice> OpenLineDevice(const std::string& portName, std::string& error);

// The simulated world in this process ("sim:" / "sim:FILE"; an empty file
// name means the built-in world).
std::unique_ptr<LineDevice> OpenSimWorldLine(const std::string& scenarioFile, std::string& error);

}  // namespace pc
