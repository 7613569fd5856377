// The server side of the Telnet Com Port Control option (RFC 2217) for one
// telephone line: the client's SET-* commands set the line's speed and
// format, SET-CONTROL its DTR, RTS and BREAK; every command is answered with
// the value now in force, and the carrier is reported by NOTIFY-MODEMSTATE.
#pragma once

#include <string>
#include <string_view>

#include "codec/telnet.h"
#include "netsim/world.h"

namespace netsim {

class ComPortSession {
 public:
  // A line taken over from an earlier client keeps its settings and DTR.
  explicit ComPortSession(Line& line);

  // Bytes from the client's connection.
  void Receive(const uint8_t* raw, size_t count);
  // What the line has for the client goes to the output; a carrier change
  // is notified.
  void Pump();
  // Bytes waiting to go to the client.
  std::string& Output() { return telnet_.Output(); }

 private:
  void Command(uint8_t code, std::string_view value);
  void Control(uint8_t value);
  void Answer(uint8_t code, std::string_view value);
  void AnswerByte(uint8_t code, uint8_t value) { Answer(code, std::string(1, char(value))); }
  void SetFormat(uint8_t code, uint8_t value);
  uint8_t ModemState() const;

  Line& line_;
  codec::Telnet telnet_;
  bool rts_ = true;
  bool carrier_ = false;
  bool suspended_ = false;  // the client asked us to hold the data
  uint8_t modemMask_ = 0xFF;
  uint8_t flow_ = 1, inboundFlow_ = 14;
};

}  // namespace netsim
