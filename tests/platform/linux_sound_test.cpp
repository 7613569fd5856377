// The PC speaker on Linux: the modes, the bell, and PulseAudio loaded at the
// first tone (against a PulseAudio server of the test's own where installed).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/linux/linux_backend.h"
#include "platform/linux/sound.h"

namespace {

namespace fs = std::filesystem;
using namespace pc::host;
using namespace std::chrono_literals;

TEST(LinuxSound, TheModesAndTheBell) {
  int rings = 0;
  BellSpeaker bell([&] { ++rings; });
  bell.Tone(440);
  bell.Tone(880);  // the tune goes on: no new ring
  bell.Tone(0);
  bell.Tone(440);
  EXPECT_EQ(rings, 2);
  EXPECT_STREQ(MakeSpeaker("off", [] {})->Name(), "off");
  EXPECT_STREQ(MakeSpeaker("bell", [] {})->Name(), "bell");
  for (const char* wrong : {"on", "PCM", "beep", " off"}) EXPECT_FALSE(MakeSpeaker(wrong, [] {})) << wrong;

  // A wrong setting stops the start with a message, before the terminal is taken.
  BackendSetup setup;
  setup.screen = false;
  setup.sound = "on";
  std::string error;
  EXPECT_FALSE(LinuxBackend::Create(setup, error));
  EXPECT_EQ(error, "ZOLT206_SOUND is \"on\": use pcm, bell or off");
}

bool PulseAudioMapped() {
  std::ifstream maps("/proc/self/maps");
  return std::string(std::istreambuf_iterator<char>(maps), {}).find("libpulse") != std::string::npos;
}

// PulseAudio is loaded at the first tone, not before; where no server
// answers, that tone and the ones after ring the bell. Once stopped, a
// speaker that played nothing loads nothing.
TEST(LinuxSound, PulseAudioComesOnlyWithTheFirstTone) {
  setenv("PULSE_SERVER", "unix:/nonexistent/zolt206-no-server", 1);
  auto stopped = MakeSpeaker("", [] { ADD_FAILURE() << "a tone after the end"; });
  stopped->Stop();
  stopped->Tone(440);
  int rings = 0;
  auto speaker = MakeSpeaker("pcm", [&] { ++rings; });
  speaker->Tone(0);
  EXPECT_FALSE(PulseAudioMapped());
  speaker->Tone(440);
  speaker->Tone(0);
  speaker->Tone(880);
  speaker->Stop();
  EXPECT_STREQ(speaker->Name(), "bell");
  EXPECT_EQ(rings, 2);
#ifdef ZOLT_HAVE_PULSE
  EXPECT_TRUE(PulseAudioMapped());
#endif
  unsetenv("PULSE_SERVER");
}

// A program started with HOME and XDG_RUNTIME_DIR in folder, its output
// thrown away, or to outFile.
pid_t Spawn(const std::vector<std::string>& argv, const fs::path& folder, const fs::path& outFile = "/dev/null") {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int null = open("/dev/null", O_WRONLY);
  dup2(out, 1);
  dup2(null, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

void End(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// A PulseAudio server with one null sink, "zolt", on a socket in a folder of
// its own; up() is false when pulseaudio is not installed or did not start.
// The sink does not rewind: where it does, a stream of small writes stalls
// after the first underrun, which sound hardware does not do.
class PulseServer {
 public:
  PulseServer() : folder_(fs::temp_directory_path() / ("zolt-pulse-" + std::to_string(getpid()))) {
    fs::create_directories(folder_);
    const fs::path socket = folder_ / "native";
    pid_ = Spawn({"pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
                  "--load=module-null-sink sink_name=zolt rate=44100 channels=1 norewinds=1",
                  "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket.string()},
                 folder_);
    for (int i = 0; i < 200 && !fs::exists(socket) && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(50ms);
    up_ = fs::exists(socket);
    address_ = "unix:" + socket.string();
  }
  ~PulseServer() {
    End(pid_);
    fs::remove_all(folder_);
  }
  bool up() const { return up_; }
  const std::string& address() const { return address_; }
  const fs::path& folder() const { return folder_; }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
  bool up_ = false;
  std::string address_;
};

// The stretches of sound in a recording (apart where 100 ms or more are
// silent), each as the frequency of its square wave over the samples heard.
// A loaded machine may run the player late and leave a gap of some tens of
// milliseconds inside a tone; such a gap belongs to the tone and does not
// lower its frequency.
std::vector<double> TonesHeard(const std::vector<int16_t>& samples, double rate) {
  constexpr int16_t kHeard = 1000;
  constexpr size_t kGap = 4410;
  std::vector<double> tones;
  size_t heard = 0, flips = 0, quiet = kGap;
  int sign = 0;
  auto close = [&] {
    if (flips > 0) tones.push_back(double(flips) / 2 * rate / double(heard));
    flips = heard = 0;
  };
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) < kHeard) {
      if (++quiet == kGap) close();
      continue;
    }
    const int now = samples[i] > 0 ? 1 : -1;
    if (quiet >= kGap) sign = now;
    else if (now != sign) ++flips, sign = now;
    quiet = 0;
    ++heard;
  }
  if (quiet < kGap) close();
  return tones;
}

// Through a real server: a square wave of each tone's frequency, silence
// between them, and no bell.
TEST(LinuxSound, PcmPlaysEachToneWithSilenceBetween) {
  PulseServer server;
  if (!server.up()) GTEST_SKIP() << "pulseaudio is not installed";
  setenv("PULSE_SERVER", server.address().c_str(), 1);
  const fs::path recording = server.folder() / "heard.raw";
  const pid_t recorder = Spawn({"parec", "-s", server.address(), "-d", "zolt.monitor", "--raw",
                                "--format=s16le", "--rate=44100", "--channels=1", "--latency-msec=10"},
                               server.folder(), recording);
  std::this_thread::sleep_for(300ms);  // the recorder connects
  int rings = 0;
  auto speaker = MakeSpeaker("", [&] { ++rings; });
  speaker->Tone(440);
  std::this_thread::sleep_for(300ms);
  speaker->Tone(0);
  std::this_thread::sleep_for(200ms);
  speaker->Tone(1760);
  std::this_thread::sleep_for(300ms);
  const std::string name = speaker->Name();
  speaker->Stop();
  std::this_thread::sleep_for(200ms);
  End(recorder);
  unsetenv("PULSE_SERVER");

  EXPECT_EQ(name, "pcm");
  EXPECT_EQ(rings, 0);
  std::ifstream in(recording, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  const std::vector<double> tones = TonesHeard(samples, 44100);
  ASSERT_EQ(tones.size(), 2u) << samples.size() << " samples";
  EXPECT_NEAR(tones[0], 440, 440 * 0.03);
  EXPECT_NEAR(tones[1], 1760, 1760 * 0.03);
}

}  // namespace
