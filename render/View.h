#pragma once
// The view: the television picture. It is the screen's frame buffer (two
// colour buffers and a depth buffer), keeps the two display environments of
// the double-buffered screen, paces the frame loop against the vertical
// blank, fades the picture against the background colour, and once a frame
// asks every registered viewport to draw and sends the linked lists as one
// chain.
//
// There is one view, View::m_instance; start-up configures it (Init) and the
// frame loop drives it. Display environment i shows buffer 1 - i, so the
// environment of the buffer index always shows the buffer drawn in the
// previous pass while the new frame is drawn into the other.
//
// Fade levels are ramp values with 12 fractional bits; the level written to
// the display is the picture's weight (0..255) against the background colour.
#include <atomic>
#include <cstdint>
#include <vector>

#include "render/DisplayEnv.h"
#include "render/DmaList.h"
#include "render/FrameBuffer.h"
#include "render/IPUManager.h"

class ViewPort;

class View : public FrameBuffer {
public:
    // The vsync-wait handshake. Spin (3) from construction on: the main
    // thread waits on the frame counter. A loadable module may leave it; in
    // the other states the waits sleep and the blank end wakes them.
    enum VSyncThreadState : uint32_t { kVSyncWake = 0, kVSyncArmed = 1, kVSyncSleeping = 2, kVSyncSpin = 3 };
    enum Layout : uint8_t { kLayoutDoubleBuffered = 0, kLayoutNone = 1 };

    View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    static View m_instance;

    // Start-up configuration. Field mode (0) needs a 512-line buffer, frame
    // mode (1) a 256-line one; any other pair stops the program.
    static void Init(uint16_t visibleWidth, uint16_t visibleHeight, uint16_t bufferWidth, uint16_t bufferHeight,
                     uint8_t videoMode, uint8_t colourFormat, uint8_t depthFormat, uint8_t depthTest, uint8_t layout,
                     uint8_t displayPixelFormat, uint8_t fieldFrameMode);
    // The viewport over the visible area, centred in the buffer, not cleared;
    // drawn last every frame. Made once; later calls keep the first.
    static void MakeMainAreaViewPort();

    // Waits for the frame interval's blanks and publishes the frame number.
    static void VBlankSync();
    // Waits until the previous frame's chain has been drawn.
    static void ProcessingSync();
    static void ReadInterlaceField();
    static int InterlaceField() { return m_instance.m_interlaceField; }

    // Advances the running fade, or writes the plain display environment.
    // Returns the hold of a fade-out whose ramp ended in this call, else 0.
    static int UpdateFades();
    // Levels a frame for the three ramps.
    static void SetFadeFrames(float step);
    static void SetFadeSeconds(float seconds);
    static void StartFadeIn();
    // hold != 0 keeps the background colour after the ramp until a fade-in
    // has finished or every fade is stopped.
    static void StartFadeOut(int hold);
    static void StopAllFades();
    // A fade-in, fade-out or cross-fade ramp is running (a hold alone is not).
    static bool IsFadeActive();
    static bool IsFadeOutRunning() { return m_instance.m_rampOutRunning != 0; }
    // The cross-fade ramp against the second read circuit; nothing in the
    // game starts it.
    static void StartCrossFade();

    static void PutDisplayEnv(const DisplayEnvRecord& env);
    static void PutDisplayEnvForBuffer(uint8_t buffer);

    static void AdjustDisplayOffset(int dx, int dy);
    static void SetDisplayOffset(unsigned x, unsigned y);
    static void GetDisplayOffset(int* x, int* y);

    static uint32_t InternalFrameNum() { return m_instance.m_internalFrameNum.load(); }
    static uint32_t BlanksElapsed() { return m_instance.m_blanksElapsed; }
    static void VsyncWaitThreadChangeState(VSyncThreadState state);
    static VSyncThreadState ThreadState() { return VSyncThreadState(m_instance.m_threadState.load()); }

    static uint32_t GetFrameBufferMemorySize();
    // The screen's depth buffer off while nothing drawn on the screen tests
    // depth (the front end: its menus all test "always"), so that texture
    // memory may take its place; on again as Init made it. Off, depth writes
    // are masked and the viewports over the screen test always (a render
    // graph drawn on the view would still write it: the front end draws
    // none). Returns
    // where texture memory may start: the first page after the colour
    // buffers when off, after the depth buffer when on.
    static uint32_t UseDepthBuffer(bool on);

    static void AddViewPort(ViewPort* viewPort);
    static void RemoveViewPort(ViewPort* viewPort);
    static void SetOverlayViewPort(ViewPort* viewPort) { m_instance.m_overlayViewPort = viewPort; }
    static ViewPort* MainAreaViewPort() { return m_instance.m_mainAreaViewPort; }
    static const std::vector<ViewPort*>& ViewPorts() { return m_instance.m_viewPorts; }

