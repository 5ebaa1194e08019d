#pragma once
// Processor faults of the host reach the game as the console's kernel would
// hand them to an exception handler: a cause value, the address of the
// faulting instruction and the general registers.
#include <cstdint>

namespace platform {

// Exception codes (bits 2-6 of the cause value) given to host faults:
//   segmentation fault: 1 (TLB modified) for a write to a mapped page that
//     refuses it, 3 (TLB refill, store) for another write, 2 (TLB refill,
//     fetch or load) for a read or an instruction fetch;
//   bus error: 4 or 5 (address error, load or store) for misalignment, 7 (bus
//     error, data) otherwise;
//   illegal instruction: 11 (coprocessor unusable) for a privileged opcode
//     or register, 10 (reserved instruction) otherwise;
//   arithmetic trap: 12 (overflow) for integer overflow, 13 (trap) for an
//     integer division by zero (the console's compilers trap on it), 15
//     (floating point) for the rest.
// Where the host does not say whether an access was a write, it counts as a
// read.
//
// The 32 register slots are the console's register numbers. On x86-64:
//   0 "00" 0, 1 "at" r11, 2 "v0" rax, 3 "v1" r10, 4-7 "a0"-"a3" rdi rsi rdx
//   rcx, 8-9 "t0" "t1" r8 r9, 16-20 "s0"-"s4" rbx r12 r13 r14 r15, 26 "k0" the
//   trap number, 27 "k1" the page-fault error code, 29 "sp" rsp, 30 "fp" rbp;
//   the rest are 0 ("ra" too: the return address lies on the stack, which a
//   fault handler must not read).
// On AArch64: "v0" "v1" x0 x1, "a0"-"a3" x0-x3, "t0"-"t7" x8-x15, "s0"-"s7"
//   x19-x26, "t8" "t9" x16 x17, "at" x18, "gp" x28, "sp" sp, "fp" x29, "ra" x30.
struct ProcessorFault {
    uint32_t cause;  // exception code << 2
    int signal;
    uint64_t epc;         // address of the faulting instruction
    uint64_t badAddress;  // the address the access faulted on, 0 if none
    uint64_t registers[32];
};

// Runs inside the signal handler: only async-signal-safe work (no heap, no
// stdio, no locks). It is not expected to return; if it does, the process
// exits with status 1.
using ProcessorFaultHandler = void (*)(const ProcessorFault& fault);

// Catches segmentation faults, bus errors, illegal instructions and
// arithmetic traps on every thread and hands them to the handler, on an
// alternate stack for the calling thread so that a stack overflow is
// reported too. Also records where the executable's code lies.
void InstallProcessorFaultHandler(ProcessorFaultHandler handler);

// Records where the executable's own code lies (done once; installing the
// handler does it too).
void FindExecutableCode();

// Reads the 32-bit word at an address when all four bytes lie in the
// executable's own code; false (nothing read) otherwise, and always false
// before FindExecutableCode. Async-signal-safe.
bool ReadExecutableCodeWord(uint64_t address, uint32_t* word);

// SIGINT and SIGTERM stop the program in order: the signal handler only
// notes the signal; the main thread's next vertical-blank wait (or a call to
// LeaveIfStopSignalled) runs `onStop` with it, outside any signal handler,
// and leaves with status 128 + the signal. A second signal leaves at once.
void CatchStopSignals(void (*onStop)(int signal));
void LeaveIfStopSignalled();

// Async-signal-safe output to standard error and exit.
void SignalSafeWrite(const char* text);
[[noreturn]] void SignalSafeExit(int status);

// Maps a host signal and its details to the console's exception code (see
// above). Exposed so the mapping can be checked without raising faults.
uint32_t ExceptionCodeForSignal(int signal, int siCode, bool write);

}  // namespace platform
