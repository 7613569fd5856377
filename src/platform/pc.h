// The one seam between the programs and the machine: a small emulated IBM PC.
//
// The programs' own logic (screen/, serial/, config/, ...) touches the machine
// only through these calls. Below them sit the emulated PC (memory, BIOS and
// DOS services, I/O ports, interrupt controller) and one of two platforms:
// Linux (real terminal, clock, serial devices, sound) or the simulation used
// by the tests (virtual clock, scripted keys, recorded screen and tones).
//
// Every call here is a safe point: a pending serial interrupt is delivered
// inside it (never while interrupts are disabled), the screen may be
// presented, and an idle program may be put to sleep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// ---- Registers for the emulated BIOS and DOS services ---------------------

struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
  uint16_t flags = 0;  // bit 0 carry, bit 6 zero

  uint8_t al() const { return ax & 0xFF; }
  uint8_t ah() const { return ax >> 8; }
  uint8_t bl() const { return bx & 0xFF; }
  uint8_t bh() const { return bx >> 8; }
  uint8_t cl() const { return cx & 0xFF; }
  uint8_t ch() const { return cx >> 8; }
  uint8_t dl() const { return dx & 0xFF; }
  uint8_t dh() const { return dx >> 8; }
  void set_al(uint8_t v) { ax = (ax & 0xFF00) | v; }
  void set_ah(uint8_t v) { ax = (ax & 0x00FF) | (v << 8); }
  void set_bl(uint8_t v) { bx = (bx & 0xFF00) | v; }
  void set_bh(uint8_t v) { bx = (bx & 0x00FF) | (v << 8); }
  void set_cl(uint8_t v) { cx = (cx & 0xFF00) | v; }
  void set_ch(uint8_t v) { cx = (cx & 0x00FF) | (v << 8); }
  void set_dl(uint8_t v) { dx = (dx & 0xFF00) | v; }
  void set_dh(uint8_t v) { dx = (dx & 0x00FF) | (v << 8); }
  bool carry() const { return flags & 1; }
  bool zero() const { return flags & 0x40; }
};

constexpr uint16_t kFlagCarry = 0x0001;
constexpr uint16_t kFlagZero = 0x0040;

// Software interrupt: the emulated BIOS (10h video, 14h serial, 15h system,
// 16h keyboard, 1Ah clock) and DOS (21h: 25h/35h vectors, 2Ah/2Ch date and
// time, 48h/49h/4Ah memory, multitasker probes). Unknown calls leave the
// registers as they were, as on a PC where nothing answers.
void Intr(uint8_t number, Regs& regs);

// ---- Real-mode memory (1 MiB) -----------------------------------------------
// Text video memory lives at B800:0000 (colour) or B000:0000 (mode 7), the
// BIOS data area at 0040:0000, the interrupt vector table at 0000:0000.

uint8_t* Mem(uint16_t segment, uint16_t offset);
inline uint32_t Linear(uint16_t segment, uint16_t offset) {
  return (uint32_t(segment) << 4) + offset;
}
uint8_t PeekB(uint16_t segment, uint16_t offset);
uint16_t PeekW(uint16_t segment, uint16_t offset);
uint32_t PeekL(uint16_t segment, uint16_t offset);
void PokeB(uint16_t segment, uint16_t offset, uint8_t value);
void PokeW(uint16_t segment, uint16_t offset, uint16_t value);

// The BIOS data area by name: the offsets in segment bda::kSegment that the
// emulated BIOS keeps and the programs read (or set, as the serial port table
// and the EGA byte).
namespace bda {
constexpr uint16_t kSegment = 0x0040;
constexpr uint16_t kComPorts = 0x00;         // 4 words: I/O base of COM1..COM4, 0 for none
constexpr uint16_t kVideoMode = 0x49;        // byte: the BIOS video mode
constexpr uint16_t kColumns = 0x4A;          // word
constexpr uint16_t kPageSize = 0x4C;         // word: bytes of one video page
constexpr uint16_t kPageOffset = 0x4E;       // word: where the displayed page starts
constexpr uint16_t kCursorPositions = 0x50;  // 8 pages of (column, row), 0-based
constexpr uint16_t kCursorShape = 0x60;      // word: start scan line high, end low
constexpr uint16_t kActivePage = 0x62;       // byte: the displayed page
constexpr uint16_t kCrtcPort = 0x63;         // word: the CRT controller's index port
constexpr uint16_t kTickCount = 0x6C;        // dword: timer ticks since midnight
constexpr uint16_t kMidnightFlag = 0x70;     // byte: non-zero once midnight has passed
constexpr uint16_t kRowsLessOne = 0x84;      // byte: rows - 1 (EGA and later)
constexpr uint16_t kCharHeight = 0x85;       // word: scan lines of a character
// Byte: bit 0 set turns the cursor emulation off, bit 3 set says the EGA is
// not the active adapter.
constexpr uint16_t kEgaInfo = 0x87;

// The port table's word of COM port (1..4).
constexpr uint16_t ComPort(int port) { return uint16_t(kComPorts + 2 * (port - 1)); }
constexpr uint16_t CursorColumn(int page) { return uint16_t(kCursorPositions + 2 * page); }
constexpr uint16_t CursorRow(int page) { return uint16_t(kCursorPositions + 2 * page + 1); }
}  // namespace bda

