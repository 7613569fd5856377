// The pc:: calls, each a short step into the current emulated machine.
#include "platform/pc.h"

#include <cstdio>

#include "platform/machine.h"

namespace pc {

namespace {

std::vector<ExitProc>& ExitProcs() {
  static std::vector<ExitProc> procs;
  return procs;
}

ExitState g_exit;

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
  return CurrentMachine().memory() + (Linear(segment, offset) & (Machine::kMemorySize - 1));
}
uint8_t PeekB(uint16_t s, uint16_t o) { return *Mem(s, o); }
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

void DisableInterrupts() { CurrentMachine().SetInterruptsEnabled(false); }
void EnableInterrupts() {
  CurrentMachine().SetInterruptsEnabled(true);
  CurrentMachine().SafePoint(false);
}
bool InterruptsEnabled() { return CurrentMachine().InterruptsEnabled(); }

uint32_t HandlerAddress(InterruptHandler handler) { return CurrentMachine().HandlerAddress(handler); }
uint32_t GetIntVec(uint8_t vector) { return PeekL(0, uint16_t(vector * 4)); }
void SetIntVec(uint8_t vector, uint32_t farAddress) {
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

std::vector<std::string> Args() { return CurrentMachine().backend().Args(); }
std::string GetEnv(std::string_view name) { return CurrentMachine().backend().GetEnv(name); }

int Exec(std::string_view program, std::string_view commandLine) {
  return CurrentMachine().backend().Exec(program, commandLine);
}

void ConsoleWrite(std::string_view text) { CurrentMachine().backend().ConsoleWrite(text); }

void AddExitProc(ExitProc proc) { ExitProcs().push_back(proc); }
void ResetExitState() {
  ExitProcs().clear();
  g_exit = ExitState{};
}
ExitState& Exit() { return g_exit; }

void Halt(int exitCode) {
  g_exit.exitCode = exitCode;
  RunExitProcs();
  Machine& m = CurrentMachine();
  m.ShutdownDevices();
  m.backend().Terminate(g_exit.exitCode);
}

void RunError(uint8_t code) {
  g_exit.exitCode = code;
  g_exit.errorAddrSet = true;
  g_exit.errorAddr = 0;
  RunExitProcs();
  Machine& m = CurrentMachine();
  if (g_exit.errorAddrSet) {
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %u at %04X:%04X.\r\n", unsigned(code),
                  unsigned(g_exit.errorAddr >> 16), unsigned(g_exit.errorAddr & 0xFFFF));
    m.backend().ConsoleWrite(line);
  }
  m.ShutdownDevices();
  m.backend().Terminate(g_exit.exitCode);
}

}  // namespace pc
