/*
 * Runs registered functions at the start and end of the vertical blank from two fixed slot lists.
 * Adding fills a free slot and installs the list's dispatcher for its first function; removing
 * empties the slot and withdraws the dispatcher with the last one. At a blank the platform calls
 * the dispatcher, which walks the slots in order. Slots are atomic, but counts and flags are
 * plain, so registration must stay on one thread.
 */
#include "core/VSyncInts.h"


#include "platform/Interrupts.h"

VSyncInts::List VSyncInts::s_start;
VSyncInts::List VSyncInts::s_end;
bool VSyncInts::s_startInstalled = false;
bool VSyncInts::s_endInstalled = false;
int VSyncInts::s_endHandlerId = -1;
uint8_t VSyncInts::s_enableCounts[16] = {};

// The lists are changed by the main thread while a blank may be dispatching
// on another: each slot is one atomic store, so a dispatcher sees the old or
// the new function, never half of one.
void VSyncInts::Dispatch(List& list, int argument) {
    for (std::atomic<Function>& slot : list.slots) {
        // The slot is read once into f, so a removal between the test and the call cannot lead to
        // a null call. A function removed just then may still run once more.
        if (Function f = slot.load(std::memory_order_acquire)) f(argument);
    }
}

int VSyncInts::StartDispatcher(int cause) {
    Dispatch(s_start, cause);
    return 0;
}

int VSyncInts::EndDispatcher(int cause) {
    Dispatch(s_end, cause);
    return 0;
}

// Duplicates are not filtered: a function added twice takes two slots, runs twice a blank and
// needs two removals.
void VSyncInts::Add(List& list, IntTiming timing, Function function) {
    for (std::atomic<Function>& slot : list.slots) {
        if (slot.load(std::memory_order_relaxed) == nullptr) {
            // Stored before the handler is installed, so the first blank dispatched already finds
            // the function.
            slot.store(function, std::memory_order_release);
            if (list.count++ == 0) InstallHandler(timing);
            return;
        }
    }
}

void VSyncInts::Remove(List& list, IntTiming timing, Function function) {
    for (std::atomic<Function>& slot : list.slots) {
        if (slot.load(std::memory_order_relaxed) == function) {
            slot.store(nullptr, std::memory_order_release);
            if (--list.count == 0) RemoveHandler(timing);
            return;
        }
    }
}

void VSyncInts::SetVSyncFunction(IntTiming timing, Function function) {
    if (function == nullptr) return;
    if (timing == kBlankStart || timing == kBoth) Add(s_start, kBlankStart, function);
    if (timing == kBlankEnd || timing == kBoth) Add(s_end, kBlankEnd, function);
}

void VSyncInts::RemoveVSyncFunction(IntTiming timing, Function function) {
    if (function == nullptr) return;
    if (timing == kBlankStart || timing == kBoth) Remove(s_start, kBlankStart, function);
    if (timing == kBlankEnd || timing == kBoth) Remove(s_end, kBlankEnd, function);
}

bool VSyncInts::IsVSyncFunctionSet(IntTiming timing, Function function) {
    // Any timing other than kBlankStart reads the end list, kBoth included.
    List& list = timing == kBlankStart ? s_start : s_end;
    for (std::atomic<Function>& slot : list.slots)
        if (slot.load(std::memory_order_relaxed) == function) return true;
    return false;
}

void VSyncInts::InstallHandler(IntTiming timing) {
    if (timing == kBlankStart) {
        platform::SetGsVBlankStartCallback(StartDispatcher);
        s_startInstalled = true;
        return;
    }
    // The kernel handler is added once and its id kept. RemoveHandler just lowers the enable
    // count, so a later install skips this block and raises the count again.
    if (s_endHandlerId < 0) {
        platform::DisableInterrupt(platform::kIntcVBlankEnd);
        s_endHandlerId = platform::AddInterruptHandler(platform::kIntcVBlankEnd, EndDispatcher);
        platform::EnableInterrupt(platform::kIntcVBlankEnd);
    }
    EnableInterrupt(platform::kIntcVBlankEnd);
    s_endInstalled = true;
}

void VSyncInts::RemoveHandler(IntTiming timing) {
    if (timing == kBlankStart) {
        platform::SetGsVBlankStartCallback(nullptr);
        // With the callback gone nothing is installed; a display reset must
        // not bring back a dispatcher for an empty list.
        s_startInstalled = false;
        return;
    }
    s_endInstalled = false;
    DisableInterrupt(platform::kIntcVBlankEnd);
}

void VSyncInts::Reinstall() {
    if (s_startInstalled) platform::SetGsVBlankStartCallback(StartDispatcher);
}

void VSyncInts::EnableInterrupt(int cause) {
    uint8_t& n = s_enableCounts[cause & 15];
    if (n++ == 0) platform::EnableInterrupt(cause);
}

void VSyncInts::DisableInterrupt(int cause) {
    uint8_t& n = s_enableCounts[cause & 15];
    // A surplus disable is ignored; otherwise the count would wrap from 0 to 255 and block later
    // enables.
    if (n == 0) return;
    if (n-- == 1) platform::DisableInterrupt(cause);
}

int VSyncInts::InterruptEnableCount(int cause) { return s_enableCounts[cause & 15]; }

int VSyncInts::FunctionCount(IntTiming timing) { return (timing == kBlankStart ? s_start : s_end).count; }

bool VSyncInts::HandlerInstalled(IntTiming timing) { return timing == kBlankStart ? s_startInstalled : s_endInstalled; }
