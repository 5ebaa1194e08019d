/*
 * Drives the screen from two sides: the frame loop calls in to sync, draw and start fades, while
 * vertical-blank callbacks count blanks and may advance the fade and flip the buffers. Both sides
 * share the single View instance, so the words they exchange are atomic. Init must come first,
 * since it sizes the buffers, builds the display environments and registers the callback that
 * VBlankSync waits on. ViewRenderFrame then gathers the viewports' lists into one chain in the
 * packet heap. A small helper thread takes part only when the vsync-wait handshake leaves its spin
 * state.
 */
#include "render/View.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/FrameCount.h"
#include "core/FrameHeaps.h"
#include "core/SmallBlockAllocator.h"
#include "core/VSyncInts.h"
#include "platform/ByteOrder.h"
#include "platform/Gs.h"
#include "platform/VBlank.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/ViewPort.h"

uint8_t View::ms_doubleBufferIndex = 0;
View View::m_instance;

namespace {

// 255 levels with 12 fractional bits: 255 x 4096 = 0xff000. A step of 0x1000 is therefore one
// level per update.
constexpr int32_t kFullLevel = 0xff000;
constexpr uint64_t kPmodeBlank = 0xe7;
constexpr uint64_t kPmodeFieldBlend = 0x23 | (0x5e << 8);
constexpr uint64_t kPmodeCircuit2 = 0x62;
constexpr uint8_t kVideoModeProgressive480 = 0x50;
constexpr uint32_t kVifNop = 0;
constexpr uint32_t kVifDirect = 0x50000000u;
// Blanks a frame sync may wait without the counter moving before it is
// taken as never running (Init registers it): a stop, not a hang.
constexpr uint32_t kMaxStalledBlanks = 600;

// The graphics library's default display environment for a buffer at
// page 0 shown at the default display position.
DisplayEnvRecord DefaultDisplayEnv(uint8_t psm, uint16_t width, uint16_t height, uint8_t fieldFrame) {
    const DisplaySettings& s = GetDisplaySettings();
    DisplayEnvRecord e;
    e.pmode = kPmodeCircuit2;
    e.smode2 = 1 | (uint64_t(fieldFrame & 1) << 1);
    e.dispfb = (uint64_t((width >> 6) & 0x3f) << 9) | (uint64_t(psm & 0x1f) << 15);
    // The horizontal magnification is 2560 / width rounded up, stored less one. A width of 640
    // gives 4, stored as 3, and a display width of 640 x 4 - 1 = 2559; a width of 512 gives 5,
    // stored as 4, and again 2559. A zero width skips the division and leaves both fields 0.
    const uint64_t magh = width != 0 ? (2560u + width - 1) / width - 1 : 0;
    const uint64_t dw = width != 0 ? uint64_t(width) * (magh + 1) - 1 : 0;
    e.display = (uint64_t(s.defaultDisplayX) & 0xfff) | ((uint64_t(s.defaultDisplayY) & 0x7ff) << 12) |
                ((magh & 0xf) << 23) | ((dw & 0xfff) << 32) | (uint64_t((height - 1) & 0x7ff) << 44);
    e.bgcolor = 0;
    return e;
}

uint64_t WithDisplayOffset(uint64_t display, uint32_t x, uint32_t y) {
    // The low 23 bits hold x (12 bits) and y (11 bits); the magnification and size fields above
    // them are kept. Values beyond those widths wrap.
    return (display & ~uint64_t(0x7fffff)) | (x & 0xfff) | (uint64_t(y & 0x7ff) << 12);
}

// The vsync-wait thread: started the first time the handshake leaves its
// spin state, as nothing needs it before. Sleeps where the console's would
// spin at the lowest priority.
struct VSyncWaitThread {
    std::mutex mutex;
    std::condition_variable changed;
    // A count under the mutex rather than a bare notification, so a wake that comes before the
    // thread has begun to wait is not lost.
    uint32_t wakeUps = 0;
    bool started = false;

