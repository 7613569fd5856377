/*
 * Handles the arguments that end a program before its real work. Answer scans for a help or
 * version request and RefuseArguments turns away what else was given; both return an exit status
 * or nothing, and a caller goes on only when it gets nothing. The usage text closes with the
 * manual's place, which is worked out from the running executable's own path.
 */
#include "apps/usage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "codec/visible.h"

namespace usage {

namespace {

void WriteHelp(const Program& p) {
  std::fwrite(p.help.data(), 1, p.help.size(), stdout);
  const std::string name(p.name), manual = ManualPlace();
  if (!manual.empty()) std::printf("\nThe manual: man %s, and %s.\n", name.c_str(), manual.c_str());
  else std::printf("\nThe manual: man %s and ZOLT206.DOC once installed (doc/ in the sources).\n", name.c_str());
}

void WriteVersion(const Program& p) {
  std::printf("%.*s %s\n", int(p.name.size()), p.name.data(), ZOLT206_VERSION);
}

bool IsValued(const Program& p, std::string_view arg) {
  return std::find(p.valued.begin(), p.valued.end(), arg) != p.valued.end();
}

}  // namespace

std::optional<int> Answer(const Program& program, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (IsValued(program, arg)) {
      ++i;  // its value, whatever it reads
      continue;
    }
    if (arg == "--help" || arg == "-h") WriteHelp(program);
    else if (arg == "--version") WriteVersion(program);
    else continue;
    // Text may still sit in the buffer, so a full disk can show only at the flush; ferror also
    // catches a write that failed earlier.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  return std::nullopt;
}

std::optional<int> RefuseArguments(const Program& program, int argc, char** argv) {
  // Answer has to run before this, or --help itself would be refused as unknown.
  if (argc < 2) return std::nullopt;
  const std::string name(program.name);
  std::fprintf(stderr, "%s: unknown argument %s\nTry %s --help.\n", name.c_str(), codec::Visible(argv[1]).c_str(),
               name.c_str());
  return 2;
}

// The manual lies at the same place from the programs in every prefix:
// ZOLT206_DOC_FROM_BIN is the installed documents' folder seen from the
// installed programs' folder.
std::string ManualPlace() {
  std::error_code e;
  const auto exe = std::filesystem::canonical("/proc/self/exe", e);
  const auto manual = (exe.parent_path() / ZOLT206_DOC_FROM_BIN / "ZOLT206.DOC").lexically_normal();
  // canonical's error is tested before is_regular_file sets e anew.
  return !e && std::filesystem::is_regular_file(manual, e) ? manual.string() : "";
}

}  // namespace usage
