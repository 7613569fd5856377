#include "platform/linux/sound.h"

#include <atomic>
#include <thread>

#ifdef ZOLT_HAVE_PULSE
#include <dlfcn.h>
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

// PulseAudio's simple API, loaded at the first tone played through it, so
// that a program that plays none starts without it (and the libraries it
// brings). nullptr when the library is not there.
struct PulseApi {
  decltype(&pa_simple_new) open;
  decltype(&pa_simple_write) write;
  decltype(&pa_simple_flush) flush;
  decltype(&pa_simple_free) close;
};

template <typename F>
bool Find(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

const PulseApi* LoadPulse() {
  static const PulseApi* loaded = []() -> const PulseApi* {
    static PulseApi api;
    void* library = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    if (Find(library, "pa_simple_new", api.open) && Find(library, "pa_simple_write", api.write) &&
        Find(library, "pa_simple_flush", api.flush) && Find(library, "pa_simple_free", api.close))
      return &api;
    dlclose(library);
    return nullptr;
  }();
  return loaded;
}

// Plays square waves of the current frequency in its own thread. The thread
// reads nothing but that frequency (atomically) and sleeps while it is 0.
class PcmSpeaker : public Speaker {
 public:
  static constexpr uint32_t kRate = 44100;
  static constexpr uint32_t kChunk = kRate / 200;  // 5 ms of samples
  static constexpr uint32_t kQuit = 0x10000;
  static constexpr int16_t kLevel = 4000;

  // nullptr when the library is missing or no server answers.
  static std::unique_ptr<Speaker> Open() {
    const PulseApi* pulse = LoadPulse();
    if (!pulse) return nullptr;
    const pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = kChunk * 2 * 6;  // 30 ms queued at most
    attr.prebuf = kChunk * 2;
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    int error = 0;
    pa_simple* s = pulse->open(nullptr, "ZOLT206", PA_STREAM_PLAYBACK, nullptr, "PC speaker", &format,
                               nullptr, &attr, &error);
    if (!s) return nullptr;
    return std::unique_ptr<Speaker>(new PcmSpeaker(*pulse, s));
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
    pulse_.close(stream_);
  }
  const char* Name() const override { return "pcm"; }

 private:
  PcmSpeaker(const PulseApi& pulse, pa_simple* s) : pulse_(pulse), stream_(s), thread_([this] { Play(); }) {}

  void Play() {
    int16_t samples[kChunk];
    double phase = 0;
    bool playing = false;
    for (;;) {
      const uint32_t hz = state_.load();
      if (hz == kQuit) break;
      if (hz == 0) {
        if (playing) pulse_.flush(stream_, nullptr);  // cut the tone off now
        playing = false;
        state_.wait(0);
        continue;
      }
      for (int16_t& s : samples) {
        s = phase < 0.5 ? kLevel : int16_t(-kLevel);
        phase += double(hz) / kRate;
        phase -= int(phase);  // the fraction: phase is never negative
      }
      playing = true;
      if (pulse_.write(stream_, samples, sizeof samples, nullptr) < 0) break;
    }
  }

  const PulseApi& pulse_;
  pa_simple* stream_;
  std::atomic<uint32_t> state_{0};
  std::thread thread_;
};

// Chooses at the first tone: PulseAudio when it is there and a server
// answers, else the terminal bell.
class FirstToneSpeaker : public Speaker {
 public:
  explicit FirstToneSpeaker(std::function<void()> bell) : bell_(std::move(bell)) {}
  void Tone(uint16_t hz) override {
    if (stopped_) return;
    if (!chosen_) {
      if (hz == 0) return;
      chosen_ = PcmSpeaker::Open();
      if (!chosen_) chosen_ = std::make_unique<BellSpeaker>(std::move(bell_));
    }
    chosen_->Tone(hz);
  }
  void Stop() override {
    stopped_ = true;
    if (chosen_) chosen_->Stop();
  }
  const char* Name() const override { return chosen_ ? chosen_->Name() : "pcm"; }

 private:
  std::function<void()> bell_;
  std::unique_ptr<Speaker> chosen_;
  bool stopped_ = false;  // no tone after the end opens PulseAudio
};

#endif

}  // namespace

std::unique_ptr<Speaker> MakeSpeaker(std::string_view mode, std::function<void()> bell) {
  if (mode == "off") return std::make_unique<SilentSpeaker>();
#ifdef ZOLT_HAVE_PULSE
  if (mode.empty() || mode == "pcm") return std::make_unique<FirstToneSpeaker>(std::move(bell));
#else
  if (mode.empty() || mode == "pcm") return std::make_unique<BellSpeaker>(std::move(bell));
#endif
  if (mode == "bell") return std::make_unique<BellSpeaker>(std::move(bell));
  return nullptr;
}

}  // namespace pc::host
