// The modem's calls: dialling, the result messages of each outcome in Hayes
// or Racal-Vadic words, the connection and its end.
#include "netsim/modem.h"

#include <algorithm>

#include "netsim/text.h"

namespace netsim {

namespace {

// Dialling here is a timed script. StartDial looks the number up through setup_.dial and turns the
// outcome into plan_, a list of steps in Hayes or Racal-Vadic words; Schedule and Fire then walk
// it, one timer at a time, printing each word. A call goes on line through Answered and GoOnline,
// after which typed bytes pass to call_.party, and FarHungUp takes the modem back to command mode.
// mode_ decides who gets each byte, and racalCall_ decides the wording and where a failed attempt
// returns to.
constexpr uint32_t kCommaPauseMs = 2000;  // "," in a dial string

}  // namespace

Modem::Modem(Line& line, Setup setup) : Party(line), setup_(std::move(setup)) {
  ResetHayes();
  if (setup_.start == OutdialStart::Answer) mode_ = Mode::Leftover;
}

// Only a modem whose call is the line's carrier may drop it; an outdial modem going away leaves
// the caller's own carrier alone.
Modem::~Modem() {
  if (setup_.drivesCarrier) line().SetCarrier(false);
}

void Modem::Input(uint8_t byte) {
  promptDue_ = false;
  switch (mode_) {
    case Mode::Online: OnlineInput(byte); return;
    case Mode::Dialing: AbortDial(); return;
    case Mode::Hayes: HayesInput(byte); return;
    default: LineInput(byte); return;
  }
}

void Modem::Break() {
  if (mode_ == Mode::Online) call_.party->Break();
}

// In command mode, or still dialling, the modem passes nothing from the far
// side to the caller.
bool Modem::HoldsFarSide() const { return mode_ != Mode::Online && call_.party; }

// Timers go first, so that no step of a half-dialled plan fires once call_ is empty. The modem
// ends in Hayes mode whatever mode it was in.
void Modem::DtrDropped() {
  CancelTimers();
  call_ = {};
  if (setup_.drivesCarrier) line().SetCarrier(false);
  mode_ = Mode::Hayes;
  ClearTyping();
  ctrlE_ = false;
}

void Modem::StartDial(std::string_view dialString, bool racal) {
  const std::string digits = Digits(dialString);
  // Each comma delays the first step only: "9,5550142" answered after two rings shows its first
  // RINGING at 500 + 2000 = 2500 ms with the default timing.
  const auto pauses = uint32_t(std::count(dialString.begin(), dialString.end(), ','));
  racalCall_ = racal;
  mode_ = Mode::Dialing;
  ClearTyping();
  waitedMs_ = 0;
  if (digits.empty()) {  // off hook with nothing to dial
    call_ = {};
    plan_ = {{timing().connect, "NO CARRIER", false, Then::Idle}};
  } else {
    // call_ must be filled before the plan is made, since HayesPlan reads call_.speed for the
    // CONNECT word.
    call_ = setup_.dial(digits);
    plan_ = racal ? RacalPlan(call_.outcome, call_.rings) : HayesPlan(call_.outcome, call_.rings);
  }
  // front() needs a plan with at least one step, so every outcome in both plan makers has to give
  // one.
  plan_.front().ms += pauses * kCommaPauseMs;
  Schedule(0);
}

std::vector<Modem::Step> Modem::HayesPlan(Outcome outcome, uint32_t rings) const {
  const Timing& t = timing();
  std::vector<Step> plan;
  auto ringing = [&](uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) plan.push_back({i == 0 ? t.dial : t.ring, "RINGING", false, Then::Next});
  };
  const uint32_t afterRings = (rings ? t.ring : t.dial) + t.connect;
  const std::string connect = ConnectWord();
  switch (outcome) {
    case Outcome::Answer: ringing(rings); plan.push_back({afterRings, connect, true, Then::Online}); break;
    case Outcome::Busy: plan.push_back({t.dial, "BUSY", false, Then::Idle}); break;
    case Outcome::NoAnswer:
      ringing(std::max<uint32_t>(1, t.noAnswer / std::max<uint32_t>(1, t.ring)));
      plan.push_back({t.ring, "NO CARRIER", false, Then::Idle});
      break;
    case Outcome::Voice: ringing(1); plan.push_back({t.ring, "VOICE", false, Then::Idle}); break;
    case Outcome::Failed: ringing(rings); plan.push_back({afterRings, "NO CARRIER", false, Then::Idle}); break;
    case Outcome::NoDialTone: plan.push_back({t.reply, "NO DIAL TONE", false, Then::Idle}); break;
    case Outcome::AnswerTone: ringing(rings); plan.push_back({t.noAnswer, "NO CARRIER", false, Then::Idle}); break;
    case Outcome::Prompt: plan.push_back({t.reply, "NO CARRIER", false, Then::Idle}); break;
  }
  return plan;
}

