// The pc:: calls, each a short step into the current emulated machine.
#include "platform/pc.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/machine.h"

namespace pc {

namespace {

// The list is built on the first call, so AddExitProc works even from another file's static
// initialiser.
std::vector<ExitProc>& ExitProcs() {
  static std::vector<ExitProc> procs;
  return procs;
}

ExitState g_exit;
ErrorReportFormat g_crashReport = RunErrorLine;
ExitProc g_endRequestProc = nullptr;
int g_endRequestsHeld = 0;
// -1 means no request was taken; Halt lets a value of 0 or more override its own argument.
int g_requestedExitCode = -1;  // an outside request's, once taken

// Each procedure leaves the list before it runs. If it calls Halt itself, the nested run goes on
// with the remaining ones and does not start it again; one added meanwhile runs next.
void RunExitProcs() {
  auto& procs = ExitProcs();
  while (!procs.empty()) {
    ExitProc proc = procs.back();
    procs.pop_back();
    proc();
  }
}

}  // namespace

void Intr(uint8_t number, Regs& regs) { CurrentMachine().Intr(number, regs); }

uint8_t* Mem(uint16_t segment, uint16_t offset) {
  // The mask wraps addresses past 1 MiB to the bottom of memory: FFFF:0010 is linear 100000h and
  // lands on 0.
  return CurrentMachine().memory() + (Linear(segment, offset) & (Machine::kMemorySize - 1));
}
uint8_t PeekB(uint16_t s, uint16_t o) { return *Mem(s, o); }
// Low byte first: 34h, 12h reads as 1234h. The cast wraps the offset inside the segment, so a word
// at offset FFFFh takes its high byte from offset 0.
uint16_t PeekW(uint16_t s, uint16_t o) { return PeekB(s, o) | (PeekB(s, uint16_t(o + 1)) << 8); }
uint32_t PeekL(uint16_t s, uint16_t o) { return PeekW(s, o) | (uint32_t(PeekW(s, uint16_t(o + 2))) << 16); }
void PokeB(uint16_t s, uint16_t o, uint8_t v) { *Mem(s, o) = v; }
void PokeW(uint16_t s, uint16_t o, uint16_t v) {
  PokeB(s, o, v & 0xFF);
  PokeB(s, uint16_t(o + 1), v >> 8);
}

uint16_t AllocParagraphs(uint16_t paragraphs) { return CurrentMachine().AllocParagraphs(paragraphs); }
void FreeParagraphs(uint16_t segment) { CurrentMachine().FreeParagraphs(segment); }

uint8_t In(uint16_t port) { return CurrentMachine().In(port); }
void Out(uint16_t port, uint8_t value) { CurrentMachine().Out(port, value); }
size_t ReadReceived(uint16_t base, uint8_t* buffer, size_t max) {
  return CurrentMachine().ReadReceived(base, buffer, max);
}

void DisableInterrupts() { CurrentMachine().SetInterruptsEnabled(false); }
// The program disables interrupts only to change what it shares with a
// handler (a byte taken from the serial ring, say): it is working, so its
// next empty polls do not yet count toward the machine's sleep.
void EnableInterrupts() {
  // This must come before the safe point below, which delivers no pending interrupt while they are
  // disabled.
  CurrentMachine().SetInterruptsEnabled(true);
  CurrentMachine().NoteActivity();
  CurrentMachine().SafePoint(false);
}
bool InterruptsEnabled() { return CurrentMachine().InterruptsEnabled(); }

uint32_t HandlerAddress(InterruptHandler handler) { return CurrentMachine().HandlerAddress(handler); }
// A vector takes four bytes in segment 0, so vector 0Ch is read at offset 30h.
uint32_t GetIntVec(uint8_t vector) { return PeekL(0, uint16_t(vector * 4)); }
void SetIntVec(uint8_t vector, uint32_t farAddress) {
  // The offset word goes first and the segment word after it, the order in which GetIntVec's PeekL
  // puts them together again.
  PokeW(0, uint16_t(vector * 4), farAddress & 0xFFFF);
  PokeW(0, uint16_t(vector * 4 + 2), farAddress >> 16);
}

bool KeyPressed() { return CurrentMachine().KeyPressed(); }
uint8_t ReadKey() { return CurrentMachine().ReadKey(); }
void Sound(uint16_t hz) {
  CurrentMachine().backend().Sound(hz);
  CurrentMachine().SafePoint(false);
}
void NoSound() {
  CurrentMachine().backend().NoSound();
  CurrentMachine().SafePoint(false);
}
void Delay(uint16_t ms) { CurrentMachine().Delay(ms); }
void Yield() { CurrentMachine().SafePoint(true); }
uint32_t SetWaitTick(uint32_t tick) { return CurrentMachine().SetWaitTick(tick); }

std::vector<std::string> Args() { return CurrentMachine().backend().Args(); }
std::string GetEnv(std::string_view name) { return CurrentMachine().backend().GetEnv(name); }

int Exec(std::string_view program, std::string_view commandLine) {
  return CurrentMachine().backend().Exec(program, commandLine);
}
uint16_t ExecError() { return CurrentMachine().backend().ExecError(); }

void ConsoleWrite(std::string_view text) { CurrentMachine().backend().ConsoleWrite(text); }
void ErrorWrite(std::string_view text) { CurrentMachine().backend().ErrorWrite(text); }

std::string LineOpenError(int com) { return CurrentMachine().backend().LineOpenError(com); }

uint16_t StartDownload(int com, std::string_view folder, const std::vector<std::string>& ownNames) {
  return CurrentMachine().backend().StartDownload(com, folder, ownNames);
}

// The backend reports through moved whether this call got anything done. If so, it counts as
// activity; if not, the safe point is told the program is idle, so a loop polling this can sleep.
bool DownloadRunning(int& exitCode) {
  Machine& m = CurrentMachine();
  bool moved = false;
  const bool running = m.backend().DownloadRunning(exitCode, moved);
  if (moved) m.NoteActivity();
  m.SafePoint(!moved);
  return running;
}

std::string TakeDownloadText() { return CurrentMachine().backend().TakeDownloadText(); }
void StopDownload() { CurrentMachine().backend().StopDownload(); }

void AddExitProc(ExitProc proc) { ExitProcs().push_back(proc); }
// Drops the registered procedures without running them.
void ResetExitState() {
  ExitProcs().clear();
  g_exit = ExitState{};
  g_crashReport = RunErrorLine;
  g_endRequestProc = nullptr;
  g_endRequestsHeld = 0;
  g_requestedExitCode = -1;
}
ExitState& Exit() { return g_exit; }

void Halt(int exitCode) {
  // With a request for 143 taken, an end procedure that calls Halt(0) still ends the program with
  // 143. The code is stored before the exit procedures run, so they can read or change it through
  // Exit().
  g_exit.exitCode = g_requestedExitCode >= 0 ? g_requestedExitCode : exitCode;
  RunExitProcs();
  Machine& m = CurrentMachine();
  // The devices are shut down after the exit procedures, which may still use them.
  m.ShutdownDevices();
  m.backend().Terminate(g_exit.exitCode);
}

// Not inlined: its return address is the failing routine's.
[[gnu::noinline]] void RunError(uint8_t code) {
  Machine& m = CurrentMachine();
  g_exit.exitCode = code;
  g_exit.errorAddrSet = true;
  g_exit.errorStackSize = m.backend().WalkStack(__builtin_return_address(0), g_exit.errorStack,
                                                kMaxErrorStack);
  // An empty stack walk gives address 0, printed as 0000:0000.
  g_exit.errorAddr = g_exit.errorStackSize > 0 ? g_exit.errorStack[0] : 0;
  RunExitProcs();
  // An exit procedure may have cleared the flag through Exit(), which suppresses the message but
  // not the ending.
  if (g_exit.errorAddrSet) {
    // The longest line is 40 characters: 14 + 10 digits + 4 + 9 + 3.
    char line[64];
    m.backend().ConsoleWrite({line, RunErrorLine(line, sizeof line, g_exit)});
  }
  m.ShutdownDevices();
  m.backend().Terminate(g_exit.exitCode);
}

std::string_view CodeAddressText(uint32_t address, char (&text)[kCodeAddressLength]) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // One hex digit per step, highest first; from the fifth on, the index skips the colon's place.
  // 12345678h gives "1234:5678", with no terminating zero.
  for (int i = 0; i < 8; ++i) text[i + (i >= 4)] = kHex[(address >> (28 - 4 * i)) & 0xF];
  text[4] = ':';
  return {text, kCodeAddressLength};
}

