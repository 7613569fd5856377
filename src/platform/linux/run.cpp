#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "codec/visible.h"
#include "platform/linux/linux.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/signals.h"
#include "platform/linux/unwind.h"
#include "platform/machine.h"

namespace pc {

namespace {

host::LinuxBackend* g_backend = nullptr;

// The glyphs need a UTF-8 character type even where the locale is plain C.
void UseUtf8Locale() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The screen is drawn on the controlling terminal whatever standard output
// is, so that standard output can be redirected and still get the console
// text (a run-time error's report). Without one, the standard streams.
void UseControllingTerminal(host::BackendSetup& s) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  const int inFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  FILE* out = fdopen(fd, "w");
  FILE* in = inFd >= 0 ? fdopen(inFd, "r") : nullptr;
  if (out && in) {
    s.out = out;
    s.in = in;
    return;
  }
  if (out) std::fclose(out);
  else close(fd);
  if (inFd >= 0) close(inFd);
}

host::BackendSetup SetupFor(int argc, char** argv, const LinuxOptions& options) {
  host::BackendSetup s;
  s.screen = options.program == LinuxProgram::Screen;
  if (s.screen) UseControllingTerminal(s);
  s.openLine = options.openLine;
  for (int i = 1; i < argc; ++i) s.args.push_back(argv[i]);
  s.sound = Env("ZOLT206_SOUND");
  s.mono = Env("ZOLT206_MONO") == "1";
  return s;
}

// --log FILE, taken out of the arguments the program reads.
bool TakeCapture(host::BackendSetup& setup, std::string& error) {
  std::unique_ptr<host::Capture> capture;
  if (!host::TakeLogOption(setup.args, capture, error)) return false;
  setup.capture = std::move(capture);
  return true;
}

// A program that ends through exit() of its own still gives the terminal back.
void RestoreAtExit() {
  if (g_backend) g_backend->Restore();
}

}  // namespace

int RunOnLinux(int argc, char** argv, void (*programMain)(), LinuxOptions options) {
  UseUtf8Locale();
  host::BackendSetup setup = SetupFor(argc, argv, options);
  std::string error;
  if (options.logOption && !TakeCapture(setup, error)) {
    std::fprintf(stderr, "%s: %s\n", argc > 0 ? argv[0] : "zolt206", codec::Visible(error).c_str());
    return 1;
  }
  if (setup.screen) host::SaveTerminalModes(fileno(setup.out));
  auto backend = host::LinuxBackend::Create(setup, error);
  if (!backend) {
    const std::string program = codec::Visible(argc > 0 ? argv[0] : "zolt206");
    std::fprintf(stderr, "%s: %s\n", program.c_str(), codec::Visible(error).c_str());
    return 1;
  }
  g_backend = backend.get();
  std::atexit(RestoreAtExit);
  host::InstallSignalHandlers();
  host::SetProgramStackBase(__builtin_frame_address(0));  // a walk ends with programMain's frame
  Machine machine(*backend);
  SetCurrentMachine(&machine);
  AttachUarts(machine);
  programMain();
  Halt(0);
}

}  // namespace pc
