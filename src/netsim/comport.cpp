/*
 * Translates between a Telnet client and a telephone line. Receive lets the Telnet layer separate
 * data from negotiation: data goes to the line, and com port subnegotiations come back through a
 * callback to Command, which changes the line or the session and replies. Pump works the other
 * way, reporting a carrier change before it sends the line's waiting data. Replies and data both
 * leave through the Telnet layer's output buffer.
 */
#include "netsim/comport.h"

namespace netsim {

namespace {

using namespace codec::telnet;

// Codes as the client sends them. Answer adds kServer, so a reply to kBaudRate (1) carries 101.
enum : uint8_t {
  kSignature = 0, kBaudRate = 1, kDataSize = 2, kParity = 3, kStopSize = 4, kControl = 5,
  kNotifyModemState = 7, kSuspend = 8, kResume = 9, kLineStateMask = 10, kModemStateMask = 11,
  kPurge = 12, kServer = 100,
};
constexpr uint8_t kCarrier = 0x80, kDsrCts = 0x30, kCarrierChanged = 0x08;
constexpr size_t kChunk = 4096;
constexpr std::string_view kParities = "NOEMS";  // RFC 2217 parity codes 1..5

// Network byte order: 2400 becomes the bytes 00 00 09 60.
std::string BigEndian(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

}  // namespace

ComPortSession::ComPortSession(Line& line) : line_(line), carrier_(line.Carrier()) {
  // The callback captures this, so the session must stay at the same address while telnet_ can
  // call it.
  telnet_.onSubnegotiation = [this](uint8_t option, std::string_view payload) {
    if (option == kComPort && !payload.empty()) Command(uint8_t(payload[0]), payload.substr(1));
  };
  for (uint8_t option : {kBinary, kSuppressGoAhead, kComPort}) telnet_.Accept(option, true, true);
  telnet_.RequestUs(kBinary);
  telnet_.RequestHim(kBinary);
  telnet_.RequestUs(kSuppressGoAhead);
  telnet_.RequestHim(kComPort);
  AnswerByte(kNotifyModemState, ModemState());  // a client knows the carrier from the start
}

void ComPortSession::Receive(const uint8_t* raw, size_t count) {
  std::string data;
  telnet_.Receive(raw, count, data);
  line_.Receive(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

void ComPortSession::Pump() {
  const bool carrier = line_.Carrier();
  if (carrier != carrier_) {
    // Remembered even when the mask suppresses the notice, so a masked change is not reported
    // later when the client widens its mask.
    carrier_ = carrier;
    // Either mask bit is enough. Gaining the carrier sends 0xB8, losing it 0x38; ModemState itself
    // leaves the change bit out.
    if (modemMask_ & (kCarrier | kCarrierChanged)) AnswerByte(kNotifyModemState, ModemState() | kCarrierChanged);
  }
  uint8_t buffer[kChunk];
  // While suspended, nothing is read here and the data stays with the line until the client
  // resumes.
  for (size_t n; !suspended_ && (n = line_.Read(buffer, sizeof buffer)) > 0;) telnet_.SendData(buffer, n);
}

uint8_t ComPortSession::ModemState() const { return uint8_t((line_.Carrier() ? kCarrier : 0) | kDsrCts); }

void ComPortSession::Answer(uint8_t code, std::string_view value) {
  telnet_.SendSubnegotiation(kComPort, std::string(1, char(code + kServer)) + std::string(value));
}

void ComPortSession::Command(uint8_t code, std::string_view value) {
  const uint8_t v = value.empty() ? 0 : uint8_t(value[0]);
  switch (code) {
    case kSignature: if (value.empty()) Answer(kSignature, "pcpsim simulated PC Pursuit world"); break;
    case kBaudRate: {
      // A value shorter than four bytes is ignored without a reply. A speed of 0 is a question:
      // the settings stay and the current speed is returned.
      if (value.size() < 4) break;
      const uint32_t baud = uint32_t(uint8_t(value[0])) << 24 | uint32_t(uint8_t(value[1])) << 16 |
                            uint32_t(uint8_t(value[2])) << 8 | uint8_t(value[3]);
      pc::LineSettings s = line_.settings();
      if (baud) s.baud = baud;
      line_.Configure(s);
      Answer(kBaudRate, BigEndian(s.baud));
      break;
    }
    case kDataSize: case kParity: case kStopSize: SetFormat(code, v); break;
    case kControl: if (!value.empty()) Control(v); break;
    case kNotifyModemState: AnswerByte(kNotifyModemState, ModemState()); break;
    case kSuspend: suspended_ = true; break;
    case kResume: suspended_ = false; break;
    case kLineStateMask: AnswerByte(kLineStateMask, v); break;
    case kModemStateMask: modemMask_ = v; AnswerByte(kModemStateMask, v); break;
    case kPurge: AnswerByte(kPurge, v); break;  // nothing waits in a buffer of ours
    default: break;
  }
}

// Data size, parity and stop size: 0 asks, anything else sets when valid.
void ComPortSession::SetFormat(uint8_t code, uint8_t v) {
  // Starts from the current settings, so an invalid value changes nothing and the reply shows what
  // is in force: asking for 9 data bits on an 8-bit line returns 8. Stop size 3, which is 1.5 bits
  // in the RFC, is kept and answered as 2.
  pc::LineSettings s = line_.settings();
  if (code == kDataSize && v >= 5 && v <= 8) s.dataBits = v;
  if (code == kParity && v >= 1 && v <= kParities.size()) s.parity = kParities[v - 1];
  if (code == kStopSize && v >= 1 && v <= 3) s.stopBits = v == 1 ? 1 : 2;
  line_.Configure(s);
  uint8_t now = s.dataBits;
  // Turns the parity letter back into its code: 'E' is at index 2, so the reply is 3.
  if (code == kParity) now = uint8_t(kParities.find(s.parity) + 1);
  if (code == kStopSize) now = s.stopBits;
  AnswerByte(code, now);
}

// Values come in groups, a question followed by its settings: 4 to 6 for BREAK, 7 to 9 for DTR, 10
// to 12 for RTS, 13 to 16 for inbound flow. BREAK and DTR act on the line; RTS and the flow
// choices are just remembered for later questions. Unlisted values are echoed without effect.
void ComPortSession::Control(uint8_t v) {
  switch (v) {
    case 0: AnswerByte(kControl, flow_); break;                        // ask outbound flow control
    case 1: case 2: case 3: flow_ = v; AnswerByte(kControl, v); break;  // in-band only: data passes
    case 4: AnswerByte(kControl, line_.Breaking() ? 5 : 6); break;
    case 5: case 6: line_.SetBreak(v == 5); AnswerByte(kControl, v); break;
    case 7: AnswerByte(kControl, line_.Dtr() ? 8 : 9); break;
    case 8: case 9: line_.SetDtr(v == 8); AnswerByte(kControl, v); break;
    case 10: AnswerByte(kControl, rts_ ? 11 : 12); break;
    case 11: case 12: rts_ = v == 11; AnswerByte(kControl, v); break;
    case 13: AnswerByte(kControl, inboundFlow_); break;
    case 14: case 15: case 16: inboundFlow_ = v; AnswerByte(kControl, v); break;
    default: AnswerByte(kControl, v); break;
  }
}

}  // namespace netsim