    // The cutscene player asks for 2 while a cutscene plays; the next sync
    // applies it.
    static void SetRequestedInterval(uint32_t blanks) { m_instance.m_requestedInterval = blanks; }
    static uint32_t CurrentInterval() { return m_instance.m_currentInterval; }
    // Vsync wait on (the frame counter) or off (the library's blank wait).
    static void SetFramePacing(bool on) { m_instance.m_vsyncWaitEnabled = on ? 1 : 0; }
    // The flip after a frame: the other buffer is drawn next.
    static void FlipBuffer();

    // What the view draws besides its viewports, installed by their owners:
    // the screen wipe's two lists, and the texture manager's uploads.
    using WipeDraw = void (*)(DmaList* frame, DmaList* second);
    static void SetScreenWipeDraw(WipeDraw draw) { m_instance.m_wipeDraw = draw; }
    static void SetTextureUploadFlush(void (*flush)()) { m_instance.m_flushTextureUploads = flush; }
    // The application's frame-rate code (2: 50 Hz, 3: 60 Hz) and where a new
    // rate goes (its settings and everything derived from them).
    using FrameRateSink = void (*)(int framesPerSecond, float secondsPerFrame);
    static void SetFrameRateCode(int code, float secondsPerFrame, FrameRateSink sink) {
        m_instance.m_frameRateCode = code;
        m_instance.m_secondsPerFrame = secondsPerFrame;
        m_instance.m_frameRateSink = sink;
    }

    // Whole frames a second at the application's frame rate.
    static int FramesPerSecond() { return static_cast<int>(1.0f / m_instance.m_secondsPerFrame + 0.5f); }

    // The buffer this frame draws into (0 or 1).
    static uint8_t ms_doubleBufferIndex;

    DisplayEnvRecord m_displayEnv[2];
    uint8_t m_videoMode = 0;
    uint8_t m_layout = kLayoutNone;
    uint8_t m_displayPixelFormat = 0;
    uint8_t m_fieldFrameMode = 0;
    // Init's depth test, which UseDepthBuffer(true) puts back.
    uint8_t m_screenDepthTest = 0;
    uint16_t m_visibleWidth = 0, m_visibleHeight = 0;
    int32_t m_interlaceField = 1;
    // Circuit 1 shows the line below the picture at a fixed weight (every
    // mode but the progressive 480-line one).
    bool m_fieldBlend = true;
    // Blanks since start-up: only the blank-start counter writes it.
    std::atomic<uint32_t> m_internalFrameNum{0};
    uint32_t m_lastSyncFrame = 0;
    uint32_t m_blanksElapsed = 0;
    std::vector<ViewPort*> m_viewPorts;
    ViewPort* m_mainAreaViewPort = nullptr;
    ViewPort* m_overlayViewPort = nullptr;
    uint32_t m_requestedInterval = 1;
    uint32_t m_currentInterval = 1;
    uint32_t m_vsyncWaitEnabled = 1;
    UpDisplayEnv m_rampIn;
    DownDisplayEnv m_rampOut;
    BounceDisplayEnv m_crossFade;
    // Single words that the blank end reads afresh while the main thread
    // spins on them during phase changes.
    std::atomic<uint32_t> m_rampInRunning{0};
    std::atomic<uint32_t> m_rampOutRunning{0};
    std::atomic<uint32_t> m_hold{0};
    std::atomic<uint32_t> m_crossFadeRunning{0};
    std::atomic<uint32_t> m_threadState{kVSyncSpin};
    // Wake-ups the blank end gave the main thread (its sleeps are the
    // vertical-blank waits on the host).
    std::atomic<uint32_t> m_mainWakeUps{0};
    WipeDraw m_wipeDraw = nullptr;
    void (*m_flushTextureUploads)() = nullptr;
    int m_frameRateCode = 2;
    FrameRateSink m_frameRateSink = nullptr;
    // Seconds per frame, for SetFadeSeconds: kept by ViewUpdateFrameRate.
    float m_secondsPerFrame = 0.02f;
};

// The frame number at the last sync (core/FrameCount.h).
// Blank-start callback: counts the blank.
void VSyncFrameCounter(int);
// Blank-end callback of the vsync-wait handshake.
void VblankHandler(int);
// Blank-end callback of phase changes: the fade update, then the flip.
void SwapDisplayVSyncCallback(int);
// The requested interval becomes current; frames per second and seconds per
// frame follow from the frame-rate code (2: 50 Hz, 3: 60 Hz).
void ViewUpdateFrameRate(View& view);
// Draws every viewport into one chain and sends it.
void ViewRenderFrame();


// The loading bar of a match build (render/MainLoadingBar.h).
void RemoveMainLoadingBar();
