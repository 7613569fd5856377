#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/linux/linux.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/signals.h"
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

host::BackendSetup SetupFor(int argc, char** argv, const LinuxOptions& options) {
  host::BackendSetup s;
  s.screen = options.program == LinuxProgram::Screen;
  s.openLine = options.openLine;
  for (int i = 1; i < argc; ++i) s.args.push_back(argv[i]);
  s.sound = Env("ZOLT206_SOUND");
  s.mono = Env("ZOLT206_MONO") == "1";
  return s;
}

// A program that ends through exit() of its own still gives the terminal back.
void RestoreAtExit() {
  if (g_backend) g_backend->Restore();
}

}  // namespace

int RunOnLinux(int argc, char** argv, void (*programMain)(), LinuxOptions options) {
  UseUtf8Locale();
  host::SaveTerminalModes(STDIN_FILENO, STDOUT_FILENO);
  std::string error;
  auto backend = host::LinuxBackend::Create(SetupFor(argc, argv, options), error);
  if (!backend) {
    std::fprintf(stderr, "%s: %s\n", argc > 0 ? argv[0] : "zolt206", error.c_str());
    return 1;
  }
  g_backend = backend.get();
  std::atexit(RestoreAtExit);
  host::InstallSignalHandlers();
  Machine machine(*backend);
  SetCurrentMachine(&machine);
  AttachUarts(machine);
  programMain();
  Halt(0);
}

}  // namespace pc
