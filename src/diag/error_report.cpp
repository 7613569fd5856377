#include "diag/error_report.h"

#include "serial/driver.h"

namespace diag {

namespace {

constexpr size_t kReportSize = 32 + pc::kMaxErrorStack * (pc::kCodeAddressLength + 2);

// Called by the run time at every end. The port's interrupt vector points
// into the program: it is closed first, DTR left up, whatever the end.
void ErrorReport() {
  if (serial::PortIsOpen()) serial::ClosePort(false);
  pc::ExitState& state = pc::Exit();
  if (!state.errorAddrSet) return;  // a normal end
  char text[kReportSize];
  pc::ConsoleWrite({text, FormatErrorReport(text, sizeof text, state)});
  state.errorAddrSet = false;  // the run time writes no message of its own
}

}  // namespace

void InstallErrorReport() {
  pc::AddExitProc(ErrorReport);
  pc::SetCrashReportFormat(FormatErrorReport);
}

size_t FormatErrorReport(char* text, size_t size, const pc::ExitState& state) {
  char digits[10];
  size_t length = pc::AppendText(text, size, 0, {"Runtime error ",
      pc::DecimalText(uint32_t(state.exitCode), digits), ". Stack dump:\r\n"});
  for (size_t i = 0; i < state.errorStackSize; ++i) {
    char address[pc::kCodeAddressLength];
    length = pc::AppendText(text, size, length, {pc::CodeAddressText(state.errorStack[i], address), "\r\n"});
  }
  return length;
}

}  // namespace diag
