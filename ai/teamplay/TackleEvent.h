#pragma once
// The tackle event (payload only; stand-in until team play lands).
#include <cstdint>

struct TackleEvent {
    int16_t playerId;   // the tackler
    int32_t side;
    int32_t kind;
    int32_t outcome;    // 1..4; 2 won
    int32_t pad;        // pad index of the tackling player
    int16_t secondPad;  // -1 for none
    int16_t victimId;
};
