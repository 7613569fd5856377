// pcpsim: the simulated PC Pursuit world (the caller's modem, Telenet, PC
// Pursuit, the cities' outdial modems and their BBSs) served over RFC 2217,
// one telephone line per client.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "apps/usage.h"
#include "boards/import.h"
#include "codec/visible.h"
#include "netsim/scenario.h"
#include "netsim/world.h"
#include "platform/linux/lines/bridge_stream.h"
#include "platform/linux/lines/scenario_file.h"
#include "platform/linux/netsim_pty.h"
#include "platform/linux/netsim_server.h"

namespace {

// Answer prints this text as it stands and adds the manual's place after it. A raw string ends at
// the first closing parenthesis followed by a double quote, so that pair cannot occur inside. The
// limits quoted here, such as 1 to 1000 for --max-lines, are enforced by kNumbers and have to
// change together with it.
constexpr const char* kHelp = R"(Usage: pcpsim [--scenario FILE] [--listen HOST:PORT] [--pty PATH]
              [--max-lines N] [--quiet-limit SECONDS] [--idle-limit SECONDS]
              [--lifetime SECONDS]
       pcpsim --import LIST [--city CODE] [--name NAME] [--folder DIR]
              [--force]

Serves a simulated PC Pursuit world over RFC 2217 (the Telnet Com Port
Control option), so that ZOLT206 and other communications programs can be
used without a modem: ZOLT206_COM1=rfc2217://127.0.0.1:2217 zolt206

  --scenario FILE     the world to serve (TOML); without it the built-in
                      world below, also found as data/worlds/default.toml
                      (installed in share/zolt206/worlds/)
  --listen HOST:PORT  where to listen; default 127.0.0.1:2217 (loopback
                      only; name another address to serve other machines;
                      port 0 picks a free port)
  --pty PATH          serve one more line on a pseudo-terminal, reached
                      through a symbolic link at PATH, for terminal programs
                      (picocom PATH) and ZOLT206_COM1=PATH zolt206 -C; a pty
                      has no modem lines: no carrier; to hang up, pause a
                      second, type +++, pause a second, then ATH; it is
                      not one of --max-lines and is never dropped
  --max-lines N       clients served at a time (1 to 1000, default 8); one
                      more is told "All lines are busy; try again later."
                      and closed
  --quiet-limit SECONDS
                      a client that sends nothing at all (not even the
                      Telnet negotiation) this long after it connects is
                      dropped, so that idle connections cannot hold the
                      lines (default 20; 0: never)
  --idle-limit SECONDS
                      a client whose line has carried nothing either way
                      this long is dropped and its call hung up, so that
                      holding a line costs a caller something (default 600;
                      0: never)
  --lifetime SECONDS  stop after this long (default: until Ctrl-C or SIGTERM)
  -h, --help          this text
  --version           the program's name and version

  --import LIST       serve nothing, but make today's telnet boards of LIST a
                      city of the world: LIST is a BBS terminal's dialing
                      list ([Board Name] sections with Address=, Port= and
                      ConnectionType=; only telnet entries are taken) or
                      plain lines "host[:port] name" ("#" starts a comment).
                      Writes CODE.toml (the built-in world and the city,
                      whose outdial bridges each board's number to its
                      host), CODE-1.206 (the boards' directory; 150 boards
                      each, then CODE-2.206, ...) and the city's entry in
                      CITY.LIS; a line left out or changed is told on the
                      standard error. Then: ZOLT206_COM1=sim:CODE.toml zolt206
  --city CODE         the city's code (default TELNT, 1 to 5 letters or
                      digits)
  --name NAME         the city's name (default "Telnet Today")
  --folder DIR        where the files go (default the current folder, where
                      zolt206 finds its directories)
  --force             replace the city's files that are there already

Each client is one telephone line with a modem on it; the world is shared,
so a BBS that one client has reached is busy for the others. The port
settings (SET-BAUDRATE, -DATASIZE, -PARITY, -STOPSIZE) are taken and
answered, SET-CONTROL sets DTR, RTS and BREAK, and NOTIFY-MODEMSTATE reports
the carrier. Dropping DTR hangs up. A client that goes away with DTR raised
leaves its call up, and the next client to connect takes the line over as it
is (the hand-off between ZOLT206 -D and the communications program).
A client's bytes are taken no faster than its line carries them (after a
burst of 4 KiB), as a real line would; one that reads nothing of the last
256 KiB sent to it is dropped. What the world says reaches a client at its
line's speed, in batches of 10 to 20 ms of the line's time. Each refusal and
each drop is logged on the standard output.