    void Notify(bool wake) {
        // The state is stored outside this mutex, so taking it here matters: the waiting thread
        // has either not yet tested its condition or is already waiting. Without the lock a
        // notification could fall between the test and the wait and be missed.
        std::lock_guard<std::mutex> lock(mutex);
        if (wake) ++wakeUps;
        changed.notify_all();
    }
    // One round of the handshake: the thread waits for the armed state, reports itself sleeping,
    // and stays down until a change to the wake state raises wakeUps. The blank end meanwhile
    // turns sleeping into spin, which notifies but does not raise the count, so that alone does
    // not release the thread.
    void Main() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [] { return View::ThreadState() == View::kVSyncArmed; });
            wakeUps = 0;
            // The state change locks this same non-recursive mutex, so holding it across the call
            // would deadlock.
            lock.unlock();
            View::VsyncWaitThreadChangeState(View::kVSyncSleeping);
            lock.lock();
            changed.wait(lock, [this] { return wakeUps != 0; });
        }
    }
};

VSyncWaitThread& WaitThread() {
    // Deliberately never deleted: the detached thread may still be waiting on the mutex and
    // condition variable while static objects are destroyed at exit.
    static VSyncWaitThread* thread = new VSyncWaitThread;  // lives as long as the program
    return *thread;
}

// Rewinds levels only. The view's own running flags and the hold are separate words that the
// caller has to clear.
void ResetRamps(View& v) {
    v.m_crossFade.running = 0;
    v.m_crossFade.current = v.m_crossFade.start;
    v.m_rampIn.current = v.m_rampIn.start;
    v.m_rampOut.current = v.m_rampOut.start;
}

void DrawViewPort(ViewPort* vp, DmaList* frame, DmaList* second, uint8_t index, int32_t field) {
    if (vp != nullptr) vp->Draw(frame, second, index, field);
}

// The border outside the visible area, cleared before the frame and sent at
// once.
void ClearBorders(View& v) {
    uint8_t* end = PHeapHalfEnd();
    if (end == nullptr) FatalErrorScreen("View: a frame drawn with no packet heap");
    ViewPort whole(&v);
    DrawList list;
    // The list takes what is left of the current heap half, behind the packets the frame has
    // already written there.
    list.Open(gPHeap, &AdvancePHeap, static_cast<uint32_t>(end - gPHeap));
    list.OpenDirect();
    whole.AddDrawEnvironment(list, true, true);
    list.CloseDirect();
    SendRenderLists(list.Close(), nullptr, true);
}

}  // namespace

View::View() : FrameBuffer(0, 0, 0, 0, false, false) {
    m_rampIn.start = 0;
    m_rampIn.step = 0x1000;
    m_rampIn.end = kFullLevel;
    m_rampOut.start = kFullLevel;
    m_rampOut.step = -0x1000;
    m_rampOut.end = 0;
    m_crossFade.start = 0;
    m_crossFade.step = 0x1000;
    m_crossFade.end = 0;
    m_crossFade.high = kFullLevel;
    m_crossFade.running = 0;
    m_crossFade.slbg = 0;
    ResetRamps(*this);
    // The display position is the default one until Init sets the buffers.
    for (DisplayEnvRecord& e : m_displayEnv) e = DefaultDisplayEnv(0, 640, 512, 0);
}

