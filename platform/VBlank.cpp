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
    void (*observer)() = nullptr;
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
    }
    {
        std::lock_guard<std::mutex> g(s.waitLock);
    }
    s.blank.notify_all();
}

void RealTimeLoop(int hz) {
    Source& s = Blank();
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(1000000000LL / hz);
    auto next = Clock::now() + period;
    std::unique_lock<std::mutex> g(s.waitLock);
    while (!s.stop) {
        if (s.blank.wait_until(g, next, [&] { return s.stop; })) break;
        g.unlock();
        Tick();
        g.lock();
        next += period;
    }
}

}  // namespace

int WaitVBlank() {
    LeaveIfStopSignalled();  // the main thread's one regular stop
    Source& s = Blank();
    if (!s.running.load()) {
        Tick();
        return VBlankField();
    }
    std::unique_lock<std::mutex> g(s.waitLock);
    const uint64_t seen = s.count.load();
    s.blank.wait(g, [&] { return s.count.load() != seen || !s.running.load(); });
    return VBlankField();
}

uint64_t VBlankCount() { return Blank().count.load(); }

int VBlankField() { return static_cast<int>(Blank().count.load() & 1); }

bool StartRealTimeVBlank(int hz) {
    if (hz != 50 && hz != 60) return false;
    Source& s = Blank();
    if (s.running.load()) return false;
    {
        std::lock_guard<std::mutex> g(s.waitLock);
        s.stop = false;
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

void ResetVBlankCount() { Blank().count.store(0); }

}  // namespace platform

int qobGsSyncV(int /*mode*/) { return platform::WaitVBlank(); }
