#pragma once
// The console's real-time clock, read as the disc library's clock record:
// status, seconds, minutes, hours, a spare byte, day, month, year (two
// digits), the time fields in binary-coded decimal. It comes from the host's
// local time unless a fixed record was set (headless tests always fix it).
#include <cstdint>

namespace platform {

void SetFixedRealTimeClock(const uint8_t (&record)[8]);
// True when the record was filled.
bool ReadRealTimeClock(uint8_t (&record)[8]);

}  // namespace platform