void View::Init(uint16_t visibleWidth, uint16_t visibleHeight, uint16_t bufferWidth, uint16_t bufferHeight,
                uint8_t videoMode, uint8_t colourFormat, uint8_t depthFormat, uint8_t depthTest, uint8_t layout,
                uint8_t displayPixelFormat, uint8_t fieldFrameMode) {
    View& v = m_instance;
    const bool suits = (fieldFrameMode == 1 && bufferHeight == 256) || (fieldFrameMode == 0 && bufferHeight == 512);
    if (!suits)
        FatalErrorf("View: %s mode does not suit a buffer %u lines high", fieldFrameMode == 1 ? "frame" : "field",
                    unsigned(bufferHeight));
    v.m_visibleWidth = visibleWidth;
    v.m_visibleHeight = visibleHeight;
    v.m_videoMode = videoMode;
    v.m_fieldBlend = videoMode != kVideoModeProgressive480;
    // The counter starts one ahead of the last sync, so with an interval of 1 the first VBlankSync
    // has target 0 + 1 = 1, already reached, and does not wait.
    gFrameNum = 1;
    v.m_internalFrameNum.store(1);
    v.m_lastSyncFrame = 0;
    ms_doubleBufferIndex = 0;

    platform::GsWritePrivileged(platform::GsPriv::Pmode, kPmodeBlank);
    qobGsSyncV(0);
    ResetDisplay(0, 1, videoMode, fieldFrameMode);
    platform::GsWritePrivileged(platform::GsPriv::Pmode, kPmodeBlank);
    qobGsSyncV(0);

    v.m_fieldFrameMode = fieldFrameMode;
    v.m_layout = layout;
    v.m_displayPixelFormat = displayPixelFormat;
    v.m_screenDepthTest = depthTest;
    if (layout == kLayoutDoubleBuffered) {
        v.FrameBuffer::Init(0, bufferWidth, bufferHeight, colourFormat, depthFormat, depthTest, true, true);
        for (DisplayEnvRecord& e : v.m_displayEnv) e = DefaultDisplayEnv(colourFormat, bufferWidth, bufferHeight, fieldFrameMode);
        // Only environment 0 gets a base page, that of the second colour buffer; environment 1
        // keeps page 0. This is what makes each environment show the buffer of the other index.
        v.m_displayEnv[0].dispfb = (v.m_displayEnv[0].dispfb & ~uint64_t(0x1ff)) | (v.GetSizeInPages() & 0x1ff);
    }
    // Both callbacks are registered only when absent, so calling Init again does not ask for them
    // twice.
    if (!VSyncInts::IsVSyncFunctionSet(VSyncInts::kBlankStart, VSyncFrameCounter))
        VSyncInts::SetVSyncFunction(VSyncInts::kBlankStart, VSyncFrameCounter);
    if (!VSyncInts::IsVSyncFunctionSet(VSyncInts::kBlankEnd, VblankHandler))
        VSyncInts::SetVSyncFunction(VSyncInts::kBlankEnd, VblankHandler);
}

void View::MakeMainAreaViewPort() {
    View& v = m_instance;
    if (v.m_mainAreaViewPort != nullptr) return;
    // Half the surplus goes to each side: a 640-wide buffer with 512 visible starts at x = 64. The
    // sizes are read once, so Init has to run before this.
    v.m_mainAreaViewPort = new ViewPort(&v, uint16_t((v.m_width - v.m_visibleWidth) / 2),
                                        uint16_t((v.m_height - v.m_visibleHeight) / 2), v.m_visibleWidth,
                                        v.m_visibleHeight);
    v.m_mainAreaViewPort->DisableClear();
}

void View::VBlankSync() {
    View& v = m_instance;
    // A frame stands for its interval's blanks of the game's count, waited
    // for or (a late frame in real time) come while it worked.
    const uint32_t interval = v.m_vsyncWaitEnabled != 0 ? v.m_currentInterval : 1;
    if (v.m_vsyncWaitEnabled != 0) {
        // The target counts from the last sync, not from now, so time spent drawing is part of the
        // interval. With the last sync at 10 and an interval of 2 the target is 12; a frame
        // arriving at 13 does not wait, records 3 blanks elapsed and restarts from 13, so lateness
        // is not made up later.
        const uint32_t target = v.m_lastSyncFrame + v.m_currentInterval;
        uint32_t stalled = 0;
        while (v.m_internalFrameNum.load() < target) {
            // Spinning (state 3) or sleeping until the blank end wakes us:
            // on the host both are the wait for the next blank.
            if (ThreadState() != kVSyncSpin) v.m_mainWakeUps.store(0);
            // The counter is compared around each blank wait. Waits that leave it unchanged add up
            // over the whole sync, and the 601st stops the program.
            const uint32_t before = v.m_internalFrameNum.load();
            platform::WaitVBlank();
            if (v.m_internalFrameNum.load() == before && ++stalled > kMaxStalledBlanks)
                FatalErrorScreen("View: the vertical-blank frame counter does not run");
        }
    }
    // A new interval is applied after the wait, so it first paces the next frame. The blanks
    // reported at the end still use the interval read on entry, the one this frame ran under.
    if (v.m_currentInterval != v.m_requestedInterval) ViewUpdateFrameRate(v);
    const uint32_t now = v.m_internalFrameNum.load();
    v.m_blanksElapsed = now - v.m_lastSyncFrame;
    v.m_lastSyncFrame = now;
    gFrameNum = now;
    if (v.m_vsyncWaitEnabled == 0) qobGsSyncV(0);
    platform::CountFrameBlanks(interval);
}

