#pragma once
// The processor's free-running cycle counter, as the game reads it to seed
// random draws that need not repeat from run to run. On the host it counts
// nanoseconds of the monotonic clock; only its low 32 bits are read. With a
// fixed clock (--clock) it counts instead from a start made from that clock,
// a fixed step a read, so that two runs draw the same.
#include <cstdint>

namespace platform {

uint32_t ReadCycleCounter();

// From now on the counter starts at `start` and advances by kFixedStep each
// read.
void SetFixedCycleCounter(uint32_t start);
inline constexpr uint32_t kFixedCycleStep = 294912;  // about a millisecond of the console's clock

}  // namespace platform
