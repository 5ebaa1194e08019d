#pragma once
// The replay event: emitted through the event manager when a replay starts
// (live 0) and when it ends (live 1); automatic 1 for the automatic replay,
// 0 for the instant replay the user asks for.
#include <cstdint>

struct ReplayEvent {
    int32_t word = 0;
    int32_t live = 0;
    int32_t automatic = 0;
};