// DOS memory blocks in paragraphs (INT 21h 48h/49h). Returns the segment, or
// 0 when there is not enough memory.
uint16_t AllocParagraphs(uint16_t paragraphs);
void FreeParagraphs(uint16_t segment);

// ---- I/O ports and interrupts ------------------------------------------------
// 20h/21h, A0h/A1h: the 8259 pair; 40h/43h: 8253 channel 0; 3DAh: CGA status;
// 3F8h, 2F8h, 3E8h, 2E8h (+0..7): the four 8250 UARTs.

uint8_t In(uint16_t port);
void Out(uint16_t port, uint8_t value);
// What a loop of In(base + 5) and In(base) reads from the UART at base while
// its line status tells data ready (bit 0), up to max bytes, in one call:
// the received bytes in buffer, their count returned.
size_t ReadReceived(uint16_t base, uint8_t* buffer, size_t max);

void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();

// A hardware interrupt handler is a plain function. Register it once to get
// the far address (segment:offset packed as seg << 16 | off) that the
// interrupt vector table holds for it.
using InterruptHandler = void (*)();
uint32_t HandlerAddress(InterruptHandler handler);
uint32_t GetIntVec(uint8_t vector);
void SetIntVec(uint8_t vector, uint32_t farAddress);

// ---- Keyboard, speaker, delays (the language's console routines) ------------

bool KeyPressed();
// Waits for a key. An extended key comes as two calls: 0, then the scan code.
uint8_t ReadKey();
void Sound(uint16_t hz);
void NoSound();
// Busy wait of about ms milliseconds, the console unit's Delay.
void Delay(uint16_t ms);
// Gives up the rest of this time slice (a multitasker's yield).
void Yield();
// A wait that polls the clock tells the machine the tick count (INT 1Ah's)
// at which it ends: before it only a key, a byte from the line or the wait's
// own work can end the wait, so an idle machine sleeps until one of those or
// the tick before that one instead of waking at every tick; from there on it
// wakes at every tick again. The tick count the program reads stays the
// clock's.
// Returns the tick told before (kNoWaitTick: none), which the wait gives back
// when it ends.
constexpr uint32_t kNoWaitTick = UINT32_MAX;
uint32_t SetWaitTick(uint32_t tick);

// ---- DOS files ----------------------------------------------------------------
// Paths are DOS paths: backslashes or slashes, an optional drive letter, and
// letter case ignored when a name is looked up. A created name reuses the case
// of an existing file of that name. Results are DOS codes: 0 ok, 2 file not
// found, 3 path not found, 4 too many open files, 5 access denied, 6 invalid
// handle, 100 read past end, 101 disk write error.

enum class OpenMode : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };
using Handle = int;

// Only a regular file is opened: a named pipe, a device or a folder at path
// is refused (5), and the user told at the program's end.
uint16_t FileOpen(std::string_view path, OpenMode mode, Handle& handle);
// Opens a file of the current folder for reading: name has no drive and no
// folder, and a symbolic link is followed only to a file in that same folder
// (5 for one that leads out of it).
uint16_t FileOpenHere(std::string_view name, Handle& handle);
// Creates or truncates (a regular file only, as FileOpen). privateFile:
// readable by the owner only (a file that holds a password).
uint16_t FileCreate(std::string_view path, Handle& handle, bool privateFile = false);
// Creates path as a new, empty file open for writing. Whatever lies at that
// name already (a stale file, a link) is removed first, and the creation never
// follows a link: a name taken again meanwhile is an error (5).
uint16_t FileCreateNew(std::string_view path, Handle& handle, bool privateFile = false);
// Gives the open file the permission bits of the file at model; nothing
// changes when there is no such file.
uint16_t FileCopyAccess(std::string_view model, Handle handle);
uint16_t FileRead(Handle handle, void* buffer, size_t count, size_t& got);
uint16_t FileWrite(Handle handle, const void* buffer, size_t count, size_t& written);
uint16_t FileSeek(Handle handle, uint32_t position);
uint16_t FileSize(Handle handle, uint32_t& size);
// Forces the file's data to the disk (DOS 68h, commit file).
uint16_t FileCommit(Handle handle);
uint16_t FileClose(Handle handle);
uint16_t FileErase(std::string_view path);
// Gives a file a new name. An existing file of the new name is replaced in one
// step, so a reader sees either the old file or the new one.
uint16_t FileRename(std::string_view from, std::string_view to);
// Find first: does a file (not a directory) of that name exist?
bool FileExists(std::string_view path);
// Does a directory of that name exist?
bool DirectoryExists(std::string_view path);

