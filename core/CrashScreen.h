#pragma once
// The two last-resort stops: FatalErrorScreen for an orderly fatal condition
// (an exhausted heap, a corrupt data file) and the crash screen for a
// processor fault. Neither returns. Both write their text to standard error
// and, where a display exists (core/DebugDraw.h), draw it with the debug font.
#include <cstdint>

// Shows the message and stops the program. This is the one orderly stop.
[[noreturn]] void FatalErrorScreen(const char* message);

// printf-style form for messages that name a file or a value; the text is cut
// at 1 KiB.
[[noreturn]] void FatalErrorf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Frame-buffer size and pixel format the screens set up their display with.
// Until InstallExceptionHandlers stores others they are 512 by 512, 32-bit.
struct CrashScreenSettings {
    uint16_t width;
    uint16_t height;
    uint16_t pixelFormat;
};
CrashScreenSettings GetCrashScreenSettings();

// Stores the settings and makes the crash screen the handler of processor
// faults (on the host: segmentation faults, bus errors, illegal instructions
// and arithmetic traps; see platform/Signals.h for their exception codes and
// register slots).
void InstallExceptionHandlers(uint16_t width, uint16_t height, uint16_t pixelFormat);

// The exception handler: reports the fault and stops. Status and bad address
// are not shown. The instruction word is read only when the faulting address
// lies in the executable's own code. Host instructions are not the console's,
// so no base register is named and the report has no "Relevant Reg" line.
// Runs inside a signal handler: it uses no heap, no stdio and no locks.
[[noreturn]] void CrashScreen(uint32_t status, uint32_t cause, uint64_t epc, uint64_t badAddress,
                              const uint64_t registers[32]);

// ---- The pieces of the screens ----

// The console's code lies in [0x100000, 0x2000000), in whole words.
bool IsValidCodeAddress(uint32_t address);
// True for the loads and stores of the console's instruction set.
bool IsMemoryAccessOpcode(uint32_t instruction);
// The base register of a load or store (bits 21-25).
int GetBaseRegister(uint32_t instruction);

// Register names by number ("00", "at", … "ra").
const char* CrashRegisterName(int reg);
// Exception code (bits 2-6) of a cause value.
inline uint32_t ExceptionCode(uint32_t cause) { return (cause >> 2) & 0x1F; }
// The name of an exception code, or null for 14 and above.
const char* CrashCauseName(uint32_t code);

// The first line of the report and the register it points at (-1: none).
struct FaultLine {
    char text[32];
    int relevantRegister;
};
// The console's rule: the word at epc is fetched only when epc is a valid
// code address; a load or store names its base register.
using CodeFetch = bool (*)(uint32_t address, uint32_t* word);
FaultLine DescribeFault(uint32_t epc, CodeFetch fetch);
// The host's rule: word is the instruction word when the caller could read
// it from the executable's code, else null. The address shows its low 32 bits.
FaultLine DescribeHostFault(uint64_t epc, const uint32_t* word);

struct CrashReport {
    FaultLine fault;
    uint32_t code;           // exception code
    uint32_t registers[32];  // the low 32 bits of each saved register
};

// One line of text of the report, at its screen position.
struct CrashTextLine {
    int x;
    int y;
    char text[64];
};
constexpr int kMaxCrashReportLines = 20;
// The full report below the fault line, in drawing order: the cause name
// (when the code has one), v0/a0, s0/ra, the relevant register (when there is
// one) and the sixteen lines of register i beside register i + 16.
int FormatCrashReport(const CrashReport& report, CrashTextLine lines[kMaxCrashReportLines]);

// The report as text for standard error: the fault line then the lines
// above, each ending in a newline. Returns the length (cut to fit).
int WriteCrashReportText(const CrashReport& report, char* out, int capacity);

// Frame counter states of the crash screen: frames 0 to 599 show the fault
// line and the cause in alternating buffers; frame 600 sets the display up
// afresh with a black clear colour; frame 601 draws the full report; from 602
// on the counter stays put, so phase 0 keeps the report on show.
constexpr uint32_t kCrashFreshSetUpFrame = 600;
constexpr uint32_t kCrashReportFrame = 601;
constexpr uint32_t kCrashFinalFrame = 602;

// Draws one frame of each screen (the environments of the phase, then the
// text) and returns the counter of the next frame.
uint32_t DrawCrashScreenFrame(const CrashReport& report, uint32_t frame);
uint32_t DrawFatalErrorFrame(const char* message, uint32_t frame);

// Run a screen on the installed display until the display stops it; return
// at once when there is none.
void RunFatalErrorScreen(const char* message);
void RunCrashScreen(const CrashReport& report);