The built-in world:
  Modem      Hayes: AT, ATZ, ATE, ATH, ATDT/ATDP, S registers; result words
  Telenet    access number 555-1212 (1200 and 2400 bit/s). Wake it with a
             carriage return ("@" or "D" before it are ignored), answer
             TERMINAL= with a terminal identifier such as D1, then "@".
             At "@": C D/CITY/12,ID and C D/CITY/24,ID (PC Pursuit), C
             ADDRESS,ID and C ADDRESS (hosts), D, CONT, SET?, SET n:v,...
             An "@" after a pause or a carriage return, or BREAK, leaves a
             connection for "@".
  Account    id "your id", password "enter it here"
  Cities     CAPAL Palo Alto (free), NYNYO New York (busy twice, then free),
             ILCHI Chicago (rejecting), MABOS Boston (not operating),
             TXDAL Dallas (Hayes-only outdial), ABCDE test city (free)
  Outdials   Hayes commands while idle; Ctrl-E and CR give the Racal-Vadic
             "*" prompt: D number, I (idle), O (options)
  BBSs       CAPAL 555-0142 Quiet Harbor BBS (answers after 2 rings),
             555-0100 (busy), 555-0111 (busy twice, then answers),
             555-0123 (voice), 555-0199 (rings without end),
             555-0155 (answer tone, never on line); TXDAL 555-0142
  Hosts      31106 (asks for a password), PURSUIT (information, no id)
)";

// The options that take a value: their value is never an option itself.
constexpr std::string_view kValued[] = {"--scenario", "--listen",     "--pty",      "--max-lines", "--quiet-limit",
                                        "--idle-limit", "--lifetime", "--import", "--city",     "--name",
                                        "--folder"};
// The third field keeps Answer in step with main's own loop: both pass over the argument after a
// valued option. With "--city --help" Answer skips --help as the city's code instead of printing
// the usage.
constexpr usage::Program kProgram{"pcpsim", kHelp, kValued};

// A message on standard error; what it quotes from outside (an argument, a
// file name, a scenario's text) cannot reach the terminal as controls.
void Complain(const std::string& problem) { std::fprintf(stderr, "pcpsim: %s\n", codec::Visible(problem).c_str()); }

// Returns the exit status 2 for a wrong command line, so that a caller can report and leave in one
// step. A scenario or pseudo-terminal that fails gives 1 in main instead.
int Usage(const std::string& problem) {
  Complain(problem);
  std::fputs("Try pcpsim --help.\n", stderr);
  return 2;
}

// The options that take a number, and its bounds: a line is a socket and a
// modem; 1e9 seconds (some 31 years) still fits in whole microseconds.
struct NumberOption {
  std::string_view name;
  double min, max;
  // When set, a value with a fraction is refused, which lets main turn the number into a count
  // without rounding.
  bool whole;
};
// Number looks an option up here by name and refuses the value when there is no row, so a new
// number option needs one. Both bounds belong to the range. 1e9 seconds are 1e15 microseconds,
// below 2^53 (about 9e15), so a double still holds them exactly.
constexpr NumberOption kNumbers[] = {
    {"--max-lines", 1, 1000, true},
    {"--quiet-limit", 0, 1e9, false},
    {"--idle-limit", 0, 1e9, false},
    {"--lifetime", 0, 1e9, false}};

// value as the number option arg takes; false when it is not one.
bool Number(std::string_view arg, const std::string& value, double& out) {
  // strtod leaves end at the first character it could not use: "12x" stops at the x and is
  // refused. For an empty value end already points at the closing zero, hence the separate test
  // for empty. Infinity fails the upper bound and NaN fails both comparisons.
  char* end = nullptr;
  // out is written even when the value is then refused, so a caller may use it only after true.
  out = std::strtod(value.c_str(), &end);
  // 2.5 is refused for --max-lines, since its floor is 2, but accepted for --idle-limit, which
  // need not be whole.
  for (const NumberOption& o : kNumbers)
    if (o.name == arg)
      return !value.empty() && *end == '\0' && out >= o.min && out <= o.max && (!o.whole || out == std::floor(out));
  return false;
}

int BadValue(std::string_view arg, const std::string& value) {
  std::string problem = "bad value for " + std::string(arg) + ": " + value;
  for (const NumberOption& o : kNumbers) {
    char range[64];
    // Ten significant digits print the bound 1e9 as 1000000000, where plain %g would give 1e+09.
    // The rows give texts of 32 characters, well inside the buffer's 64.
    std::snprintf(range, sizeof range, " (a %snumber from %.10g to %.10g)", o.whole ? "whole " : "", o.min, o.max);
    if (o.name == arg) problem += range;
  }
  return Usage(problem);
}

// --import and the options that go with it; they serve nothing.
bool ImportOption(std::string_view arg) {
  // The answer tells main's two modes apart: yes marks the run as an import, no as serving.
  // --force is not asked about here, because it takes no value and main handles it earlier.
  return arg == "--import" || arg == "--city" || arg == "--name" || arg == "--folder";
}

