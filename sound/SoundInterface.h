#pragma once
// The sound facade. Stand-in until sound lands: the calls the programs make,
// doing nothing but keep whether music was asked for.
namespace Sound {

class Interface {
public:
    static void Update() {}
    // Nothing sounds yet; whether music was asked for is kept.
    static void MusicPlay() { ms_musicPlaying = true; }
    static void MusicStop() { ms_musicPlaying = false; }
    static bool IsMusicPlaying() { return ms_musicPlaying; }

private:
    static inline bool ms_musicPlaying = false;
};

}  // namespace Sound