void View::ProcessingSync() { SynchroniseGsPaths(); }

void View::ReadInterlaceField() {
    // A progressive mode has no fields and reports 1; otherwise the result is the field bit of the
    // status register, 0 or 1. ViewRenderFrame hands this value to the viewports, so it has to be
    // read before drawing.
    m_instance.m_interlaceField =
        platform::CurrentDisplayMode().interlaced != 0
            ? int32_t((platform::Gs().ReadPrivileged(platform::GsPriv::Csr) & platform::kGsCsrField) != 0)
            : 1;
}

// At most one ramp advances per call, in the order cross-fade, fade-out, fade-in. A fade-in
// started while a fade-out is running therefore waits for it to end.
int View::UpdateFades() {
    View& v = m_instance;
    const DisplayEnvRecord& e = v.m_displayEnv[ms_doubleBufferIndex & 1];
    if (v.m_rampInRunning == 0 && v.m_rampOutRunning == 0 && v.m_hold == 0 && v.m_crossFadeRunning == 0) {
        PutDisplayEnv(e);
        return 0;
    }
    if (v.m_crossFadeRunning != 0) {
        if (v.m_crossFade.FadePut(e) != 0) return 0;
        v.m_rampInRunning = 0;
        v.m_rampOutRunning = 0;
        v.m_hold = 0;
        v.m_crossFadeRunning = 0;
        ResetRamps(v);
        return 0;
    }
    if (v.m_rampOutRunning != 0) {
        if (v.m_rampOut.FadePut(e) != 0) return 0;
        v.m_rampOutRunning = 0;
        // With a hold, the level stays at the end of the ramp and m_hold stays set. That keeps
        // later calls out of the plain-environment branch above, so the picture does not return
        // until a fade-in ends or the fades are stopped.
        const uint32_t hold = v.m_hold.load();
        if (hold == 0) v.m_rampOut.current = v.m_rampOut.start;
        return int(hold);
    }
    if (v.m_rampInRunning != 0) {
        if (v.m_rampIn.FadePut(e) != 0) return 0;
        v.m_rampInRunning = 0;
        v.m_hold = 0;
        v.m_rampIn.current = v.m_rampIn.start;
        v.m_rampOut.current = v.m_rampOut.start;
    }
    // A hold alone writes nothing: the background colour stays.
    return 0;
}

void View::SetFadeFrames(float step) {
    // A step of a zero-length fade (or any beyond a whole ramp a frame) is
    // one whole ramp: the conversion of a larger or non-finite value would
    // be undefined.
    constexpr float kMaxStep = float(kFullLevel + 0x1000) / 4096.0f;
    // Written as a negated comparison so that NaN, which compares false with everything, is caught
    // along with infinity. The limit works out at 0x100000 / 4096 = 256 levels.
    if (!(step <= kMaxStep)) step = kMaxStep;
    if (step < -kMaxStep) step = -kMaxStep;
    View& v = m_instance;
    // The two directions share one magnitude: a step of 2.0 becomes 0x2000 up and -0x2000 down.
    // Current levels are not touched, so a ramp under way carries on from where it is.
    const int32_t up = static_cast<int32_t>(step * 4096.0f);
    const int32_t down = static_cast<int32_t>(-step * 4096.0f);
    v.m_rampIn.start = 0;
    v.m_rampIn.step = up;
    v.m_rampIn.end = kFullLevel;
    v.m_rampOut.start = kFullLevel;
    v.m_rampOut.step = down;
    v.m_rampOut.end = 0;
    v.m_crossFade.start = 0;
    v.m_crossFade.step = up;
    v.m_crossFade.end = 0;
    v.m_crossFade.high = kFullLevel;
}

