#pragma once
// The sound system's broadcast event (payload only; stand-in until sound lands).
#include <cstdint>

namespace Sound {

struct Event {
    int32_t code;  // 1 pauses the sound
};

}  // namespace Sound
