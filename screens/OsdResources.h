#pragma once
// What the match's display shares with its render-side pieces: the count of
// information panels on screen (the radar hides while any is up).
#include <cstdint>

// Raise (lower false): the count goes up by one and the new count is
// returned. Lower: down by one, never below 0, returning count - 1 (-1 when
// it was already 0). Lower with reset: back to 0, returning the old count.
int32_t OsdPanelCount(bool lower, bool reset);
// The count as it stands.
int32_t OsdPanelsOnScreen();

// What the display asks of the program that runs the match; the in-game
// overlay fills it as it is built. Without it: 50 frames a second, no menu
// open, the gauges shown, nothing asked of the front end.
struct OsdProgramLink {
    int32_t framesPerSecond = 50;
    // The in-game menu is open.
    bool (*menuOpen)() = nullptr;
    // The gauges may show: no instant replay, no camera transition, no menu.
    bool (*gaugesShown)() = nullptr;
    // Hands the program back to the front end.
    void (*requestFrontEnd)() = nullptr;
};
OsdProgramLink& GetOsdProgramLink();
