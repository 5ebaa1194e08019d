#include "platform/CycleCounter.h"

#include <time.h>

namespace platform {

uint32_t ReadCycleCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec));
}

}  // namespace platform
