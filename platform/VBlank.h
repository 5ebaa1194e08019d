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
// Work for the main thread (the window's copy of the game's picture and its
// events): in real time as it starts to wait for a blank (the picture is
// whole, and the time until the blank is the game's to spare); after each
// wait; and after the pacing of each frame that waited for none (a late
// frame in real time, whose blanks came while it worked), whose events
// would otherwise wait as long as the game runs late.
enum class GameMoment { BeforeWait, AfterWait, FrameWithoutWait };
void SetVBlankMainThreadHook(void (*hook)(GameMoment moment));

// The game's own count of blanks: the count a run in virtual time has at the
// same point of the game, so that a picture a window shows under it is the
// frame shot of that blank. Each wait for a blank counts one; a frame whose
// pacing found its blanks already come (a late frame in real time: they
// came while it was still working) has them counted by CountFrameBlanks, so
// the game's count goes on a frame at a time however late the frames are,
// and the blanks beyond it are the ones the game fell behind real time by.
// In virtual time it is the blank count.
uint64_t GameBlankCount();
// The game's frame pacing stood for `blanks` blanks of its count (the pacing
// interval): those of them it did not wait for, having seen them come while
// it worked, are counted now. Called once a frame, after the pacing's waits.
void CountFrameBlanks(uint32_t blanks);
// The blanks that came while the game worked since its last wait, dropped
// from the game's count: called where no work of theirs is waited for (a
// program built between two phases, before its fade starts). A run in
// virtual time has no blank there, so they are blanks the game fell behind
// real time by; counted, the pictures after them would be named that many
// blanks late. No effect in virtual time.
void DropWorkedBlanks();
// The blank of the game's count whose picture the display holds: while the
// game waits for a blank (or paces a frame that waited for none), that
// blank; between, the next one (the registers it has set since are the ones
// that blank shows).
uint64_t GameBlankOfDisplay();
// Whether the game waits for a blank now: its main thread sleeps on one in
// real time, or makes it in virtual time.
bool GameWaitsForBlank();

// Tests: count and field back to 0.
void ResetVBlankCount();

}  // namespace platform

// The graphics library's blank wait, by the name the game calls it with.
int qobGsSyncV(int mode);
