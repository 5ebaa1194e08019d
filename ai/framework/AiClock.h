#pragma once
// The two times of a match. The AI time is real seconds since the AI game
// started; the match clock shows 45 match minutes a half played in the match
// options' real minutes, runs only in the states where play is on, gathers
// added time while play is held up, and once a period's time and its added
// time are over asks the game for the whistle.
#include <cstddef>
#include <cstdint>

namespace Ai {

class Game;

class Clock {
public:
    static Clock* m_pInstance;
    static void Create();
    static void Destroy();

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    // Sets the clock for the period about to start (its starting minute and
    // length come from the match administration).
    void StartPeriod();
    // Once a frame, after the AI update.
    void Update(Game& game);
    // Whether the match clock runs in the game's current state.
    bool IsRunning(const Game& game) const;
    // The period's end plus the added time has passed and the game allows
    // the whistle.
    bool IsAddedTimeOver(const Game& game) const;

    bool IsTimeUp() const { return m_timeUp != 0; }
    float GetRealSecondsPerHalf() const { return m_realSecondsPerHalf; }
    float GetScale() const { return m_scale; }
    int32_t GetFrameCount() const { return m_frameCount; }
    float GetAiTime() const { return m_aiTime; }
    float GetMatchClock() const { return m_matchClock; }
    float GetAddedTime() const { return m_addedTime; }
    int32_t GetMinutes() const { return m_minutes; }
    int32_t GetSeconds() const { return m_seconds; }
    float GetMinutesFloat() const { return m_minutesFloat; }
    // The match clock's reading, in real seconds, at which the current
    // period's regular time ends.
    float GetPeriodEnd() const { return m_periodEnd; }
    // Moves the match clock's reading, for tests.
    void SetMatchClockForTest(float clock) { m_matchClock = clock; }

    // The length of a period of the code in match minutes: a half for the
    // normal halves, else the extra-time half of the single match or of the
    // tie's final leg.
    static int32_t GetPeriodMinutes(int32_t periodCode, int32_t extraTimeHalf, int32_t finalLegExtraTimeHalf);

private:
    Clock() = default;

    int32_t m_timeUp = 0;
    float m_realSecondsPerHalf = 0.0f;
    float m_scale = 0.0f;
    int32_t m_frameCount = 0;
    float m_aiTime = 0.0f;
    float m_matchClock = 0.0f;
    float m_addedTime = 0.0f;
    int32_t m_minutes = 0;
    int32_t m_seconds = 0;
    float m_minutesFloat = 0.0f;
    float m_periodEnd = 0.0f;
    float m_periodStart = 0.0f;
};

// The AI time, 0 before the clock exists.
float GetAiTime();

}  // namespace Ai
