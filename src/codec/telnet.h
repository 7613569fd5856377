// The Telnet layer of both ends of RFC 2217 (the line device's client and
// the simulated world's server side): the byte stream parser, IAC doubling,
// and option negotiation by the "Q method" of RFC 1143, so that each side's
// state of an option is always known and requests never loop.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace codec {

namespace telnet {
inline constexpr uint8_t kSe = 240, kSb = 250, kWill = 251, kWont = 252, kDo = 253, kDont = 254, kIac = 255;
inline constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kTerminalType = 24, kNaws = 31,
                         kComPort = 44;
// The first byte of a TERMINAL-TYPE sub-negotiation: the answer, the request.
inline constexpr uint8_t kIs = 0, kSend = 1;
}  // namespace telnet

class Telnet {
 public:
  enum class Q : uint8_t { No, Yes, WantNo, WantYes };

  // Called with the option and the payload (IAC IAC undone) of each
  // sub-negotiation, and when an option of either side changes state.
  std::function<void(uint8_t option, std::string_view payload)> onSubnegotiation;
  std::function<void(uint8_t option)> onOptionChange;

  // Options this side agrees to when the peer asks (us: we will; him: the
  // peer may).
  void Accept(uint8_t option, bool us, bool him);
  // Ask for an option to be enabled on our side (WILL) or the peer's (DO).
  void RequestUs(uint8_t option);
  void RequestHim(uint8_t option);
  Q Us(uint8_t option) const { return options_[option].us; }
  Q Him(uint8_t option) const { return options_[option].him; }

  // Network bytes in; data bytes appended to data.
  void Receive(const uint8_t* raw, size_t count, std::string& data);
  // Data bytes out, escaped, appended to the output.
  void SendData(const uint8_t* data, size_t count);
  void SendSubnegotiation(uint8_t option, std::string_view payload);
  // What is waiting to go to the network.
  std::string& Output() { return output_; }

 private:
  struct Option {
    Q us = Q::No, him = Q::No;
    bool usOpposite = false, himOpposite = false;
    bool acceptUs = false, acceptHim = false;
  };
  enum class State : uint8_t { Data, Iac, Command, Sb, SbIac };

  void Command(uint8_t verb, uint8_t option);
  void Enabled(Q& q, bool& opposite, bool accept, uint8_t yes, uint8_t no, uint8_t option);
  void Disabled(Q& q, bool& opposite, uint8_t yes, uint8_t no, uint8_t option);
  void Request(Q& q, bool& opposite, uint8_t yes, uint8_t option);
  void Send(uint8_t verb, uint8_t option);
  void Changed(uint8_t option) {
    if (onOptionChange) onOptionChange(option);
  }

  std::array<Option, 256> options_{};
  State state_ = State::Data;
  uint8_t verb_ = 0;
  bool afterCr_ = false;
  std::string sub_;
  std::string output_;
};

}  // namespace codec