// RINGING... is shown once, however many rings there are; the rings only lengthen the wait for the
// next step. Two rings by default: DIALING... at 50 ms, RINGING... at 550, ANSWER TONE at 2550,
// the online word at 3050. The far side is asked at ANSWER TONE, not at the online word.
std::vector<Modem::Step> Modem::RacalPlan(Outcome outcome, uint32_t rings) const {
  const Timing& t = timing();
  const Step dialing{t.reply, "DIALING...", false, Then::Next};
  const Step ringing{t.dial, "RINGING...", false, Then::Next};
  const uint32_t answerAt = rings * t.ring;
  switch (outcome) {
    case Outcome::Answer:
      return {dialing, ringing, {answerAt, "ANSWER TONE", true, Then::Next},
              {t.connect, setup_.onlineWord, false, Then::Online}};
    case Outcome::Busy: return {dialing, {t.dial, "BUSY", false, Then::Idle}};
    // Hold prints nothing and sets no timer, so the modem stays in Dialing until a typed byte or a
    // DTR drop ends the attempt.
    case Outcome::NoAnswer: return {dialing, ringing, {0, "", false, Then::Hold}};
    case Outcome::Voice: return {dialing, ringing, {t.ring, "VOICE", false, Then::Idle}};
    case Outcome::Failed: return {dialing, ringing, {answerAt + t.connect, "FAILED CALL", false, Then::Idle}};
    case Outcome::NoDialTone: return {{t.reply, "NO DIAL TONE", false, Then::Idle}};
    case Outcome::AnswerTone: return {dialing, ringing, {answerAt, "ANSWER TONE", false, Then::Hold}};
    case Outcome::Prompt: return {{t.reply, "*", false, Then::Idle}};
  }
  return {};
}

void Modem::Schedule(size_t step) {
  After(plan_[step].ms, [this, step] { Fire(step); });
}

void Modem::Fire(size_t step) {
  const Step& s = plan_[step];
  // When Answered returns false it has already set a retry or ended the call, so nothing more may
  // be done with this step.
  if (s.answer && !Answered(step)) return;
  if (!s.word.empty()) Result(s.word);
  switch (s.then) {
    case Then::Next: Schedule(step + 1); break;
    case Then::Online: GoOnline(); break;
    case Then::Idle: EndCall(); break;
    case Then::Hold: break;  // until the caller gives up
  }
}

// Whether the far side takes the call now. A bridged BBS whose host has not
// answered yet rings on; one that cannot be reached fails the call.
bool Modem::Answered(size_t step) {
  // An Answer outcome without a party counts as unreachable. This check is also what lets GoOnline
  // use call_.party without testing it.
  const Readiness r = call_.party ? call_.party->Ready() : Readiness::Never;
  if (r == Readiness::Ready) return true;
  // Each try adds one ring, and the same step is fired again after that time. By default the 30th
  // try brings the total to 30000 ms and still waits; the 31st gives up.
  waitedMs_ += timing().ring;
  if (r == Readiness::NotYet && waitedMs_ <= timing().noAnswer) {
    if (!racalCall_) Result("RINGING");
    After(timing().ring, [this, step] { Fire(step); });
    return false;
  }
  Result(racalCall_ ? "FAILED CALL" : "NO CARRIER");
  EndCall();
  return false;
}

std::string Modem::ConnectWord() const {
  return call_.speed == 300 ? "CONNECT" : "CONNECT " + std::to_string(call_.speed);
}

void Modem::GoOnline() {
  mode_ = Mode::Online;
  lastDataMicros_ = line().Now();
  escapeCount_ = 0;
  if (setup_.drivesCarrier) line().SetCarrier(true);
  call_.party->SetHolder(this, [this] { FarHungUp(); });
  call_.party->Start();
}

// The call attempt is over; the modem takes commands again.
void Modem::EndCall() {
  call_ = {};
  mode_ = racalCall_ ? Mode::Racal : Mode::Hayes;
  ClearTyping();
}

// Any byte while a call is being set up abandons it. A Hayes modem says so;
// a Racal-Vadic one silently goes back to its command mode.
void Modem::AbortDial() {
  // The pending step must not fire after EndCall has emptied call_. The byte that aborts is used
  // up and does not start the next command line.
  CancelTimers();
  if (!racalCall_) Result("NO CARRIER");
  EndCall();
}

// Unlike EndCall, this returns to Hayes mode even after a call dialled in Racal-Vadic mode, though
// Result still uses that mode's wording.
void Modem::FarHungUp() {
  call_ = {};
  if (setup_.drivesCarrier) line().SetCarrier(false);
  Result("NO CARRIER");
  mode_ = Mode::Hayes;
  ClearTyping();
}

void Modem::ClearTyping() {
  buffer_.clear();
  typed_.Clear();
}

// Racal-Vadic words go out as they are, with a line break before them only; Hayes words also obey
// the quiet and verbose settings.
void Modem::Result(std::string_view word) {
  if (racalCall_) Emit("\r\n" + std::string(word));
  else HayesResult(word);
}

}  // namespace netsim
