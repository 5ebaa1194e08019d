#pragma once
// Short functions run at every vertical blank: up to five at the start of the
// blank and five at its end. The start list runs from the graphics library's
// blank-start callback, the end list from a kernel handler of the blank-end
// interrupt; each list's handler comes with its first function and goes with
// its last. The functions run in interrupt context (on the host: under the
// hardware lock, on the thread that makes the blank): they must be short, must
// not allocate and must not wait.
#include <atomic>
#include <cstdint>

class VSyncInts {
public:
    enum IntTiming { kBlankStart = 0, kBlankEnd = 1, kBoth = 2 };
    using Function = void (*)(int);
    static constexpr int kSlots = 5;

    // Adds the function to the list(s) the timing names; a full list ignores it.
    static void SetVSyncFunction(IntTiming timing, Function function);
    // Clears the first slot holding the function in each named list.
    static void RemoveVSyncFunction(IntTiming timing, Function function);
    // Timing 0 or 1 only.
    static bool IsVSyncFunctionSet(IntTiming timing, Function function);

    static void InstallHandler(IntTiming timing);
    static void RemoveHandler(IntTiming timing);
    // After a display reset, which drops the graphics library's callback.
    static void Reinstall();

    // Interrupt enable counts: the kernel enables a cause on its first
    // enabler and disables it when the last one leaves.
    static void EnableInterrupt(int cause);
    static void DisableInterrupt(int cause);
    static int InterruptEnableCount(int cause);

    // Read-outs for tests and diagnostics.
    static int FunctionCount(IntTiming timing);
    static bool HandlerInstalled(IntTiming timing);
    static int EndHandlerId() { return s_endHandlerId; }

private:
    struct List {
        std::atomic<Function> slots[kSlots] = {};
        int count = 0;
    };
    static int StartDispatcher(int cause);
    static int EndDispatcher(int cause);
    static void Dispatch(List& list, int argument);
    static void Add(List& list, IntTiming timing, Function function);
    static void Remove(List& list, IntTiming timing, Function function);

    static List s_start;
    static List s_end;
    static bool s_startInstalled;
    static bool s_endInstalled;
    static int s_endHandlerId;
    static uint8_t s_enableCounts[16];
};