// At 0.02 seconds per frame a one-second fade needs 255 x 0.02 / 1 = 5.1 levels a frame, which
// covers 255 in 50 frames. Zero seconds divides to infinity and ends at the step limit. The frame
// rate is the one at the time of the call; a later change does not rescale the step.
void View::SetFadeSeconds(float seconds) { SetFadeFrames(255.0f * m_instance.m_secondsPerFrame / seconds); }

void View::StartFadeIn() {
    // The cross-fade is cancelled because UpdateFades would serve it first. The level is rewound
    // before the running flag goes up, since the blank-end callback may act on the flag at once.
    View& v = m_instance;
    v.m_crossFade.running = 0;
    v.m_crossFade.current = v.m_crossFade.start;
    v.m_crossFadeRunning = 0;
    v.m_rampIn.current = v.m_rampIn.start;
    v.m_rampInRunning = 1;
}

void View::StartFadeOut(int hold) {
    View& v = m_instance;
    v.m_crossFade.running = 0;
    v.m_crossFade.current = v.m_crossFade.start;
    v.m_crossFadeRunning = 0;
    v.m_rampOut.current = v.m_rampOut.start;
    v.m_rampOutRunning = 1;
    v.m_hold = uint32_t(hold);
}

void View::StartCrossFade() {
    // Flags of the other ramps stay as they are: UpdateFades puts the cross-fade ahead of them and
    // clears them when it finishes.
    View& v = m_instance;
    v.m_crossFade.current = v.m_crossFade.start;
    v.m_crossFade.running = 1;
    v.m_crossFadeRunning = 1;
}

void View::StopAllFades() {
    View& v = m_instance;
    v.m_rampInRunning = 0;
    v.m_rampOutRunning = 0;
    v.m_hold = 0;
    v.m_crossFadeRunning = 0;
    ResetRamps(v);
}

bool View::IsFadeActive() {
    const View& v = m_instance;
    return v.m_rampInRunning != 0 || v.m_rampOutRunning != 0 || v.m_crossFadeRunning != 0;
}

void View::PutDisplayEnv(const DisplayEnvRecord& env) {
    using platform::GsPriv;
    // Works on a copy because the caller's pmode is replaced in both branches. Without the field
    // blend only read circuit 2 is used, so circuit 1's registers are left unwritten.
    DisplayEnvRecord e = env;
    if (m_instance.m_fieldBlend) {
        platform::GsWritePrivileged(GsPriv::Dispfb1, e.dispfb);
        platform::GsWritePrivileged(GsPriv::Display1, DisplayFromDefaultTo(e.display, DisplayEnv::kOriginX,
                                                                           DisplayEnv::kOriginY + 1));
        e.pmode = kPmodeFieldBlend;
    } else {
        e.pmode = kPmodeCircuit2;
    }
    platform::GsWritePrivileged(GsPriv::Pmode, e.pmode);
    platform::GsWritePrivileged(GsPriv::Smode2, e.smode2);
    platform::GsWritePrivileged(GsPriv::Dispfb2, e.dispfb);
    platform::GsWritePrivileged(GsPriv::Display2, e.display);
    platform::GsWritePrivileged(GsPriv::Bgcolor, e.bgcolor);
}

void View::PutDisplayEnvForBuffer(uint8_t buffer) {
    if (m_instance.m_doubleBuffered) PutDisplayEnv(m_instance.m_displayEnv[buffer & 1]);
}

