#pragma once
// The processor's free-running cycle counter, as the game reads it to seed
// random draws that need not repeat from run to run. On the host it counts
// nanoseconds of the monotonic clock; only its low 32 bits are read.
#include <cstdint>

namespace platform {

uint32_t ReadCycleCounter();

}  // namespace platform
