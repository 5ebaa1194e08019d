// The busy icon: while the main thread loads and cannot run the frame loop, a
// small thread keeps the sound serviced and a blank handler wakes it, moves
// the view's fades on and flips the displayed buffer. In virtual time (the
// headless default) there is no second thread: the blank handler, which runs
// on the main thread as it waits, services the sound itself, so a run stays
// the same from one time to the next.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/VSyncInts.h"
#include "menu/Menu.h"
#include "platform/Interrupts.h"
#include "platform/Trace.h"
#include "platform/VBlank.h"
#include "render/View.h"
#include "sound/SoundInterface.h"

namespace {

// The busy thread of real time: woken by every blank, it services the sound
// and sleeps again until the next wake-up or until it is told to stop.
struct BusyThread {
    std::mutex mutex;
    std::condition_variable wake;
    uint32_t pendingWakeUps = 0;
    bool stop = false;
    std::thread thread;
};

BusyThread* gBusyThread = nullptr;
std::atomic<uint32_t> gSoundServices{0};

void ServiceSound() {
    Sound::Interface::Update();
    gSoundServices.fetch_add(1);
}

void BusyThreadMain(BusyThread* busy) {
    std::unique_lock<std::mutex> lock(busy->mutex);
    for (;;) {
        busy->wake.wait(lock, [busy] { return busy->stop || busy->pendingWakeUps != 0; });
        if (busy->stop) return;
        // Wake-ups that came while it worked are cancelled: one service
        // answers them all.
        busy->pendingWakeUps = 0;
        lock.unlock();
        ServiceSound();
        lock.lock();
    }
}

}  // namespace

uint32_t Menu::BusySoundServices() { return gSoundServices.load(); }
bool Menu::IsBusyIconShown() { return VSyncInts::IsVSyncFunctionSet(VSyncInts::kBlankEnd, BusyIconVBlankHandler); }

void Menu::BusyIconVBlankHandler(int) {
    // Runs in the blank's context: in real time under the blank lock on the
    // blank thread, headless on the main thread as it waits.
    if (BusyThread* busy = gBusyThread) {
        {
            std::lock_guard<std::mutex> lock(busy->mutex);
            ++busy->pendingWakeUps;
        }
        busy->wake.notify_one();
    } else {
        ServiceSound();
    }
    View::UpdateFades();
    View::FlipBuffer();
}

void Menu::StartBusyThread() {
    if (gBusyThread != nullptr || !platform::RealTimeVBlank()) return;
    auto* busy = new BusyThread();
    busy->thread = std::thread(BusyThreadMain, busy);
    gBusyThread = busy;
}

void Menu::ShowFlashingIcon(float, float, const char*) {
    // The position and the label are not used: the icon is the sound kept
    // alive and the display kept turning.
    if (IsBusyIconShown()) return;
    StartBusyThread();
    VSyncInts::SetVSyncFunction(VSyncInts::kBlankEnd, BusyIconVBlankHandler);
    platform::Tracef(platform::kTraceMenus, "menus: busy icon shown%s\n", gBusyThread != nullptr ? " (thread)" : "");
}

void Menu::RemoveFlashingIcon() {
    BusyThread* busy = nullptr;
    {
        // The blank lock: a handler running on the blank thread finishes
        // with the thread before it goes.
        std::lock_guard<std::recursive_mutex> blank(platform::HardwareLock());
        VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankEnd, BusyIconVBlankHandler);
        busy = gBusyThread;
        gBusyThread = nullptr;
    }
    if (busy == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(busy->mutex);
        busy->stop = true;
    }
    busy->wake.notify_one();
    busy->thread.join();
    delete busy;
}
