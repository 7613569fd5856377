// The Telnet layer of the RFC 2217 client: option negotiation by the Q
// method, IAC doubling, sub-negotiations and CR NUL outside binary mode.
#include "codec/telnet.h"

#include <gtest/gtest.h>

namespace {

using codec::Telnet;
namespace t = codec::telnet;

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  // Appending one char at a time keeps zero bytes, which a C string would end at.
  for (int c : b) s += char(c);
  return s;
}

std::string Feed(Telnet& telnet, const std::string& raw) {
  std::string data;
  telnet.Receive(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), data);
  return data;
}

std::string TakeOutput(Telnet& telnet) {
  std::string out;
  // The swap leaves the output buffer empty, so each check sees only what was sent since the last
  // one.
  out.swap(telnet.Output());
  return out;
}

TEST(Telnet, UnknownOptionsAreRefused) {
  Telnet telnet;
  Feed(telnet, Bytes({t::kIac, t::kDo, 24, t::kIac, t::kWill, 31}));
  // A DO is refused with WONT and a WILL with DONT, each naming the same option.
  EXPECT_EQ(TakeOutput(telnet), Bytes({t::kIac, t::kWont, 24, t::kIac, t::kDont, 31}));
  Feed(telnet, Bytes({t::kIac, t::kDont, 24, t::kIac, t::kWont, 31}));
  EXPECT_EQ(TakeOutput(telnet), "");  // already off: no answer, no loop
}

TEST(Telnet, ARequestIsAgreedOnceWithoutLooping) {
  Telnet telnet;
  telnet.RequestUs(t::kComPort);
  EXPECT_EQ(TakeOutput(telnet), Bytes({t::kIac, t::kWill, t::kComPort}));
  // Our WILL is out but unanswered, hence WantYes rather than Yes.
  EXPECT_EQ(telnet.Us(t::kComPort), Telnet::Q::WantYes);
  int changes = 0;
  telnet.onOptionChange = [&](uint8_t) { ++changes; };
  // The first DO is the answer to our WILL and so gets no reply. The second finds the option
  // already on and changes nothing, hence one change reported.
  Feed(telnet, Bytes({t::kIac, t::kDo, t::kComPort, t::kIac, t::kDo, t::kComPort}));
  EXPECT_EQ(telnet.Us(t::kComPort), Telnet::Q::Yes);
  EXPECT_EQ(TakeOutput(telnet), "");
  EXPECT_EQ(changes, 1);
  // Switching off an option that is on does need an answer: a single WONT.
  Feed(telnet, Bytes({t::kIac, t::kDont, t::kComPort}));
  EXPECT_EQ(telnet.Us(t::kComPort), Telnet::Q::No);
  EXPECT_EQ(TakeOutput(telnet), Bytes({t::kIac, t::kWont, t::kComPort}));
}

TEST(Telnet, ARefusedRequestEndsInNo) {
  Telnet telnet;
  telnet.RequestHim(t::kBinary);
  // Drops the request itself, so that the last check sees only the reaction to the refusal.
  TakeOutput(telnet);
  Feed(telnet, Bytes({t::kIac, t::kWont, t::kBinary}));
  EXPECT_EQ(telnet.Him(t::kBinary), Telnet::Q::No);
  EXPECT_EQ(TakeOutput(telnet), "");
}

TEST(Telnet, AcceptedOffersAreAnsweredOnce) {
  Telnet telnet;
  // Accept sends nothing by itself; the one DO expected below answers the first WILL.
  telnet.Accept(t::kEcho, false, true);
  Feed(telnet, Bytes({t::kIac, t::kWill, t::kEcho, t::kIac, t::kWill, t::kEcho}));
  EXPECT_EQ(TakeOutput(telnet), Bytes({t::kIac, t::kDo, t::kEcho}));
  EXPECT_EQ(telnet.Him(t::kEcho), Telnet::Q::Yes);
}

TEST(Telnet, DataAndSubnegotiationsSplitAnywhere) {
  Telnet telnet;
  std::string option, payload;
  telnet.onSubnegotiation = [&](uint8_t o, std::string_view p) {
    option = std::to_string(o);
    payload = std::string(p);
  };
  // A doubled IAC stands for one 0xFF byte, in plain data as well as inside the sub-negotiation,
  // where only IAC SE ends the payload.
  const std::string raw = "a" + Bytes({t::kIac, t::kIac}) + "b" +
                          Bytes({t::kIac, t::kSb, t::kComPort, 107, t::kIac, t::kIac, 0x80, t::kIac, t::kSe}) + "c";
  std::string data;
  // One byte per call puts every IAC and its command in different calls, so the parser must keep
  // its state between them.
  for (char c : raw) data += Feed(telnet, std::string(1, c));
  // The literal is split because b and c are hex digits and would be read as part of the \xFF
  // escape.
  EXPECT_EQ(data, "a\xFF" "bc");
  EXPECT_EQ(option, "44");
  EXPECT_EQ(payload, Bytes({107, 0xFF, 0x80}));
}

TEST(Telnet, CrNulOutsideBinaryMode) {
  Telnet telnet;
  const std::string crNul = Bytes({'\r', 0, 'x', 0});
  // Only the NUL right after CR is dropped; the one after 'x' is data.
  EXPECT_EQ(Feed(telnet, crNul), Bytes({'\r', 'x', 0}));
  const uint8_t out[] = {'\r', 0xFF, 'y'};
  telnet.SendData(out, sizeof out);
  EXPECT_EQ(TakeOutput(telnet), Bytes({'\r', 0, 0xFF, 0xFF, 'y'}));

  // Each direction is negotiated separately, so both are switched to binary before the same bytes
  // are tried again.
  telnet.RequestUs(t::kBinary);
  telnet.RequestHim(t::kBinary);
  Feed(telnet, Bytes({t::kIac, t::kDo, t::kBinary, t::kIac, t::kWill, t::kBinary}));
  TakeOutput(telnet);
  EXPECT_EQ(Feed(telnet, crNul), crNul);
  telnet.SendData(out, sizeof out);
  // Binary mode ends the NUL after CR, but 0xFF is still doubled.
  EXPECT_EQ(TakeOutput(telnet), Bytes({'\r', 0xFF, 0xFF, 'y'}));
}

TEST(Telnet, SubnegotiationValuesAreEscaped) {
  Telnet telnet;
  // Each 0xFF is doubled on its own, so the two at the end of the value go out as four before IAC
  // SE.
  telnet.SendSubnegotiation(t::kComPort, Bytes({1, 0, 0, 0xFF, 0xFF}));
  EXPECT_EQ(TakeOutput(telnet),
            Bytes({t::kIac, t::kSb, t::kComPort, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, t::kIac, t::kSe}));
}

}  // namespace
