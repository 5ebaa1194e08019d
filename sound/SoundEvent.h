#pragma once
// The sound system's broadcast events (payloads; the event manager gives each
// type its id on first use). The codes of Sound::Event:
//   1 paused (in-game menu)      2 resumed           3 match banks loaded
//   4 match sound ended          5 match starts      6 match restarts
//   7 match ends                 8 front-end banks loaded again
//   10 levels or pans changed    11 output off       12 output on
//   13 once a frame              14 a bank does not match the driver
//   15 the match's teams are known
#include <cstdint>

namespace Sound {

struct Event {
    int32_t code;
};

// A menu cue: 7 starts the menu music, 8 stops it, any other names a menu sound.
struct MenuEvent {
    int32_t cue;
};

// A stream channel (0..8) taken from the module named `holder`, or released
// after its stream ended; the holder drops its reference to the channel.
struct LostStreamChannel {
    int32_t channel;
    const char* holder;
};

}  // namespace Sound
