#pragma once
// The tackle event: one for every counted tackle that won the ball, missed
// after coming near it, or fouled. Heard by the pads' vibration and the
// match points.
#include <cstdint>

struct TackleEvent {
    int16_t playerId;   // the tackler
    int32_t side;       // the tackler's team index
    int32_t kind;       // the tackle category: 1 hook, 2 slide, 3 block, 4 deliberate foul, 5 keeper
    int32_t outcome;    // 0 foul, 1 foul by an interrupted tackle, 2 ball won, 3 missed attempt,
                        // 4 ball won by a keeper who does not hold it now
    int32_t pad;        // the tackler's controller number, -1 when not human
    int16_t secondPad;  // the victim's controller number, -1 when not human
    int16_t victimId;
};
