#pragma once
// The console's interrupt controller, as far as the game uses it: handlers
// registered per cause, each cause enabled or disabled, and one lock under
// which every handler runs. The vertical blank and the VIF1 raise causes here;
// the graphics library's single blank-start callback sits beside them.
//
// The lock is the host's stand-in for "interrupts are off": everything that
// plays the hardware (the vertical-blank source, the DMA channels) holds it
// while it runs a handler or moves data, so a handler never runs in the middle
// of another hardware step. It is recursive because handlers start transfers
// and transfers raise interrupts.
#include <mutex>

namespace platform {

enum InterruptCause : int {
    kIntcVBlankStart = 2,
    kIntcVBlankEnd = 3,
    kIntcVif1 = 5,
    kIntcIpu = 8,
    kIntcCauseCount = 16,
};

// A handler receives its cause; its result is not used.
using InterruptHandler = int (*)(int cause);

std::recursive_mutex& HardwareLock();

// Registers a handler for a cause; returns its id (>= 1) or -1 when the
// cause's table is full or the cause is unknown. A new handler is not enabled
// by itself: the cause's enable state decides whether handlers run.
int AddInterruptHandler(int cause, InterruptHandler handler);
// 0 on success, -1 for an unknown id.
int RemoveInterruptHandler(int cause, int id);
int InterruptHandlerCount(int cause);

void EnableInterrupt(int cause);
void DisableInterrupt(int cause);
bool InterruptEnabled(int cause);

// Runs the cause's handlers in registration order when the cause is enabled.
void RaiseInterrupt(int cause);

// The graphics library's blank-start callback: one slot, run at the start of
// every blank before the blank-start interrupt's handlers. Null clears it; the
// previous callback is returned.
InterruptHandler SetGsVBlankStartCallback(InterruptHandler callback);
InterruptHandler GsVBlankStartCallback();

// Forgets every handler and callback (tests, and the display reset for the
// callback alone).
void ResetInterrupts();

}  // namespace platform
