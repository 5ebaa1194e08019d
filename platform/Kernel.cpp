/*
 * Counting semaphores built from one process-wide table under a single mutex. Each call looks its
 * id up under that lock, and a call to WaitSema that finds a zero count sleeps on the condition
 * variable shared by the whole table. Signalling and deleting both wake the sleepers, which then
 * look their id up again from the start.
 */
#include "platform/Kernel.h"

#include <condition_variable>
#include <mutex>

namespace {

// The kernel's fixed table: a small number of semaphores for the whole
// program. Slots are plain storage so that creating one never allocates
// (the heaps create theirs during static initialisation).
constexpr int kMaxSemas = 256;

struct Sema {
    bool used = false;
    int count = 0;
    int max = 1;
};

struct SemaTable {
    std::mutex lock;
    std::condition_variable changed;
    Sema semas[kMaxSemas];
};

// Built on the first call, so semaphores can be created from other files' static initialisers,
// whatever order those run in.
SemaTable& Table() {
    static SemaTable table;
    return table;
}

// Ids are slot index plus one, so 0 is never valid. The caller must hold the table's lock.
Sema* Find(SemaTable& t, int id) {
    if (id < 1 || id > kMaxSemas || !t.semas[id - 1].used) return nullptr;
    return &t.semas[id - 1];
}

}  // namespace

int CreateSema(const SemaParam* param) {
    SemaTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    for (int i = 0; i < kMaxSemas; ++i) {
        if (!t.semas[i].used) {
            t.semas[i].used = true;
            t.semas[i].count = param ? param->initCount : 0;
            t.semas[i].max = param ? param->maxCount : 1;
            return i + 1;
        }
    }
    return -1;
}

int DeleteSema(int semaId) {
    SemaTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    Sema* s = Find(t, semaId);
    if (!s) return -1;
    *s = Sema{};
    t.changed.notify_all();
    return 0;
}

int SignalSema(int semaId) {
    SemaTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    Sema* s = Find(t, semaId);
    if (!s) return -1;
    if (s->count < s->max) ++s->count;
    // Waiters of all semaphores share this condition variable; waking just one could pick a waiter
    // for another id and leave the right one asleep.
    t.changed.notify_all();
    return 0;
}

int WaitSema(int semaId) {
    SemaTable& t = Table();
    std::unique_lock<std::mutex> g(t.lock);
    for (;;) {
        Sema* s = Find(t, semaId);
        if (!s) return -1;
        if (s->count > 0) {
            --s->count;
            return 0;
        }
        t.changed.wait(g);
    }
}

int PollSema(int semaId) {
    SemaTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    Sema* s = Find(t, semaId);
    if (!s || s->count <= 0) return -1;
    --s->count;
    return 0;
}

int ReferSemaCount(int semaId) {
    SemaTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    Sema* s = Find(t, semaId);
    return s ? s->count : -1;
}
