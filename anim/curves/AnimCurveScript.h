#pragma once
// Moves a curve player's expression times along piecewise-linear tracks
// (how cut-scenes play lips and hands). Script data, 32-bit words: word 1
// the number H of extra header words, word 2 the point count P; after the
// four header words and the H extra ones, P points {track, script time,
// curve time (floats)}, ordered by track and within a track by script time.
// Each Play moves the elapsed time on by a frame and samples every track:
// a track moves at most one point a frame, so a jump catches up a point at
// a time.
#include <cstddef>
#include <cstdint>
#include <vector>

class AnimCurvePlayer;

class AnimCurveScript {
public:
    // n tracks, all empty; a frame's step in seconds.
    void Init(int32_t trackCount, float secondsPerFrame);
    // Elapsed time 0, every track emptied, then each run of points of a
    // track becomes its points. False, with every track empty, for data
    // whose points reach past its words; points of a track the script does
    // not have are skipped.
    bool SetScript(const uint32_t* words, size_t wordCount);
    // Elapsed += one frame; expression i of the player = track i sampled
    // (0 for an empty track).
    void Play(AnimCurvePlayer& player);
    float GetElapsed() const { return m_elapsed; }

private:
    struct Point {
        int32_t track;
        float scriptTime;
        float curveTime;
    };
    struct Track {
        int32_t current = -1;  // -1: empty
        int32_t last = -1;
        float slope = 0.0f;
    };
    float Sample(Track& track, float t);
    float Slope(int32_t from) const;

    std::vector<Point> m_points;
    std::vector<Track> m_tracks;
    float m_elapsed = 0.0f;
    float m_step = 0.0f;
};
