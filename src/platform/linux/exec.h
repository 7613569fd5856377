// Running another program (the command interpreter) and waiting for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc::host {

// The argument vector for a DOS-style call: "/C command" becomes
// program -c command; an empty command line runs the program alone; other
// command lines are split at blanks.
std::vector<std::string> ChildArguments(std::string_view program, std::string_view commandLine);

// Runs argv[0] (found on PATH) with default signal handling and waits for
// it; SIGINT and SIGQUIT reach only the child meanwhile. Returns its exit
// code (128 + signal when a signal ended it), or -1 when it cannot start.
// terminalFd >= 0: the child's standard input, output and error are that
// terminal (the one the screen is drawn on), whatever the program's are.
int RunChild(const std::vector<std::string>& argv, int terminalFd = -1);

}  // namespace pc::host
