/*
 * Hands out 32-bit counter values, from the monotonic clock or, once a start has been set, from a
 * stored value that each read advances.
 */
#include "platform/CycleCounter.h"

#include <time.h>

namespace platform {

namespace {
bool gFixed = false;
uint32_t gNext = 0;
}  // namespace

void SetFixedCycleCounter(uint32_t start) {
    gFixed = true;
    gNext = start;
}

uint32_t ReadCycleCounter() {
    if (gFixed) {
        const uint32_t value = gNext;
        gNext += kFixedCycleStep;
        return value;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The cast makes the value wrap about every 4.29 seconds (2^32 nanoseconds).
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec));
}

}  // namespace platform
