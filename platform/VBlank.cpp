#include "platform/VBlank.h"

#include <algorithm>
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
    // The game's count (see GameBlankCount); whether the main thread sleeps
    // on a blank; and the wait lock's: its waits since its last frame's
    // pacing and the blanks that came meanwhile while it did not wait.
    std::atomic<uint64_t> gameCount{0};
    std::atomic<uint64_t> displayBlank{1};
    std::atomic<bool> waiting{false};
    uint64_t waitsInFrame = 0;
    uint64_t unwaited = 0;
    uint64_t ticksInWait = 0;
    bool framesPaced = false;
    void (*observer)() = nullptr;
    void (*presenter)() = nullptr;
    void (*mainThreadHook)(GameMoment) = nullptr;
};

Source& Blank() {
    static Source s;
    return s;
}

// One blank: start work, then end work, all under the hardware lock.
// `waited`: the main thread's own wait makes it (virtual time).
void Tick(bool waited) {
    Source& s = Blank();
    {
        std::lock_guard<std::recursive_mutex> g(HardwareLock());
        {
            // Whether the game waited for it is settled before the blank's
            // work runs: once that has run the game may see the blank come
            // (its frame counter) and pace its frame by it.
            std::lock_guard<std::mutex> w(s.waitLock);
            s.count.fetch_add(1);
            if (!waited) ++(s.waiting.load() ? s.ticksInWait : s.unwaited);
        }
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

// A wait for a blank counts one in the game's count, after the blanks that
// came while the game worked since its last wait: their work ran (a movie's
// fields, the timers of the intro, the loading screens and the fades), as in
// virtual time it runs at the waits, and the game waits the fewer blanks for
// it. Once the game paces frames, a single such blank is taken for the one
// it goes to wait for (it came as the game decided to wait, before the game
// could see it): it waits for the frame's pacing, which drops it. The
// display holds the waited blank's picture until the wait ends, and the
// next one's from then on. Under the wait lock in real time.
void StartGameWait(Source& s) {
    const uint64_t worked = s.framesPaced && s.unwaited < 2 ? 0 : s.unwaited;
    const uint64_t n = s.gameCount.fetch_add(worked + 1) + worked + 1;
    s.unwaited -= worked;
    s.ticksInWait = 0;
    s.displayBlank.store(n);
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
        Tick(false);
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
        {
            std::lock_guard<std::mutex> g(s.waitLock);
            StartGameWait(s);
        }
        s.waiting.store(true);
        Tick(true);
        s.waiting.store(false);
        std::lock_guard<std::mutex> g(s.waitLock);
        ++s.waitsInFrame;
    } else {
        std::unique_lock<std::mutex> g(s.waitLock);
        StartGameWait(s);
        s.waiting.store(true);
        // The wait is for the next blank from now, whatever the hook takes.
        const uint64_t seen = s.count.load();
        if (void (*hook)(GameMoment) = s.mainThreadHook) {
            g.unlock();
            hook(GameMoment::BeforeWait);
            g.lock();
        }
        s.blank.wait(g, [&] { return s.count.load() != seen || !s.running.load(); });
        s.waiting.store(false);
        // Blanks beyond the one that ended the wait came while the game could
        // not run: at its next frame they are blanks it fell behind by.
        s.unwaited += s.ticksInWait > 0 ? s.ticksInWait - 1 : 0;
        ++s.waitsInFrame;
    }
    s.displayBlank.store(s.gameCount.load() + 1);
    if (void (*hook)(GameMoment) = s.mainThreadHook) hook(GameMoment::AfterWait);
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

void SetVBlankMainThreadHook(void (*hook)(GameMoment)) { Blank().mainThreadHook = hook; }

uint64_t GameBlankCount() { return Blank().gameCount.load(); }

void CountFrameBlanks(uint32_t blanks) {
    Source& s = Blank();
    bool waited = true;
    uint64_t n = 0;
    {
        std::lock_guard<std::mutex> g(s.waitLock);
        // Only blanks that came while the game worked stand in for the waits
        // it made none of; the rest are the blanks it fell behind real time
        // by. In virtual time none come so, and the count stays the blank
        // count.
        const uint64_t missing = blanks > s.waitsInFrame ? blanks - s.waitsInFrame : 0;
        const uint64_t late = std::min(missing, s.unwaited);
        waited = s.waitsInFrame != 0;
        s.framesPaced = true;
        s.waitsInFrame = 0;
        s.unwaited = 0;
        n = s.gameCount.fetch_add(late) + late;
    }
    // A frame that waited for none shows its blank's picture until it sets
    // its next one, as a wait does.
    if (!waited) {
        s.displayBlank.store(n);
        if (void (*hook)(GameMoment) = s.mainThreadHook) hook(GameMoment::FrameWithoutWait);
    }
    s.displayBlank.store(n + 1);
}

void DropWorkedBlanks() {
    Source& s = Blank();
    std::lock_guard<std::mutex> g(s.waitLock);
    s.unwaited = 0;
}

uint64_t GameBlankOfDisplay() { return Blank().displayBlank.load(); }

bool GameWaitsForBlank() { return Blank().waiting.load(); }

void ResetVBlankCount() {
    Source& s = Blank();
    std::lock_guard<std::mutex> g(s.waitLock);
    s.count.store(0);
    s.gameCount.store(0);
    s.displayBlank.store(1);
    s.waitsInFrame = 0;
    s.unwaited = 0;
    s.ticksInWait = 0;
    s.framesPaced = false;
}

}  // namespace platform

int qobGsSyncV(int /*mode*/) { return platform::WaitVBlank(); }