// ---- Programs, environment, console, ending ----------------------------------

std::vector<std::string> Args();  // ParamStr(1..ParamCount)
std::string GetEnv(std::string_view name);
// Runs a program (DOS 4Bh) and waits for it; the serial lines go on
// meanwhile (their interrupts are taken), the keyboard and the screen are
// the program's. Returns its exit code, or -1 when it cannot run.
int Exec(std::string_view program, std::string_view commandLine);
// Why the last Exec could not run, as DOS's error code (2 file not found,
// 3 path not found, 5 access denied, 8 not enough memory, 11 invalid
// format); 0 when it ran.
uint16_t ExecError();

// Plain console output (standard output), for the programs without screens;
// their failures' messages go to the error output (standard error).
void ConsoleWrite(std::string_view text);
void ErrorWrite(std::string_view text);

// Why the serial port COM1..COM4 has no line (it could not be opened, or it
// was lost): its device's name and own reason ("COM1 (/dev/ttyUSB0): No such
// file or directory"), in the PC's characters, to be shown; empty when its
// line is open or was never asked for.
std::string LineOpenError(int com);

// ---- ZMODEM downloads: the system's receiver on a serial line ---------------
// The receiver takes over the line of COM port com (1..4) and receives into
// folder (empty: the current folder): what the line brings goes to it, what
// it sends goes out, and the port itself neither receives nor sends until
// the download ends. It keeps no file of a name the folder has already,
// nor one of ownNames (the program's own files; "*.EXT" any name ending so),
// letter case ignored, and refuses names with a folder in them. 0 when it
// runs, else DOS's error code: 2 no receiver is installed, 3 no such
// folder, 5 the folder cannot be written, 6 the port has no line.
uint16_t StartDownload(int com, std::string_view folder, const std::vector<std::string>& ownNames);
// A safe point that moves the download on; false once it has ended, with
// exitCode the receiver's (0: every file came or was left out by its rules).
bool DownloadRunning(int& exitCode);
// The receiver's words since the last call: the files, their progress ("\r"
// starts the line again), the result, and at the end which files were kept.
std::string TakeDownloadText();
// Ends the download at once: the receiver stops, what it had not finished is
// thrown away, and the line is the port's again.
void StopDownload();

// Runs the exit procedures (most recent first) and ends the program. While
// an outside request to end is carried out, its exit code stands in for
// exitCode.
using ExitProc = void (*)();
void AddExitProc(ExitProc proc);
[[noreturn]] void Halt(int exitCode);
// A run-time error: ErrorCode is set, the active routines are noted and the
// exit procedures run; if none of them took the error (cleared
// errorAddrSet), "Runtime error N at SSSS:OOOO." is written and the program
// ends with exit code N.
[[noreturn]] void RunError(uint8_t code);

// Code addresses are offsets from where the program is loaded: the upper 16
// bits as the segment, the lower 16 as the offset.
constexpr size_t kMaxErrorStack = 64;
struct ExitState {
  int exitCode = 0;
  bool errorAddrSet = false;
  uint32_t errorAddr = 0;  // where the error occurred (errorStack[0])
  // The active routines at the error, innermost first: the failing one,
  // then the call in each caller, up to and including the main program.
  uint32_t errorStack[kMaxErrorStack] = {};
  size_t errorStackSize = 0;
};
ExitState& Exit();

// Texts built in a caller's buffer, allocating nothing (a signal handler
// formats with them): "SSSS:OOOO", a code address in upper-case hexadecimal;
// the decimal digits of a number; pieces appended to text (size bytes, cut
// where full) from position at, returning the new length.
constexpr size_t kCodeAddressLength = 9;
std::string_view CodeAddressText(uint32_t address, char (&text)[kCodeAddressLength]);
std::string_view DecimalText(uint32_t number, char (&digits)[10]);
size_t AppendText(char* text, size_t size, size_t at, std::initializer_list<std::string_view> pieces);

// A run-time error's message: written into text (at most size bytes),
// returning its length. RunErrorLine is the one line of RunError. What a
// crash (a fatal signal, taken as a run-time error) writes on standard
// output is this format, called from the signal handler: RunErrorLine
// unless the program installs its own report.
using ErrorReportFormat = size_t (*)(char* text, size_t size, const ExitState& state);
size_t RunErrorLine(char* text, size_t size, const ExitState& state);
void SetCrashReportFormat(ErrorReportFormat format);
ErrorReportFormat CrashReportFormat();

// An outside request to end the program (on Linux SIGTERM, SIGHUP, SIGINT)
// is taken at a safe point with interrupts enabled: the procedure given here
// runs (the program's own Exit), else the exit procedures; the process ends
// with the request's exit code either way. Between HoldEndRequests and
// ReleaseEndRequests (pairs may nest) a request waits, so that a file is not
// left half replaced.
void SetEndRequestProc(ExitProc proc);
void HoldEndRequests();
void ReleaseEndRequests();

}  // namespace pc
