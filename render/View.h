#pragma once
// Stand-in for the view until the rendering core lands: frame pacing on the
// vertical blank, the fade ramp, the display flip and the IPU's two calls.
// Nothing is drawn. The fade advances from the vertical-blank side, so a
// busy wait on it (IsFadeActive) moves on as blanks come.
#include <cstdint>

class View {
public:
    // Registers the fade's vertical-blank callback; fade seconds count in
    // frames of the given rate.
    static void Init(int framesPerSecond);
    static void Shutdown();

    static void ProcessingSync() {}
    // Waits for the blank that paces the frame rate.
    static void VBlankSync();
    static void ReadInterlaceField();
    static int InterlaceField() { return ms_interlaceField; }

    // Returns the fade-out's result value once, on the first call after its
    // ramp has ended; 0 otherwise.
    static int UpdateFades();
    static void SetFadeSeconds(float seconds);
    static void SetFadeFrames(int frames);
    static void StartFadeIn();
    static void StartFadeOut(int result);
    static void StopAllFades();
    static bool IsFadeActive();
    // Fade alpha: 255 shows the picture, 0 the fade colour.
    static int FadeAlpha();
    static void SetFramePacing(bool on) { ms_framePacing = on; }

    static uint8_t ms_doubleBufferIndex;
    static bool ms_doubleBuffering;
    static bool ms_displayHold;

private:
    static void FadeVSyncCallback(int);
    static int ms_interlaceField;
    static bool ms_framePacing;
};

// The display flip; placed in the end-of-blank list during phase changes.
void SwapDisplayVSyncCallback(int);
// Draws every registered viewport: none yet.
void ViewRenderFrame();

class IPUManager {
public:
    static void Reset() {}
    static void Synchronise() {}
};

// The loading bar of a match build and its vertical-blank callback.
void RemoveMainLoadingBar();
