// What every program of the suite answers before it takes the terminal or
// touches a file: --help and -h (its usage, the environment it reads, its
// files and where the manual is) and --version (its name and version), on
// standard output with exit status 0.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace usage {

struct Program {
  std::string_view name;  // as it is run: "zolt206"
  std::string_view help;  // its usage text, the manual's place left out
  // Its options that take the next argument as their value ("--log FILE"),
  // which is then no option of its own.
  std::span<const std::string_view> valued = {};
};

// The exit status once the text is written (1 when standard output could
// not take it), when an argument is --help, -h or --version; nothing when
// none is.
std::optional<int> Answer(const Program& program, int argc, char** argv);

// For the programs that take no arguments but these: "NAME: unknown
// argument ARG" and the way to the help on standard error, exit status 2;
// nothing when there is no other argument.
std::optional<int> RefuseArguments(const Program& program, int argc, char** argv);

// The path of the manual ZOLT206.DOC beside the installed programs; empty
// when this program is not installed (it runs from a build).
std::string ManualPlace();

}  // namespace usage
