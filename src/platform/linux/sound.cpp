#include "platform/linux/sound.h"

#include <atomic>
#include <cmath>
#include <thread>

#ifdef ZOLT_HAVE_PULSE
#include <pulse/error.h>
#include <pulse/simple.h>
#endif

namespace pc::host {

namespace {

class SilentSpeaker : public Speaker {
 public:
  void Tone(uint16_t) override {}
  const char* Name() const override { return "off"; }
};

#ifdef ZOLT_HAVE_PULSE

// Plays square waves of the current frequency in its own thread. The thread
// reads nothing but that frequency (atomically) and sleeps while it is 0.
class PcmSpeaker : public Speaker {
 public:
  static constexpr uint32_t kRate = 44100;
  static constexpr uint32_t kChunk = kRate / 200;  // 5 ms of samples
  static constexpr uint32_t kQuit = 0x10000;
  static constexpr int16_t kLevel = 4000;

  static std::unique_ptr<Speaker> Open() {
    const pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = kChunk * 2 * 6;  // 30 ms queued at most
    attr.prebuf = kChunk * 2;
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    int error = 0;
    pa_simple* s = pa_simple_new(nullptr, "ZOLT206", PA_STREAM_PLAYBACK, nullptr, "PC speaker",
                                 &format, nullptr, &attr, &error);
    if (!s) return nullptr;
    return std::unique_ptr<Speaker>(new PcmSpeaker(s));
  }
  ~PcmSpeaker() override { Stop(); }

  void Tone(uint16_t hz) override {
    if (state_.load() == kQuit) return;
    state_.store(hz);
    state_.notify_one();
  }
  void Stop() override {
    if (!thread_.joinable()) return;
    state_.store(kQuit);
    state_.notify_one();
    thread_.join();
    pa_simple_free(stream_);
  }
  const char* Name() const override { return "pcm"; }

 private:
  explicit PcmSpeaker(pa_simple* s) : stream_(s), thread_([this] { Play(); }) {}

  void Play() {
    int16_t samples[kChunk];
    double phase = 0;
    bool playing = false;
    for (;;) {
      const uint32_t hz = state_.load();
      if (hz == kQuit) break;
      if (hz == 0) {
        if (playing) pa_simple_flush(stream_, nullptr);  // cut the tone off now
        playing = false;
        state_.wait(0);
        continue;
      }
      for (int16_t& s : samples) {
        s = phase < 0.5 ? kLevel : int16_t(-kLevel);
        phase += double(hz) / kRate;
        phase -= std::floor(phase);
      }
      playing = true;
      if (pa_simple_write(stream_, samples, sizeof samples, nullptr) < 0) break;
    }
  }

  pa_simple* stream_;
  std::atomic<uint32_t> state_{0};
  std::thread thread_;
};

#endif

}  // namespace

std::unique_ptr<Speaker> MakeSpeaker(std::string_view mode, std::function<void()> bell) {
  if (mode == "off") return std::make_unique<SilentSpeaker>();
#ifdef ZOLT_HAVE_PULSE
  if (mode.empty() || mode == "pcm")
    if (auto pcm = PcmSpeaker::Open()) return pcm;
#endif
  return std::make_unique<BellSpeaker>(std::move(bell));
}

}  // namespace pc::host