void View::AdjustDisplayOffset(int dx, int dy) {
    for (DisplayEnvRecord& e : m_instance.m_displayEnv) {
        // A negative offset works through unsigned wrap-around and the later masking: x = 100 with
        // dx = -4 gives 96. Both environments move together, so the picture does not jump between
        // flips; the change shows when an environment is next written to the display.
        const uint32_t x = uint32_t(e.display & 0xfff) + uint32_t(dx);
        const uint32_t y = uint32_t((e.display >> 12) & 0x7ff) + uint32_t(dy);
        e.display = WithDisplayOffset(e.display, x, y);
    }
}

void View::SetDisplayOffset(unsigned x, unsigned y) {
    for (DisplayEnvRecord& e : m_instance.m_displayEnv) e.display = WithDisplayOffset(e.display, x, y);
}

void View::GetDisplayOffset(int* x, int* y) {
    // Reading environment 0 is enough, as the offset functions change both alike.
    const uint64_t display = m_instance.m_displayEnv[0].display;
    if (x != nullptr) *x = int(display & 0xfff);
    if (y != nullptr) *y = int((display >> 12) & 0x7ff);
}

void View::VsyncWaitThreadChangeState(VSyncThreadState state) {
    View& v = m_instance;
    // Stored before any notification, because the helper thread tests this word when it wakes. The
    // allocator's semaphore is switched on by the wake state and off by spin; armed and sleeping
    // leave it as it was.
    v.m_threadState.store(state);
    if (state == kVSyncWake) SmallBlockAllocator::m_bUseSemaphore.store(1);
    if (state == kVSyncSpin) SmallBlockAllocator::m_bUseSemaphore.store(0);
    if (state == kVSyncSpin) {
        if (WaitThread().started) WaitThread().Notify(false);
        return;
    }
    VSyncWaitThread& thread = WaitThread();
    {
        // The lock makes the test and the start one step, so only one thread is ever created. It
        // is released before Notify, which takes the same mutex.
        std::lock_guard<std::mutex> lock(thread.mutex);
        if (!thread.started) {
            thread.started = true;
            std::thread([&thread] { thread.Main(); }).detach();
        }
    }
    thread.Notify(state == kVSyncWake);
}

uint32_t View::GetFrameBufferMemorySize() { return m_instance.GetSizeInBytes(); }

uint32_t View::UseDepthBuffer(bool on) {
    View& v = m_instance;
    if (v.m_layout == kLayoutDoubleBuffered) {
        // Sets the buffer up again at the same place and size, with only the depth test changed.
        // Viewports targeting the view have to refresh afterwards to pick up the new test.
        v.FrameBuffer::Init(v.m_page * 2048, v.m_width, v.m_height, v.m_pixelFormat, v.m_depthFormat,
                            on ? v.m_screenDepthTest : 0, v.m_doubleBuffered != 0, v.m_twoContexts != 0);
        for (ViewPort* p : v.m_viewPorts)
            if (p->m_target == &v) p->RefreshDepthTest();
        if (v.m_mainAreaViewPort != nullptr) v.m_mainAreaViewPort->RefreshDepthTest();
    }
    // Rounds up to a whole 8192-byte page: 8193 becomes 16384, while 8192 stays.
    return (v.GetSizeInBytes() + 8191u) & ~8191u;
}

// Registration order is drawing order. Only the pointer is kept, so a viewport must be removed
// before it is destroyed; one added twice is drawn twice, and each removal takes out one entry.
void View::AddViewPort(ViewPort* viewPort) { m_instance.m_viewPorts.push_back(viewPort); }

void View::RemoveViewPort(ViewPort* viewPort) {
    std::vector<ViewPort*>& list = m_instance.m_viewPorts;
    auto it = std::find(list.begin(), list.end(), viewPort);
    if (it != list.end()) list.erase(it);
}

void View::FlipBuffer() {
    if (m_instance.m_doubleBuffered) ms_doubleBufferIndex ^= 1;
}

void VSyncFrameCounter(int) { View::m_instance.m_internalFrameNum.fetch_add(1); }

