// A modem: the caller's own, or a city's outdial modem reached through PC
// Pursuit. Hayes-only, or dual: Hayes commands while idle, and the
// Racal-Vadic interactive mode ("*" prompt) after Ctrl-E and CR. A
// Hayes-only modem leaves a call for its command mode by the "+++" escape
// and holds it there until ATO or ATH.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "netsim/text.h"
#include "netsim/world.h"

namespace netsim {

class Modem final : public Party {
 public:
  // What a dialled number turned out to be, for this one call.
  struct Dialled {
    Outcome outcome = Outcome::Voice;  // numbers nobody has: a recording answers
    uint32_t rings = 1;
    uint32_t speed = 2400;         // bit/s of the connection
    std::unique_ptr<Party> party;  // who answers, for Answer
  };
  struct Setup {
    ModemKind kind = ModemKind::Hayes;
    std::string onlineWord = "ON LINE";  // the Racal-Vadic message once the call is up
    std::function<Dialled(const std::string& digits)> dial;
    bool drivesCarrier = false;  // the caller's own modem: its call is the line's carrier
    OutdialStart start = OutdialStart::Idle;
  };

  Modem(Line& line, Setup setup);
  ~Modem() override;

  void Input(uint8_t byte) override;
  void Break() override;
  bool HoldsFarSide() const override;
  void DtrDropped();

 private:
  enum class Mode : uint8_t { Hayes, Racal, RacalNumber, Options, Leftover, Dialing, Online };
  enum class Then : uint8_t { Next, Online, Idle, Hold };
  enum class OptionStep : uint8_t { Menu, Number, Value };
  struct Step {
    uint32_t ms;       // after the step before
    std::string word;  // the result message; empty for none
    bool answer;       // the moment the far side answers
    Then then;
  };
  struct HayesParse {
    bool dial = false;
    bool online = false;  // ATO
    bool hangUp = false;  // ATH, ATZ
    std::string number;
    std::string output;  // register queries
  };

  // Calls (modem.cpp).
  void StartDial(std::string_view dialString, bool racal);
  std::vector<Step> HayesPlan(Outcome outcome, uint32_t rings) const;
  std::vector<Step> RacalPlan(Outcome outcome, uint32_t rings) const;
  void Schedule(size_t step);
  void Fire(size_t step);
  bool Answered(size_t step);
  void GoOnline();
  void EndCall();
  void AbortDial();
  void FarHungUp();
  void Result(std::string_view word);
  void ClearTyping();
  std::string ConnectWord() const;

  // Hayes command mode (modem_hayes.cpp).
  void HayesInput(uint8_t byte);
  void HayesLine(const std::string& text);
  bool HayesCommands(std::string_view commands, HayesParse& parse);
  bool HayesRegister(std::string_view commands, size_t& i, HayesParse& parse);
  void HayesResult(std::string_view word);
  void ResetHayes();
  void OnlineInput(uint8_t byte);
  void CountEscape(uint8_t byte, uint64_t quietMicros);
  void EscapeToCommands();
  void ReturnOnline();
  void HangUpHeld();

  // Racal-Vadic interactive mode (modem_racal.cpp).
  void EnterRacal();
  void LineInput(uint8_t byte);
  void LineDone(const std::string& text);
  void RacalCommand(const std::string& command);
  void RacalNumber(const std::string& text);
  void OptionsLine(const std::string& text);
  void OptionChosen(int option, const std::string& text);
  void ParameterChosen(int parameter, const std::string& text);
  void ValueGiven(int value);
  void LeftoverLine(const std::string& text);
  void PromptSoon();
  void SayLater(std::string text);

  Setup setup_;
  Mode mode_ = Mode::Hayes;
  std::string buffer_;  // the Hayes command line being typed
  TypedLine typed_{80};  // a Racal-Vadic command line
  bool ctrlE_ = false;
  bool echo_ = true, verbose_ = true, quiet_ = false;
  std::array<uint8_t, 32> registers_{};
  bool racalCall_ = false;  // the call was dialled in Racal-Vadic mode
  std::vector<Step> plan_;
  uint64_t waitedMs_ = 0;  // how long the answer waited for the far side
  Dialled call_;  // in Hayes mode only while a call is held
  uint64_t lastDataMicros_ = 0;  // the caller's last byte while online
  uint64_t dataBytes_ = 0;       // bytes the caller sent while online
  int escapeCount_ = 0;          // escape characters in a row
  bool promptDue_ = false;
  int emptyLines_ = 0;
  OptionStep optionStep_ = OptionStep::Menu;
  int parameter_ = 0;
  std::array<uint8_t, 25> parameters_{};
};

}  // namespace netsim
