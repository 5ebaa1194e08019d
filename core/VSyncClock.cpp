#include "core/VSyncClock.h"

#include <atomic>

#include "core/VSyncInts.h"

namespace {

constinit std::atomic<uint32_t> gVBlanks{0};
constinit std::atomic<bool> gRunning{false};

}  // namespace

void VSyncClock::Start() {
    gVBlanks.store(0, std::memory_order_relaxed);
    gRunning.store(true, std::memory_order_release);
    // Once registered the counter stays in the start list (one slot of five);
    // it only counts while running.
    if (!VSyncInts::IsVSyncFunctionSet(VSyncInts::kBlankStart, &VSyncClock::OnVBlank))
        VSyncInts::SetVSyncFunction(VSyncInts::kBlankStart, &VSyncClock::OnVBlank);
}

void VSyncClock::Stop() { gRunning.store(false, std::memory_order_release); }

bool VSyncClock::IsRunning() { return gRunning.load(std::memory_order_acquire); }

uint32_t VSyncClock::GetTime() { return gVBlanks.load(std::memory_order_relaxed); }

void VSyncClock::OnVBlank(int) {
    if (gRunning.load(std::memory_order_acquire)) gVBlanks.fetch_add(1, std::memory_order_relaxed);
}
