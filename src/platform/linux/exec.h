// Running another program (the command interpreter) and waiting for it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pc::host {

// The argument vector for a DOS-style call: "/C command" becomes
// program -c command; an empty command line runs the program alone; other
// command lines are split at blanks.
std::vector<std::string> ChildArguments(std::string_view program, std::string_view commandLine);

// Called again and again while the child runs, with a descriptor that turns
// readable when it ends (-1 where the system has none: then the call must
// come back within a short time).
using WhileChildRuns = std::function<void(int endFd)>;

// Runs argv[0] (found on PATH) with default signal handling and waits for
// it; SIGINT and SIGQUIT reach only the child meanwhile, and the terminal is
// given back to this process group afterwards. terminalFd >= 0: the child's
// standard input, output and error are that terminal (the one the screen is
// drawn on), whatever the program's are. With whileRunning the caller goes
// on working (serving its lines) during the wait. Returns the exit code
// (128 + signal when a signal ended it), or -1 when it cannot start, with
// the errno value in startError when given.
int RunChild(const std::vector<std::string>& argv, int terminalFd = -1,
             const WhileChildRuns& whileRunning = nullptr, int* startError = nullptr);

}  // namespace pc::host
