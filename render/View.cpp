#include "render/View.h"

#include <atomic>
#include <algorithm>
#include <cmath>

#include "core/VSyncInts.h"
#include "platform/VBlank.h"

uint8_t View::ms_doubleBufferIndex = 0;
bool View::ms_doubleBuffering = true;
bool View::ms_displayHold = false;
int View::ms_interlaceField = 0;
bool View::ms_framePacing = true;

namespace {

// The fade: written by the main thread to start it, stepped by the blank.
std::atomic<int> gFadeAlpha{255};
std::atomic<int> gFadeTarget{255};
std::atomic<int> gFadeStep{255};
std::atomic<int> gFadeResult{0};
std::atomic<int> gFadeEndedResult{0};
int gFadeFrames = 1;
int gFramesPerSecond = 50;

}  // namespace

void View::Init(int framesPerSecond) {
    gFramesPerSecond = framesPerSecond; VSyncInts::SetVSyncFunction(VSyncInts::kBlankEnd, FadeVSyncCallback); }

void View::Shutdown() { VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankEnd, FadeVSyncCallback); }

void View::VBlankSync() { platform::WaitVBlank(); }

void View::ReadInterlaceField() { ms_interlaceField = platform::VBlankField(); }

void View::FadeVSyncCallback(int) {
    int alpha = gFadeAlpha.load();
    int target = gFadeTarget.load();
    if (alpha == target) return;
    int step = gFadeStep.load();
    alpha = alpha < target ? std::min(target, alpha + step) : std::max(target, alpha - step);
    gFadeAlpha.store(alpha);
    if (alpha == target && target == 0) gFadeEndedResult.store(gFadeResult.load());
}

int View::UpdateFades() { return gFadeEndedResult.exchange(0); }

void View::SetFadeSeconds(float seconds) {
    int frames = static_cast<int>(std::lround(seconds * static_cast<float>(gFramesPerSecond)));
    SetFadeFrames(frames);
}

void View::SetFadeFrames(int frames) { gFadeFrames = frames < 1 ? 1 : frames; }

static void StartRamp(int from, int to) {
    gFadeAlpha.store(from);
    gFadeStep.store((255 + gFadeFrames - 1) / gFadeFrames);
    gFadeTarget.store(to);
}

void View::StartFadeIn() { StartRamp(0, 255); }

void View::StartFadeOut(int result) {
    gFadeResult.store(result);
    StartRamp(255, 0);
}

void View::StopAllFades() { gFadeTarget.store(gFadeAlpha.load()); }

bool View::IsFadeActive() { return gFadeAlpha.load() != gFadeTarget.load(); }

int View::FadeAlpha() { return gFadeAlpha.load(); }

void SwapDisplayVSyncCallback(int) {
    if (View::ms_doubleBuffering && !View::ms_displayHold) View::ms_doubleBufferIndex ^= 1;
}

void ViewRenderFrame() {}

void RemoveMainLoadingBar() {}
