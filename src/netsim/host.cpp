/*
 * Holds the dialogue with a caller as a state machine driven by step_. Start shows the banner
 * after a delay and picks the first question; from then on Input collects bytes into a line and
 * Answered moves from name to password to commands, skipping what the host does not ask for. A
 * seat, when given, is occupied from construction to destruction.
 */
#include "netsim/host.h"

#include <algorithm>

#include "codec/upper_case.h"
#include "netsim/text.h"

namespace netsim {

namespace {

constexpr size_t kMaxTyped = 64;
constexpr int kPasswordTries = 3;
constexpr uint32_t kHangUpMs = 500;
// Compared with the whole upper-cased line, so the entries must be in capitals.
constexpr std::string_view kGoodbyes[] = {"G", "BYE", "OFF", "LOGOFF", "GOODBYE"};
constexpr std::string_view kMenu = "\r\n[G]oodbye  [?] this list\r\nCommand: ";

}  // namespace

std::string DefaultBanner(const std::string& name) {
  const std::string esc = "\x1b[";
  // The 8 is four blanks on each side of the name: a name of 3 characters gets a bar of 11.
  const std::string bar(name.size() + 8, char(0xCD));  // double line
  return esc + "0m" + esc + "2J" + esc + "H" + esc + "1;36m" + char(0xC9) + bar + char(0xBB) +
         "\r\n" + char(0xBA) + esc + "1;33m    " + name + "    " + esc + "1;36m" + char(0xBA) +
         "\r\n" + char(0xC8) + bar + char(0xBC) + esc + "0m\r\n" + esc + "0;37m" +
         "A bulletin board system of the PC Pursuit years" + esc + "0m\r\n";
}

HostSession::HostSession(Line& line, const Host& host, const void* seat)
    : Party(line), host_(host), seat_(seat), typed_(kMaxTyped) {
  if (seat_) world().Occupy(seat_);
}

HostSession::~HostSession() {
  if (seat_) world().Vacate(seat_);
}

// Until the timer fires step_ stays Waiting, so bytes typed before the banner are dropped.
void HostSession::Start() {
  After(timing().banner, [this] {
    Say(host_.banner.empty() ? DefaultBanner(host_.name) : Wire(host_.banner));
    step_ = host_.askName ? Step::Name : host_.askPassword ? Step::Password : Step::Commands;
    if (step_ == Step::Commands) Welcome();
    else Ask();
  });
}

void HostSession::Ask() {
  Say(step_ == Step::Name ? "\r\n\r\nWhat is your name? " : "\r\nPassword: ");
}

void HostSession::Input(uint8_t byte) {
  if (step_ == Step::Waiting || step_ == Step::Gone) return;
  const TypedLine::Took took = typed_.Take(byte);
  if (took == TypedLine::Took::Line) Answered(Trim(typed_.Finish()));
  else Say(Echo(took, byte, step_ == Step::Password ? '.' : 0));
}

void HostSession::Answered(const std::string& text) {
  switch (step_) {
    case Step::Name:
      if (text.empty()) return Ask();
      user_ = text;
      step_ = host_.askPassword ? Step::Password : Step::Commands;
      return step_ == Step::Commands ? Welcome() : Ask();
    case Step::Password:
      if (host_.password.empty() || text == host_.password) {
        step_ = Step::Commands;
        return Welcome();
      }
      Say("\r\nThat password is not right.");
      // The first two wrong passwords ask again; the third leaves the switch and ends the call.
      if (++tries_ < kPasswordTries) return Ask();
      break;
    case Step::Commands:
      if (std::find(std::begin(kGoodbyes), std::end(kGoodbyes), codec::UpperCased(text)) == std::end(kGoodbyes))
        return Say(std::string(kMenu));
      Say("\r\nThanks for calling " + host_.name + ". Goodbye!\r\n");
      break;
    default: return;
  }
  // Set before the timer starts, so that input in the last half second is ignored and cannot
  // schedule a second hang-up.
  step_ = Step::Gone;
  After(kHangUpMs, [this] { HangUpCall(); });
}

void HostSession::Welcome() {
  if (!host_.welcome.empty()) Say(Wire(host_.welcome));
  else Say("\r\n\r\nWelcome to " + host_.name + (user_.empty() ? "" : ", " + user_) + "!\r\n");
  Say(std::string(kMenu));
}

}  // namespace netsim
