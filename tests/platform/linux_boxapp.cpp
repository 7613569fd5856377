// A small screen program for the end-to-end test of the Linux platform:
// draws a window frame of code page 437 characters straight into video
// memory, shows each key it reads, and ends on a key:
//   q: returns from main (exit code 0)    h: pc::Halt(7)
//   r: pc::RunError(201)                  c: a crash (SIGSEGV)
//   s: hides the cursor                   m: sounds a tone (the bell)
//   x: runs the command interpreter with "/C $BOXAPP_COMMAND" and shows its
//      exit code
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/linux/linux.h"
#include "platform/pc.h"

namespace {

uint16_t g_segment = 0xB800;

void Put(int row, int col, const std::string& text, uint8_t attr) {
  for (unsigned char c : text) {
    const uint16_t at = uint16_t(((row - 1) * 80 + (col - 1)) * 2);
    pc::PokeB(g_segment, at, c);
    pc::PokeB(g_segment, uint16_t(at + 1), attr);
    ++col;
  }
}

void DrawBox() {
  const std::string bar(28, '\xCD');
  Put(5, 20, "\xC9" + bar.substr(0, 9) + "\x10 BOXAPP \x11" + bar.substr(0, 9) + "\xBB", 0x1E);
  for (int row = 6; row < 10; ++row) Put(row, 20, "\xBA" + std::string(28, ' ') + "\xBA", 0x1E);
  Put(10, 20, "\xC8" + bar + "\xBC", 0x1E);
  Put(7, 22, "\xB0\xB1\xB2\xDB Press a key", 0x1F);
}

void SetCursor(uint16_t shape, int row, int col) {
  pc::Regs r;
  r.ax = 0x0100;
  r.cx = shape;
  pc::Intr(0x10, r);
  r = {};
  r.ax = 0x0200;
  r.dx = uint16_t(((row - 1) << 8) | (col - 1));
  pc::Intr(0x10, r);
}

// GetKey's form: 256 + scan code for an extended key.
int ReadFullKey() {
  const uint8_t ch = pc::ReadKey();
  return ch ? ch : 256 + pc::ReadKey();
}

void BoxMain() {
  pc::Regs r;
  r.ax = 0x0F00;
  pc::Intr(0x10, r);
  if (r.al() == 7) g_segment = 0xB000;
  DrawBox();
  SetCursor(0x0607, 8, 22);
  for (;;) {
    const int key = ReadFullKey();
    char text[32];
    std::snprintf(text, sizeof text, "Key %04X", unsigned(key));
    Put(8, 22, text, 0x1E);
    switch (key) {
      case 'q': return;
      case 'h': pc::Halt(7);
      case 'r': pc::RunError(201);
      case 'c': std::raise(SIGSEGV); break;
      case 's': SetCursor(0x2000, 8, 22); break;
      case 'm': pc::Sound(440); pc::Delay(50); pc::NoSound(); break;
      case 'x': {
        const int code = pc::Exec(pc::GetEnv("COMSPEC"), "/C " + pc::GetEnv("BOXAPP_COMMAND"));
        std::snprintf(text, sizeof text, "Exec %d", code);
        Put(9, 22, text, 0x1E);
        break;
      }
      default: break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return pc::RunOnLinux(argc, argv, BoxMain, {.program = pc::LinuxProgram::Screen, .openLine = nullptr});
}
