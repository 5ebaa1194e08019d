#include "app/FrontEndScreens.h"

#include <atomic>

#include "app/ApplicationSettings.h"
#include "core/VSyncInts.h"

namespace {

// One screen at a time: the flag to raise and the blanks left.
std::atomic<volatile int*> gDoneFlag{nullptr};
std::atomic<int> gBlanksLeft{0};

void ScreenVSyncCallback(int) {
    volatile int* done = gDoneFlag.load();
    if (done == nullptr) return;
    if (gBlanksLeft.fetch_sub(1) <= 1) {
        *done = 1;
        gDoneFlag.store(nullptr);
    }
}

void Show(volatile int* done, int seconds) {
    *done = 0;
    gBlanksLeft.store(seconds * ApplicationSettings::ms_framesPerSecond);
    gDoneFlag.store(done);
    VSyncInts::SetVSyncFunction(VSyncInts::kBlankStart, ScreenVSyncCallback);
}

void Remove() {
    gDoneFlag.store(nullptr);
    VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankStart, ScreenVSyncCallback);
}

}  // namespace

void StartIntroScreens(volatile int* done) { Show(done, kIntroScreenSeconds); }
void RemoveIntroScreens() { Remove(); }
void ShowLoadingScreen(volatile int* done) { Show(done, kLoadingScreenSeconds); }
void RemoveLoadingScreen() { Remove(); }
void ShowFeaturesScreen(volatile int* done) { Show(done, kFeaturesScreenSeconds); }
void RemoveFeaturesScreen() { Remove(); }
