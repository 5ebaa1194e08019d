/*
 * Keeps a small table of handlers for each interrupt cause, plus a single blank-start callback,
 * behind one recursive lock. Raising a cause walks its table on the calling thread with the lock
 * held, so a handler may call back into these functions while other threads wait. A cause starts
 * disabled, and raising it in that state is dropped, not remembered for later.
 */
#include "platform/Interrupts.h"

namespace platform {
namespace {

constexpr int kHandlersPerCause = 8;

struct Cause {
    bool enabled = false;
    InterruptHandler handlers[kHandlersPerCause] = {};
    int ids[kHandlersPerCause] = {};
    // Ids count up within a cause and are not given out again before a reset, so an old id cannot
    // remove a newer handler that took the same slot.
    int nextId = 1;
};

struct Controller {
    std::recursive_mutex lock;
    Cause causes[kIntcCauseCount];
    InterruptHandler gsStart = nullptr;
};

Controller& Intc() {
    static Controller c;
    return c;
}

bool ValidCause(int cause) { return cause >= 0 && cause < kIntcCauseCount; }

}  // namespace

std::recursive_mutex& HardwareLock() { return Intc().lock; }

int AddInterruptHandler(int cause, InterruptHandler handler) {
    if (!ValidCause(cause) || handler == nullptr) return -1;
    Controller& c = Intc();
    std::lock_guard<std::recursive_mutex> g(c.lock);
    Cause& k = c.causes[cause];
    // The lowest free slot is taken: with A, B and C registered and A removed, a new D lands in
    // slot 0 and runs before B.
    for (int i = 0; i < kHandlersPerCause; ++i) {
        if (k.handlers[i] == nullptr) {
            k.handlers[i] = handler;
            k.ids[i] = k.nextId++;
            return k.ids[i];
        }
    }
    return -1;
}

int RemoveInterruptHandler(int cause, int id) {
    if (!ValidCause(cause)) return -1;
    Controller& c = Intc();
    std::lock_guard<std::recursive_mutex> g(c.lock);
    Cause& k = c.causes[cause];
    for (int i = 0; i < kHandlersPerCause; ++i) {
        if (k.handlers[i] != nullptr && k.ids[i] == id) {
            k.handlers[i] = nullptr;
            k.ids[i] = 0;
            return 0;
        }
    }
    return -1;
}

int InterruptHandlerCount(int cause) {
    if (!ValidCause(cause)) return 0;
    Controller& c = Intc();
    std::lock_guard<std::recursive_mutex> g(c.lock);
    int n = 0;
    for (InterruptHandler h : c.causes[cause].handlers) n += h != nullptr;
    return n;
}

void EnableInterrupt(int cause) {
    if (!ValidCause(cause)) return;
    std::lock_guard<std::recursive_mutex> g(Intc().lock);
    Intc().causes[cause].enabled = true;
}

void DisableInterrupt(int cause) {
    if (!ValidCause(cause)) return;
    std::lock_guard<std::recursive_mutex> g(Intc().lock);
    Intc().causes[cause].enabled = false;
}

bool InterruptEnabled(int cause) {
    if (!ValidCause(cause)) return false;
    std::lock_guard<std::recursive_mutex> g(Intc().lock);
    return Intc().causes[cause].enabled;
}

void RaiseInterrupt(int cause) {
    if (!ValidCause(cause)) return;
    Controller& c = Intc();
    std::lock_guard<std::recursive_mutex> g(c.lock);
    Cause& k = c.causes[cause];
    if (!k.enabled) return;
    // A handler may remove itself or another: read each slot as it is reached.
    for (int i = 0; i < kHandlersPerCause; ++i) {
        // A handler added to this cause during the walk runs in the same pass if its slot lies
        // further on, otherwise at the next raise.
        if (InterruptHandler h = k.handlers[i]) h(cause);
    }
}

InterruptHandler SetGsVBlankStartCallback(InterruptHandler callback) {
    std::lock_guard<std::recursive_mutex> g(Intc().lock);
    InterruptHandler old = Intc().gsStart;
    Intc().gsStart = callback;
    return old;
}

InterruptHandler GsVBlankStartCallback() {
    std::lock_guard<std::recursive_mutex> g(Intc().lock);
    return Intc().gsStart;
}

void ResetInterrupts() {
    Controller& c = Intc();
    std::lock_guard<std::recursive_mutex> g(c.lock);
    // A fresh Cause is also disabled and numbers its handlers from 1 again, so ids kept from
    // before the reset must not be used.
    for (Cause& k : c.causes) k = Cause{};
    c.gsStart = nullptr;
}

}  // namespace platform
