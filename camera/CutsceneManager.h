#pragma once
// The cut-scene manager as the match reads it. Stand-in until the camera
// subsystem lands: a requested cut-scene loads at once; once played it runs
// a fixed few seconds of match time and the manager idles again.
#include <cstdint>

// A cut-scene event: the two players it names (-1 for none) and its kind.
struct CutsceneEvent {
    enum : int32_t { kStarted = 5, kOver = 6 };
    int16_t firstPlayer;
    int16_t secondPlayer;
    int32_t kind;
};

class CutsceneManager {
public:
    enum : int32_t { kIdle = 0, kLoading = 1, kLoaded = 4, kPlaying = 5 };
    static constexpr float kPlaySeconds = 3.0f;

    static CutsceneManager& Instance();

    void Request(int32_t type);
    void RequestFollowUp(int32_t type);
    void Play();
    // The start of the match: the opening cut-scene plays at once.
    void FinishLoadingAndPlay();
    void Stop();
    // The match frame: a playing cut-scene runs on.
    void Update(float seconds);
    bool AreCutsceneEntitiesLoaded() const { return true; }
    int32_t GetState() const { return m_state; }
    int32_t GetType() const { return m_type; }
    int32_t GetFollowUp() const { return m_followUp; }
    void Reset();

private:
    int32_t m_state = kIdle;
    int32_t m_type = -1;
    int32_t m_followUp = -1;
    float m_left = 0.0f;
};
