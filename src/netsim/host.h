// A BBS or a host on Telenet once a call reaches it: its banner, a login
// that echoes what is typed, and a command prompt whose G (goodbye) ends the
// call.
#pragma once

#include <string>

#include "netsim/text.h"
#include "netsim/world.h"

namespace netsim {

class HostSession final : public Party {
 public:
  // seat: the BBS that serves one caller at a time (null for a host that
  // takes any number of callers); it is taken until the session ends.
  HostSession(Line& line, const Host& host, const void* seat);
  ~HostSession() override;

  void Start() override;
  void Input(uint8_t byte) override;

 private:
  enum class Step : uint8_t { Waiting, Name, Password, Commands, Gone };

  void Ask();
  void Answered(const std::string& text);
  void Welcome();
  void Say(const std::string& text) { Emit(text); }

  const Host& host_;
  const void* seat_;
  Step step_ = Step::Waiting;
  TypedLine typed_;
  std::string user_;
  int tries_ = 0;
};

// The banner of a BBS that has none of its own: its name in a box, in ANSI
// colours, as CP437 bytes.
std::string DefaultBanner(const std::string& name);

}  // namespace netsim
