/*
 * Turns processor faults into a ProcessorFault for one registered handler, and stop signals into
 * an orderly exit. InstallProcessorFaultHandler records the code ranges and stores the handler
 * before it hooks the signals, so OnSignal finds both ready. ReadExecutableCodeWord then needs
 * only those stored ranges. For SIGINT and SIGTERM the signal handler merely keeps the number, and
 * LeaveIfStopSignalled acts on it later from ordinary code.
 */
#include "platform/Signals.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/ByteOrder.h"

namespace platform {
namespace {

std::atomic<ProcessorFaultHandler> gHandler{nullptr};
// Shared by all threads and never cleared, because OnSignal ends the process instead of returning.
volatile sig_atomic_t gInHandler = 0;

// The executable's code segments, found once at installation: the lookup
// itself is not safe inside a signal handler.
struct CodeRange {
    // The range is half open: end is the first address after the segment.
    uint64_t begin;
    uint64_t end;
};
constexpr int kMaxCodeRanges = 8;
CodeRange gCodeRanges[kMaxCodeRanges];
std::atomic<int> gCodeRangeCount{0};

// The handler's own stack, for faults that come from running out of stack.
constexpr size_t kAltStackBytes = 64 * 1024;
alignas(16) uint8_t gAltStack[kAltStackBytes];

int CollectExecutableCode(dl_phdr_info* info, size_t, void* out) {
    // The first object listed is the executable itself.
    int count = 0;
    for (int i = 0; i < info->dlpi_phnum && count < kMaxCodeRanges; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
        // Segment addresses are relative to where the object was loaded, so the load offset is
        // added.
        const uint64_t begin = info->dlpi_addr + segment.p_vaddr;
        gCodeRanges[count++] = CodeRange{begin, begin + segment.p_memsz};
    }
    *static_cast<int*>(out) = count;
    // A nonzero answer ends dl_iterate_phdr after this first object, which keeps shared libraries
    // out of the table.
    return 1;
}

bool IsWrite(const ucontext_t* context) {
#if defined(__x86_64__)
    // Bit 1 of the x86 page-fault error code marks a write: code 6 & 2 is nonzero, code 4 & 2 is
    // 0.
    return (context->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
    (void)context;
    return false;
#endif
}

// Slots without a host counterpart are not touched here; they are 0 because OnSignal
// zero-initialises the fault.
void ReadRegisters(const ucontext_t* context, ProcessorFault& fault) {
    uint64_t* r = fault.registers;
#if defined(__x86_64__)
    const greg_t* g = context->uc_mcontext.gregs;
    fault.epc = uint64_t(g[REG_RIP]);
    r[1] = uint64_t(g[REG_R11]);
    r[2] = uint64_t(g[REG_RAX]);
    r[3] = uint64_t(g[REG_R10]);
    r[4] = uint64_t(g[REG_RDI]);
    r[5] = uint64_t(g[REG_RSI]);
    r[6] = uint64_t(g[REG_RDX]);
    r[7] = uint64_t(g[REG_RCX]);
    r[8] = uint64_t(g[REG_R8]);
    r[9] = uint64_t(g[REG_R9]);
    r[16] = uint64_t(g[REG_RBX]);
    r[17] = uint64_t(g[REG_R12]);
    r[18] = uint64_t(g[REG_R13]);
    r[19] = uint64_t(g[REG_R14]);
    r[20] = uint64_t(g[REG_R15]);
    r[26] = uint64_t(g[REG_TRAPNO]);
    r[27] = uint64_t(g[REG_ERR]);
    r[29] = uint64_t(g[REG_RSP]);
    r[30] = uint64_t(g[REG_RBP]);
#elif defined(__aarch64__)
    const auto& m = context->uc_mcontext;
    fault.epc = m.pc;
    r[1] = m.regs[18];
    r[2] = m.regs[0];
    r[3] = m.regs[1];
    // x0 and x1 appear twice, in slots 2-3 and 4-5, because AArch64 passes arguments and results
    // in the same registers.
    for (int i = 0; i < 4; ++i) r[4 + i] = m.regs[i];
    for (int i = 0; i < 8; ++i) r[8 + i] = m.regs[8 + i];
    for (int i = 0; i < 8; ++i) r[16 + i] = m.regs[19 + i];
    r[24] = m.regs[16];
    r[25] = m.regs[17];
    r[28] = m.regs[28];
    r[29] = m.sp;
    r[30] = m.regs[29];
    r[31] = m.regs[30];
#else
    (void)context;
    (void)r;
#endif
}

void OnSignal(int signal, siginfo_t* info, void* rawContext) {
    // A fault while reporting a fault ends at once.
    if (gInHandler) SignalSafeExit(1);
    gInHandler = 1;

    const ucontext_t* context = static_cast<const ucontext_t*>(rawContext);
    ProcessorFault fault{};
    fault.signal = signal;
    ReadRegisters(context, fault);
    // For SIGILL and SIGFPE si_addr is the instruction's address, not an accessed one, so it is
    // not reported as a bad address.
    fault.badAddress = (signal == SIGSEGV || signal == SIGBUS) ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    const bool write = signal == SIGSEGV || signal == SIGBUS ? IsWrite(context) : false;
    // The code goes to bits 2-6: a write to an unmapped page has code 3 and gives cause 12.
    fault.cause = ExceptionCodeForSignal(signal, info->si_code, write) << 2;

    if (ProcessorFaultHandler handler = gHandler.load()) handler(fault);
    SignalSafeExit(1);
}

void InstallAltStack() {
    stack_t current{};
    // An alternate stack that the calling thread already has is kept.
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t ours{};
    ours.ss_sp = gAltStack;
    ours.ss_size = sizeof gAltStack;
    sigaltstack(&ours, nullptr);
}

}  // namespace

uint32_t ExceptionCodeForSignal(int signal, int siCode, bool write) {
    switch (signal) {
        case SIGSEGV:
            if (write) return siCode == SEGV_ACCERR ? 1 : 3;
            return 2;
        case SIGBUS:
            if (siCode == BUS_ADRALN) return write ? 5 : 4;
            return 7;
        case SIGILL:
            return siCode == ILL_PRVOPC || siCode == ILL_PRVREG ? 11 : 10;
        case SIGFPE:
            if (siCode == FPE_INTOVF) return 12;
            if (siCode == FPE_INTDIV) return 13;
            return 15;
        default:
            return 0;
    }
}

void FindExecutableCode() {
    if (gCodeRangeCount.load() != 0) return;
    int count = 0;
    dl_iterate_phdr(CollectExecutableCode, &count);
    // Stored after the table is filled, so a reader that sees the count also sees complete
    // entries.
    gCodeRangeCount.store(count);
}

void InstallProcessorFaultHandler(ProcessorFaultHandler handler) {
    FindExecutableCode();
    gHandler.store(handler);
    InstallAltStack();

    struct sigaction action{};
    action.sa_sigaction = OnSignal;
    // SA_SIGINFO supplies the fault details and context. Without SA_ONSTACK the handler would have
    // no room to run after a stack overflow.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaddset(&action.sa_mask, signal);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(signal, &action, nullptr);
}

bool ReadExecutableCodeWord(uint64_t address, uint32_t* word) {
    const int count = gCodeRangeCount.load();
    for (int i = 0; i < count; ++i) {
        const CodeRange& range = gCodeRanges[i];
        // The subtraction comes after address < range.end, so it cannot wrap. With end 0x2000,
        // 0x1FFC is readable and 0x1FFD is refused.
        if (address >= range.begin && address < range.end && range.end - address >= 4) {
            *word = ReadU32LE(reinterpret_cast<const void*>(uintptr_t(address)));
            return true;
        }
    }
    return false;
}

namespace {

volatile std::sig_atomic_t gStopSignal = 0;
void (*gOnStop)(int) = nullptr;

void OnStopSignal(int signal) {
    // _exit may be called in a signal handler; it runs no exit handlers and flushes nothing. A
    // second SIGINT (2) gives status 130.
    if (gStopSignal != 0) _exit(128 + signal);
    gStopSignal = signal;
}

}  // namespace

void CatchStopSignals(void (*onStop)(int signal)) {
    gOnStop = onStop;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Lets interrupted system calls that support it resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void LeaveIfStopSignalled() {
    const int signal = gStopSignal;
    if (signal == 0) return;
    if (gOnStop != nullptr) gOnStop(signal);
    // _Exit skips exit handlers and static destructors and need not flush stdio, so pending output
    // is written here.
    std::fflush(nullptr);
    std::_Exit(128 + signal);
}

void SignalSafeWrite(const char* text) {
    size_t length = std::strlen(text);
    while (length > 0) {
        // write may take only part of the text, so the loop goes on with the rest; an error ends
        // it silently.
        const ssize_t written = write(STDERR_FILENO, text, length);
        if (written <= 0) return;
        text += written;
        length -= size_t(written);
    }
}

void SignalSafeExit(int status) { _exit(status); }

}  // namespace platform