std::string_view DecimalText(uint32_t number, char (&digits)[10]) {
  // Ten digits hold the largest value, 4294967295, so the conversion cannot run out of room.
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  return {digits, size_t(end - digits)};
}

size_t AppendText(char* text, size_t size, size_t at, std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) {
    // The inner min keeps the subtraction from wrapping when at is already past size. With size 10
    // and at 8, a piece of 5 is cut to 2 and later pieces add nothing.
    const size_t n = std::min(piece.size(), size - std::min(at, size));
    std::memcpy(text + at, piece.data(), n);
    at += n;
  }
  return std::min(at, size);
}

size_t RunErrorLine(char* text, size_t size, const ExitState& state) {
  char digits[10], address[kCodeAddressLength];
  return AppendText(text, size, 0, {"Runtime error ", DecimalText(uint32_t(state.exitCode), digits),
                                    " at ", CodeAddressText(state.errorAddr, address), ".\r\n"});
}

void SetCrashReportFormat(ErrorReportFormat format) { g_crashReport = format; }
ErrorReportFormat CrashReportFormat() { return g_crashReport; }

void SetEndRequestProc(ExitProc proc) { g_endRequestProc = proc; }
void HoldEndRequests() { ++g_endRequestsHeld; }
void ReleaseEndRequests() {
  // The count stops at 0: were an unmatched release to make it negative, the next hold would not
  // hold.
  if (g_endRequestsHeld > 0) --g_endRequestsHeld;
}

void TakeEndRequest(Backend& backend) {
  // Checked before the backend is asked, so a held request stays there for a later call.
  if (g_endRequestsHeld > 0) return;
  const int exitCode = backend.TakeHaltRequest();
  if (exitCode < 0) return;
  // Set before the procedure runs, because that may end in Halt and not return; if it does return,
  // the Halt below ends the program.
  g_requestedExitCode = exitCode;
  if (g_endRequestProc) g_endRequestProc();
  Halt(exitCode);
}

}  // namespace pc
