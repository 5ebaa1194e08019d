#pragma once
// Counts vertical blanks from the moment it is started. The count is advanced
// by OnVBlank, which is registered as a vertical-blank callback; the callback
// may run on the host's vertical-blank thread, so the count is atomic.
#include <cstdint>

class VSyncClock {
public:
    // Count 0, then counting. Starting again restarts the count.
    static void Start();
    // No more counting; the count keeps its value.
    static void Stop();
    static bool IsRunning();
    // Vertical blanks since Start.
    static uint32_t GetTime();

    // The vertical-blank callback (argument unused): one blank more while running.
    static void OnVBlank(int);
};
