// The PC speaker: square waves through PulseAudio, the terminal bell, or
// nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace pc::host {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // The tone to sound from now on, 0 for silence.
  virtual void Tone(uint16_t hz) = 0;
  // Ends all sound for good (before the process ends).
  virtual void Stop() {}
  virtual const char* Name() const = 0;
};

// mode: "off", "bell", "pcm", or empty (as pcm). pcm plays through PulseAudio,
// loaded at the first tone, and rings the bell instead when the library is
// missing or no server answers. bell rings the terminal bell. nullptr for any
// other mode.
std::unique_ptr<Speaker> MakeSpeaker(std::string_view mode, std::function<void()> bell);

// Rings the bell once for each tone that starts after silence.
class BellSpeaker : public Speaker {
 public:
  explicit BellSpeaker(std::function<void()> bell) : bell_(std::move(bell)) {}
  void Tone(uint16_t hz) override {
    if (hz != 0 && !sounding_) bell_();
    sounding_ = hz != 0;
  }
  const char* Name() const override { return "bell"; }

 private:
  std::function<void()> bell_;
  bool sounding_ = false;
};

}  // namespace pc::host
