#pragma once
// What football-soundcheck reads and judges: the "cues: " lines a run of the
// game prints with --trace cues (the match's sound cues and every voice the
// sound driver started, each at the sound frame it is heard from) and the
// loudness of each frame of the run's WAV.
#include <cstdint>
#include <string>
#include <vector>

namespace soundcheck {

// The voices the game's effects play on (sound/modules/GameSfxModule.h).
constexpr int kKickVoice = 12;
constexpr int kWhistleVoice = 15;

struct VoiceStart {
    int voice;
    int slot;
    bool stream;
    int64_t frame;
};

struct Whistle {
    int kind;
    bool swallowed;
    int64_t frame;
};

struct Goal {
    int number;
    int side;
    int64_t frame;
};

struct CrowdReaction {
    int reaction;
    int side;
    int64_t frame;
};

struct ModeChange {
    int from;
    int to;
    int64_t frame;
};

struct ReplayEnd {
    int64_t frame;
    uint32_t tape;
    uint32_t live;
};

struct Cues {
    std::vector<VoiceStart> voices;
    std::vector<Whistle> whistles;
    std::vector<int64_t> kicks;
    std::vector<Goal> goals;
    std::vector<CrowdReaction> reactionsAsked;
    std::vector<CrowdReaction> reactionsStarted;
    std::vector<ModeChange> modes;
    std::vector<int64_t> replayStarts;
    std::vector<ReplayEnd> replayEnds;
    std::vector<int64_t> phrases;
    // The walla's goal roar by row (0 home, 1 away).
    std::vector<std::pair<int, int64_t>> wallaGoals;
    int64_t matchSoundEnd = -1;
    // "Sound: N frames mixed, B bytes" at the end of the run; -1 without.
    int64_t framesMixed = -1;
    int64_t bytesMixed = -1;
    int lines = 0;
};

// Reads every "cues: " line of a run's output (other lines are skipped). A
// cue line that does not read is an error naming its line number.
bool ParseCues(const std::string& output, Cues* cues, std::string* error);

// The root mean square of each frame's samples (both channels) of a WAV of
// the host mixer (16-bit stereo PCM). False, with the reason naming the
// file, when it is missing, not a regular file, not such a WAV or cut short
// of the size its header gives.
bool ReadFrameLoudness(const std::string& path, int samplesPerFrame, std::vector<double>* rms, std::string* error);
// The same from the samples themselves (a frame's worth of pairs at a time).
std::vector<double> FrameLoudness(const int16_t* pairs, size_t count, int samplesPerFrame);

struct Settings {
    int framesPerSecond = 50;
    // The walla's band: a live-play frame's loudness inside it counts as
    // heard, murmur and all, without clipping.
    double wallaLow = 250.0;
    double wallaHigh = 16000.0;
    double wallaShare = 0.95;
    // A whistle is heard when its first two frames are louder than the
    // frame before it by this factor.
    double whistleRise = 1.02;
};

struct CheckResult {
    std::string name;
    bool ok;
    std::string detail;
};

// Every check over one run; the run passes when all are ok.
std::vector<CheckResult> Check(const Cues& cues, const std::vector<double>& rms, const Settings& settings);

}  // namespace soundcheck
