#include "platform/VBlank.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Interrupts.h"
#include "platform/Signals.h"
#include "platform/SoundHost.h"

namespace platform {
namespace {

struct Source {
    std::atomic<uint64_t> count{0};
    DisplayMode display;
    // Real-time mode.
    std::mutex waitLock;
    std::condition_variable blank;
    std::thread thread;
    std::atomic<bool> running{false};
    bool stop = false;
    bool followDisplay = false;
    void (*observer)() = nullptr;
    void (*presenter)() = nullptr;
    void (*mainThreadHook)() = nullptr;
};

Source& Blank() {
    static Source s;
    return s;
}

// One blank: start work, then end work, all under the hardware lock.
void Tick() {
    Source& s = Blank();
    {
        std::lock_guard<std::recursive_mutex> g(HardwareLock());
        s.count.fetch_add(1);
        if (InterruptHandler cb = GsVBlankStartCallback()) cb(kIntcVBlankStart);
        RaiseInterrupt(kIntcVBlankStart);
        RaiseInterrupt(kIntcVBlankEnd);
        MixHostSoundFrame();
        if (s.observer) s.observer();
        if (s.presenter) s.presenter();
    }
    {
        std::lock_guard<std::mutex> g(s.waitLock);
    }
    s.blank.notify_all();
}

int DisplayRate(const DisplayMode& mode) { return mode.mode == 2 ? 60 : 50; }

void RealTimeLoop(int hz) {
    Source& s = Blank();
    using Clock = std::chrono::steady_clock;
    auto period = std::chrono::nanoseconds(1000000000LL / hz);
    auto next = Clock::now() + period;
    std::unique_lock<std::mutex> g(s.waitLock);
    while (!s.stop) {
        if (s.blank.wait_until(g, next, [&] { return s.stop; })) break;
        g.unlock();
        Tick();
        g.lock();
        // The rate follows the video mode the game has set, as a television
        // would; blanks are counted from now at the new rate.
        if (s.followDisplay) {
            const auto want = std::chrono::nanoseconds(1000000000LL / DisplayRate(CurrentDisplayMode()));
            if (want != period) {
                period = want;
                next = Clock::now();
            }
        }
        next += period;
    }
}

}  // namespace

int WaitVBlank() {
    LeaveIfStopSignalled();  // the main thread's one regular stop
    Source& s = Blank();
    if (!s.running.load()) {
        Tick();
    } else {
        std::unique_lock<std::mutex> g(s.waitLock);
        const uint64_t seen = s.count.load();
        s.blank.wait(g, [&] { return s.count.load() != seen || !s.running.load(); });
    }
    if (void (*hook)() = s.mainThreadHook) hook();
    return VBlankField();
}

uint64_t VBlankCount() { return Blank().count.load(); }

int VBlankField() { return static_cast<int>(Blank().count.load() & 1); }

bool StartRealTimeVBlank(int hz) {
    Source& s = Blank();
    if (s.running.load()) return false;
    const bool follow = hz == 0;
    if (follow) hz = DisplayRate(CurrentDisplayMode());
    else if (hz != 50 && hz != 60) return false;
    {
        std::lock_guard<std::mutex> g(s.waitLock);
        s.stop = false;
        s.followDisplay = follow;
    }
    s.running.store(true);
    s.thread = std::thread(RealTimeLoop, hz);
    return true;
}

void StopRealTimeVBlank() {
    Source& s = Blank();
    if (!s.running.load()) return;
    {
        std::lock_guard<std::mutex> g(s.waitLock);
        s.stop = true;
        s.running.store(false);
    }
    s.blank.notify_all();
    s.thread.join();
}

bool RealTimeVBlank() { return Blank().running.load(); }

void ResetGsDisplay(const DisplayMode& mode) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    Blank().display = mode;
    SetGsVBlankStartCallback(nullptr);
}

DisplayMode CurrentDisplayMode() {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    return Blank().display;
}

void SetVBlankObserver(void (*observer)()) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    Blank().observer = observer;
}

void SetVBlankPresenter(void (*presenter)()) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    Blank().presenter = presenter;
}

void SetVBlankMainThreadHook(void (*hook)()) { Blank().mainThreadHook = hook; }

void ResetVBlankCount() { Blank().count.store(0); }

}  // namespace platform

int qobGsSyncV(int /*mode*/) { return platform::WaitVBlank(); }
