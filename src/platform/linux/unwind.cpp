#include "platform/linux/unwind.h"

#include <link.h>
#include <unwind.h>

namespace pc::host {

namespace {

struct CodeRange {
  uintptr_t begin = 0, end = 0;
};

struct ProgramImage {
  uintptr_t loadBias = 0;  // what the file's addresses are moved by
  CodeRange code[8];
  int codeRanges = 0;
};

ProgramImage g_image;
uintptr_t g_stackBase = 0;  // 0: no bound, every frame of the executable

// The first object the dynamic linker lists is the executable itself.
int NoteExecutable(dl_phdr_info* info, size_t, void*) {
  g_image.loadBias = info->dlpi_addr;
  for (int i = 0; i < info->dlpi_phnum && g_image.codeRanges < 8; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
    const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
    g_image.code[g_image.codeRanges++] = {begin, begin + segment.p_memsz};
  }
  return 1;
}

bool InExecutable(uintptr_t address) {
  for (int i = 0; i < g_image.codeRanges; ++i)
    if (address >= g_image.code[i].begin && address < g_image.code[i].end) return true;
  return false;
}

struct Walk {
  const void* from;
  bool started = false, lastNoted = false;
  uint32_t* out;
  size_t max, count = 0;
};

// The unwinder's CFA of a frame is its stack pointer at the call it made.
// The first frame above the stack base is the caller of the routine that
// called the main program: that routine is left out too.
_Unwind_Reason_Code Step(_Unwind_Context* context, void* arg) {
  Walk& walk = *static_cast<Walk*>(arg);
  int signalFrame = 0;  // the frame a signal interrupted: its address is the instruction's own
  const uintptr_t ip = _Unwind_GetIPInfo(context, &signalFrame);
  if (!walk.started) {
    walk.started = walk.from ? ip == uintptr_t(walk.from) : signalFrame != 0;
    if (!walk.started) return _URC_NO_REASON;
  }
  if (g_stackBase != 0 && _Unwind_GetCFA(context) > g_stackBase) {
    if (walk.lastNoted) --walk.count;
    return _URC_END_OF_STACK;
  }
  const uintptr_t at = signalFrame ? ip : ip - 1;
  walk.lastNoted = walk.count < walk.max && InExecutable(at);
  if (walk.lastNoted) walk.out[walk.count++] = uint32_t(at - g_image.loadBias);
  return walk.count < walk.max ? _URC_NO_REASON : _URC_END_OF_STACK;
}

}  // namespace

void NoteProgramImage() {
  g_image = {};
  dl_iterate_phdr(NoteExecutable, nullptr);
  uint32_t ignored[1];
  WalkStack(nullptr, ignored, 1);  // the unwinder's first use may load and allocate
}

void SetProgramStackBase(const void* frame) { g_stackBase = uintptr_t(frame); }

size_t WalkStack(const void* from, uint32_t* out, size_t max) {
  Walk walk{.from = from, .out = out, .max = max};
  if (max > 0) _Unwind_Backtrace(Step, &walk);
  return walk.count;
}

}  // namespace pc::host
