// Telenet behind an access number: asleep until the wake-up, the
// "TERMINAL=" prompt, the 800-access prompt, the "@" command level with its
// connect, disconnect, SET and CONT commands, and the connection to a PC
// Pursuit city or a host, left for "@" by an "@" after a pause or a CR, or
// by BREAK.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "netsim/text.h"
#include "netsim/world.h"

namespace netsim {

struct Login;

class Telenet final : public Party {
 public:
  Telenet(Line& line, bool tollFree);
  ~Telenet() override;

  void Input(uint8_t byte) override;
  void Break() override;

 private:
  enum class State : uint8_t { Asleep, Waking, Terminal, AreaCode, Command, Password, Data };
  struct Call {
    uint64_t id;
    std::string address;  // as Telenet names it in its messages
    bool up = false;
    std::unique_ptr<Party> remote;
  };
  struct Request {  // a connect command waiting for its password
    std::string address, id;
  };
  using Handler = void (Telenet::*)(const std::string& args);
  struct CommandWord {
    std::string_view word;
    bool takesArgs;
    Handler handler;
  };
  static const CommandWord kCommands[];

  void Wake();
  void TypedInput(uint8_t byte);
  void TypedLineDone(const std::string& text);
  void PasswordInput(uint8_t byte);
  void DataInput(uint8_t byte, bool escapable);
  void TerminalLine(const std::string& text);
  void AreaCodeLine(const std::string& text);
  void CommandLine(const std::string& text);

  void Connect(const std::string& args);
  void Place(const std::string& address, const Login* login);
  void Disconnect(const std::string& args);
  void Continue(const std::string& args);
  void ListPad(const std::string& args);
  void SetPad(const std::string& args);
  void RemoteHungUp();
  void Escape();

  // Telenet's texts: a reply on a line of its own, then the "@" prompt.
  void Reply(std::string text);
  void Prompt();
  void Say(std::string_view text);  // a network text (it may carry parity)

  bool tollFree_;
  State state_ = State::Asleep;
  TypedLine typed_;
  uint64_t lastInputMicros_ = 0;
  uint8_t lastByte_ = 0;
  Request request_;
  std::unique_ptr<Call> call_;
  uint64_t callsMade_ = 0;
  std::map<int, int> pad_;  // X.3 PAD parameters
};

}  // namespace netsim
