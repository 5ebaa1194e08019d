/*
 * Fills the eight-byte clock record from a fixed copy once one has been set, otherwise from the
 * host's local time.
 */
#include "platform/RealTimeClock.h"

#include <cstring>
#include <ctime>

namespace platform {

namespace {

bool gFixed = false;
uint8_t gFixedRecord[8];

// Holds two digits, so v must be 0 to 99: 59 gives 0x59.
uint8_t Bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

}  // namespace

void SetFixedRealTimeClock(const uint8_t (&record)[8]) {
    std::memcpy(gFixedRecord, record, sizeof gFixedRecord);
    gFixed = true;
}

bool ReadRealTimeClock(uint8_t (&record)[8]) {
    if (gFixed) {
        std::memcpy(record, gFixedRecord, sizeof record);
        return true;
    }
    std::time_t now = std::time(nullptr);
    std::tm local;
    if (localtime_r(&now, &local) == nullptr) return false;
    record[0] = 0;
    // A leap second arrives as 60 and is stored as 0.
    record[1] = Bcd(local.tm_sec % 60);
    record[2] = Bcd(local.tm_min);
    record[3] = Bcd(local.tm_hour);
    record[4] = 0;
    record[5] = Bcd(local.tm_mday);
    // tm_mon counts from 0.
    record[6] = Bcd(local.tm_mon + 1);
    // tm_year counts from 1900, so 124 is stored as 0x24.
    record[7] = Bcd(local.tm_year % 100);
    return true;
}

}  // namespace platform
