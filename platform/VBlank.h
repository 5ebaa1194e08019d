#pragma once
// The vertical-blank source.
//
// Virtual time (the default, and always headless): a blank happens when the
// main thread waits for one. WaitVBlank advances the count, flips the field and
// runs the blank-start work (the graphics library's callback, then the
// blank-start interrupt's handlers) and the blank-end handlers, synchronously
// on the calling thread. A busy wait on anything that only a blank brings (a
// flag set by a blank callback, a fade, a count of blanks) loops on
// WaitVBlank, so it costs no wall time and never spins.
//
// Real time (window mode): a host thread makes the blanks at 50 or 60 Hz and
// runs the same work under the hardware lock; WaitVBlank sleeps until the next
// one.
#include <cstdint>

namespace platform {

// Waits for the next blank; returns the field then displayed (0 or 1).
int WaitVBlank();

// Blanks since the program started (or since the last reset for tests).
uint64_t VBlankCount();
// The interlace field displayed after the last blank: it alternates 0, 1, 0 …
// with every blank, starting at 0 before the first.
int VBlankField();

// Real-time mode at the given rate (50 or 60), or with 0 at the rate of the
// video mode the game sets (60 for mode 2, else 50), following it when it
// changes; anything else is refused with false. Stopping returns to virtual
// time.
bool StartRealTimeVBlank(int hz);
void StopRealTimeVBlank();
bool RealTimeVBlank();

// The graphics library's display reset: records the mode and, as the library
// does, drops its blank-start callback (the caller installs it again).
struct DisplayMode {
    int mode = 0;
    int interlaced = 0;
    int videoMode = 0;
    int fieldFrame = 0;
};
void ResetGsDisplay(const DisplayMode& mode);
DisplayMode CurrentDisplayMode();

// Host work after each blank's own work (the frame shots of
// platform/GsShots.h): one slot, null clears it.
void SetVBlankObserver(void (*observer)());

// A second slot of blank work, after the observer: the window's copy of the
// displayed frame. Runs where the blank runs (the host thread in real time).
void SetVBlankPresenter(void (*presenter)());
// Work for the main thread after each wait for a blank (the window's events
// and drawing, which its library wants on the thread that made it).
void SetVBlankMainThreadHook(void (*hook)());

// Tests: count and field back to 0.
void ResetVBlankCount();

}  // namespace platform

// The graphics library's blank wait, by the name the game calls it with.
int qobGsSyncV(int mode);
