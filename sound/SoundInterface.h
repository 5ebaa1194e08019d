#pragma once
// The sound facade. Stand-in until sound lands: the calls the programs make,
// doing nothing.
namespace Sound {

class Interface {
public:
    static void Update() {}
    static void MusicPlay() {}
    static void MusicStop() {}
};

}  // namespace Sound
