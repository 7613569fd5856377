// The Racal-Vadic interactive mode of a dual modem: the "*" prompt, "D"
// dialling, "I" back to idle, the "O" option menu, and the answer mode an
// outdial modem may be left in by an earlier call.
#include "codec/upper_case.h"
#include "netsim/modem.h"
#include "netsim/text.h"

namespace netsim {

namespace {

constexpr std::string_view kGreeting = "\r\nHELLO: I'M READY\r\n*";
constexpr std::string_view kMenu =
    "\r\n\r\nOPTIONS\r\n"
    "  1  LIST PARAMETERS\r\n"
    "  2  SET A PARAMETER\r\n"
    "  3  RESTORE DEFAULTS\r\n"
    "  4  EXIT TO COMMAND MODE";
constexpr std::string_view kOptionPrompt = "\r\nOPTION? ";

// A whole number of at most three digits, or -1.
int SmallNumber(const std::string& text) {
  if (text.empty() || text.size() > 3) return -1;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

void Modem::EnterRacal() {
  mode_ = Mode::Racal;
  SayLater(std::string(kGreeting));
}

void Modem::SayLater(std::string text) {
  After(timing().reply, [this, text] { Emit(text); });
}

// The prompt that answers an empty line. It is left out when the caller has
// typed on meanwhile, as the modem is then busy with the next command.
void Modem::PromptSoon() {
  promptDue_ = true;
  After(timing().reply, [this] {
    if (promptDue_) Emit("\r\n*");
    promptDue_ = false;
  });
}

void Modem::LineInput(uint8_t byte) {
  const TypedLine::Took took = typed_.Take(byte);
  if (took == TypedLine::Took::Line) LineDone(typed_.Finish());
  else Emit(Echo(took, byte));
}

void Modem::LineDone(const std::string& text) {
  switch (mode_) {
    case Mode::Racal: RacalCommand(codec::UpperCased(Trim(text))); break;
    case Mode::RacalNumber: RacalNumber(text); break;
    case Mode::Options: OptionsLine(Trim(text)); break;
    case Mode::Leftover: LeftoverLine(Trim(text)); break;
    default: break;
  }
}

void Modem::RacalCommand(const std::string& command) {
  if (command.empty()) {
    PromptSoon();
  } else if (command[0] == 'D') {
    if (Digits(command).empty()) {
      mode_ = Mode::RacalNumber;
      SayLater("\r\nNUMBER? ");
    } else {
      StartDial(command.substr(1), true);
    }
  } else if (command == "I") {
    mode_ = Mode::Hayes;
    SayLater("\r\nIDLE\r\n");
  } else if (command == "O") {
    mode_ = Mode::Options;
    optionStep_ = OptionStep::Menu;
    SayLater(std::string(kMenu) + std::string(kOptionPrompt));
  } else {
    SayLater("\r\nINVALID COMMAND\r\n*");
  }
}

void Modem::RacalNumber(const std::string& text) {
  if (!Digits(text).empty()) {
    StartDial(text, true);
    return;
  }
  mode_ = Mode::Racal;
  PromptSoon();
}

void Modem::OptionsLine(const std::string& text) {
  const int n = SmallNumber(text);
  switch (optionStep_) {
    case OptionStep::Menu: OptionChosen(n, text); break;
    case OptionStep::Number: ParameterChosen(n, text); break;
    case OptionStep::Value: ValueGiven(n); break;
  }
}

void Modem::OptionChosen(int option, const std::string& text) {
  std::string reply;
  switch (option) {
    case 1:
      for (size_t p = 1; p < parameters_.size(); ++p)
        reply += std::string((p - 1) % 8 ? "  " : "\r\n") + std::to_string(p) + ":" + std::to_string(parameters_[p]);
      break;
    case 2:
      optionStep_ = OptionStep::Number;
      SayLater("\r\nPARAMETER NUMBER? ");
      return;
    case 3:
      parameters_ = {};
      reply = "\r\nDEFAULTS RESTORED";
      break;
    case 4:
      mode_ = Mode::Racal;
      SayLater("\r\n*");
      return;
    default:
      if (!text.empty()) reply = "\r\nINVALID OPTION";
      break;
  }
  SayLater(reply + std::string(kOptionPrompt));
}

void Modem::ParameterChosen(int parameter, const std::string& text) {
  if (parameter >= 1 && parameter < int(parameters_.size())) {
    parameter_ = parameter;
    optionStep_ = OptionStep::Value;
    SayLater("\r\nVALUE? ");
    return;
  }
  optionStep_ = OptionStep::Menu;
  SayLater(std::string(text.empty() ? "" : "\r\nINVALID PARAMETER") + std::string(kOptionPrompt));
}

void Modem::ValueGiven(int value) {
  optionStep_ = OptionStep::Menu;
  if (value < 0 || value > 255) {
    SayLater("\r\nINVALID VALUE" + std::string(kOptionPrompt));
    return;
  }
  parameters_[size_t(parameter_)] = uint8_t(value);
  SayLater("\r\nPARAMETER " + std::to_string(parameter_) + " SET TO " + std::to_string(value) +
           std::string(kOptionPrompt));
}

// Left in answer mode: every command gets the answer tone report, until two
// empty lines in a row bring the command prompt back.
void Modem::LeftoverLine(const std::string& text) {
  if (!text.empty()) {
    emptyLines_ = 0;
    SayLater("\r\nANSWER TONE");
    return;
  }
  if (++emptyLines_ < 2) return;
  mode_ = Mode::Racal;
  SayLater("\r\n*");
}

}  // namespace netsim