void SetImportOption(std::string_view arg, const std::string& value, boards::ImportOptions& o) {
  // The last branch takes whatever is left as the folder, which holds because main calls this only
  // after ImportOption said yes. An option added there needs its own branch here, or its value
  // would land in folder.
  if (arg == "--import") o.list = value;
  else if (arg == "--city") o.code = value;
  else if (arg == "--name") o.name = value;
  else o.folder = value;
}

int Import(const boards::ImportOptions& o, bool serving) {
  if (o.list.empty()) return Usage("--city, --name, --folder and --force go with --import LIST");
  if (serving) return Usage("--import writes files and serves nothing; it takes no options of the server");
  return boards::Import(o, std::cout, std::cerr);
}

}  // namespace

// Reads all arguments before acting on them, then goes one of two ways: import a list, or build
// the world and serve it until Serve returns. The first wrong argument ends the run, so nothing
// has been loaded or opened by then.
int main(int argc, char** argv) {
  if (const auto answered = usage::Answer(kProgram, argc, argv)) return *answered;
  std::string scenarioFile, ptyPath;
  netsim::ServeOptions options;
  boards::ImportOptions import;
  bool importing = false, serving = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // --force stands alone, so it is taken before the check for a following value. It also sets
    // importing, which makes --force without --import end in Import's refusal instead of starting
    // the server.
    if (arg == "--force") {
      importing = import.force = true;
      continue;
    }
    // Unknown names are refused before their value is looked for, so a mistyped last option is
    // told as unknown and not as lacking a value. A new option with a value belongs in this list
    // and in kValued, and in kNumbers if it takes a number.
    const bool known = arg == "--scenario" || arg == "--listen" || arg == "--pty" || arg == "--max-lines" ||
                       arg == "--quiet-limit" || arg == "--idle-limit" || arg == "--lifetime" || ImportOption(arg);
    if (!known) return Usage("unknown argument " + std::string(arg));
    if (i + 1 >= argc) return Usage(std::string(arg) + " needs a value");
    // The next argument is taken whatever it looks like, even when it begins with "--"; the
    // increment keeps the loop from reading it again as an option.
    const std::string value = argv[++i];
    importing = importing || ImportOption(arg);
    serving = serving || !ImportOption(arg);
    double n = 0;
    // The order matters: the text options are sorted out first, so whatever reaches Number takes a
    // number, and the branches after it run only once n holds an accepted value. The last else
    // stands for --lifetime alone; a further number option needs a branch before it. A repeated
    // option keeps its last value.
    if (ImportOption(arg)) SetImportOption(arg, value, import);
    else if (arg == "--scenario") scenarioFile = value;
    else if (arg == "--pty") ptyPath = value;
    else if (arg == "--listen") options.listen = value;
    else if (!Number(arg, value, n)) return BadValue(arg, value);
    else if (arg == "--max-lines") options.maxLines = size_t(n);
    else if (arg == "--quiet-limit") options.quietLimitSeconds = n;
    else if (arg == "--idle-limit") options.idleLimitSeconds = n;
    else options.lifetimeSeconds = n;
  }
  // An import ends here, before a scenario is loaded or a pseudo-terminal is made.
  if (importing) return Import(import, serving);
  netsim::Scenario scenario = netsim::DefaultScenario();
  std::string error;
  // The built-in world stays in use only when no file was named; if a named file fails to load,
  // the program stops instead of serving another world than the one asked for.
  if (!scenarioFile.empty() && !netsim::LoadScenario(scenarioFile, scenario, error)) {
    Complain(error);
    return 1;
  }
  options.log = [](const std::string& line) {
    std::printf("pcpsim: %s\n", codec::Visible(line).c_str());
    // Standard output to a file or a pipe is buffered in blocks, so without the flush the log of a
    // long run would lag behind what happens.
    std::fflush(stdout);
  };
  // scenario is given up here and must not be relied on after this line.
  netsim::World world(std::move(scenario));
  world.SetConnector(netsim::ConnectTcp);
  // Owns the pseudo-terminal's endpoint, while options.endpoints gets only a plain pointer to it,
  // so it must live until Serve has returned. Declared after world, it is also destroyed before
  // it.
  std::unique_ptr<netsim::Endpoint> pty;
  if (!ptyPath.empty()) {
    pty = netsim::ServePty(world, ptyPath, error);
    if (!pty) {
      Complain(error);
      return 1;
    }
    options.endpoints.push_back(pty.get());
  }
  const int rc = netsim::Serve(
      world, options,
      [&ptyPath](const std::string& address) {
        // The address is the one Serve hands over, not the text of options.listen. The flush below
        // lets a program that reads this through a pipe see it without delay.
        std::printf("pcpsim: serving the simulated world on %s (RFC 2217)\n", address.c_str());
        if (!ptyPath.empty())
          std::printf("pcpsim: and one line on the pseudo-terminal %s\n", codec::Visible(ptyPath).c_str());
        std::fflush(stdout);
      },
      error);
  if (rc != 0) Complain(error);
  return rc;
}