void VblankHandler(int) {
    View& v = View::m_instance;
    const uint32_t state = v.m_threadState.load();
    // In the spin state nobody sleeps, so there is nothing to wake.
    if (state == View::kVSyncSpin) return;
    v.m_mainWakeUps.fetch_add(1);
    if (state == View::kVSyncSleeping) View::VsyncWaitThreadChangeState(View::kVSyncSpin);
}

void SwapDisplayVSyncCallback(int) {
    View::UpdateFades();
    View::FlipBuffer();
}

void ViewUpdateFrameRate(View& view) {
    // At least 1, which also keeps the divisions below from dividing by zero.
    view.m_currentInterval = std::max<uint32_t>(1, view.m_requestedInterval);
    int fps = 0;
    // Whole-number division: 50 Hz at interval 2 gives 25 frames and 0.04 seconds, but at interval
    // 3 gives 16, not 16.67.
    if (view.m_frameRateCode == 2) fps = int(50u / view.m_currentInterval);
    if (view.m_frameRateCode == 3) fps = int(60u / view.m_currentInterval);
    // An unknown rate code, or an interval longer than the rate, leaves the old seconds per frame
    // and does not call the sink, though the new interval is already in force.
    if (fps == 0) return;
    view.m_secondsPerFrame = 1.0f / float(fps);
    if (view.m_frameRateSink != nullptr) view.m_frameRateSink(fps, view.m_secondsPerFrame);
}

void ViewRenderFrame() {
    View& v = View::m_instance;
    // Read once so that every viewport of this frame gets the same buffer index, even if a blank
    // callback flips it meanwhile.
    const uint8_t index = View::ms_doubleBufferIndex;
    const int32_t field = v.m_interlaceField;
    uint8_t* end = PHeapHalfEnd();
    if (end == nullptr) FatalErrorScreen("View: a frame drawn with no packet heap");

    DmaStream target(gPHeap, end, &AdvancePHeap);
    // The tag's space is reserved first because the packet's length is known only once it is
    // written. The count then goes in twice, as the DMA transfer length and in the DIRECT command:
    // 4 quadwords give CNT with 4 and DIRECT with 4.
    uint8_t* tag = target.Reserve(16);
    const uint32_t quads = v.AddRegisterPacketUnchanged(target);
    platform::WriteU32LE(tag, kDmaTagCnt | quads);
    platform::WriteU32LE(tag + 4, 0);
    platform::WriteU32LE(tag + 8, kVifNop);
    platform::WriteU32LE(tag + 12, kVifDirect | quads);
    DmaList frame(target.CloseAsDmaList());
    DmaList second;

    for (ViewPort* vp : v.m_viewPorts) DrawViewPort(vp, &frame, &second, index, field);
    // The order of appending is the order of drawing: the wipe covers the registered viewports but
    // lies beneath the overlay and the main-area viewport.
    if (v.m_wipeDraw != nullptr) {
        DmaList wipeFrame, wipeSecond;
        v.m_wipeDraw(&wipeFrame, &wipeSecond);
        frame.Append(wipeFrame);
        second.Append(wipeSecond);
    }
    DrawViewPort(v.m_overlayViewPort, &frame, &second, index, field);
    DrawViewPort(v.m_mainAreaViewPort, &frame, &second, index, field);
    // Runs once the last viewport has drawn and before anything is sent.
    if (v.m_flushTextureUploads != nullptr) v.m_flushTextureUploads();
    if (v.m_visibleWidth < v.m_width || v.m_visibleHeight < v.m_height) ClearBorders(v);
    SendRenderLists(frame, &second, false);

    // The pending lists are reset only after the chain built from them has been handed over.
    for (ViewPort* vp : v.m_viewPorts) vp->ResetPendingLists();
    if (v.m_overlayViewPort != nullptr) v.m_overlayViewPort->ResetPendingLists();
    if (v.m_mainAreaViewPort != nullptr) v.m_mainAreaViewPort->ResetPendingLists();
}
