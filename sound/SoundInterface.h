#pragma once
// The sound facade. Stand-in until sound lands: the calls the programs make,
// doing nothing but keep whether music was asked for, how often the sound
// was updated, the score accumulator's reports, and the match sound's state
// (started, paused, banks loaded, stops and the events the match emitted).
#include <cstdint>

namespace Sound {

class Interface {
public:
    static constexpr int32_t kMaxReports = 512;

    static Interface& Instance() {
        static Interface instance;
        return instance;
    }

    static void Update() { ++Instance().m_updates; }
    // Nothing sounds yet; whether music was asked for is kept.
    static void MusicPlay() { ms_musicPlaying = true; }
    static void MusicStop() { ms_musicPlaying = false; }
    static bool IsMusicPlaying() { return ms_musicPlaying; }

    // The match's sound: started and ended with the match, paused while a
    // menu opened from live play is up.
    static void StartMatchSound() {
        Instance().m_matchSound = true;
        Instance().m_paused = false;
    }
    static void EndMatchSound() {
        Instance().m_matchSound = false;
        Instance().m_paused = false;
    }
    static void PauseSound() { Instance().m_paused = true; }
    static void ResumeSound() { Instance().m_paused = false; }
    static void LoadMatchBanks() { ++Instance().m_bankLoads; }
    static void StopAll() { ++Instance().m_stopAlls; }
    bool IsMatchSoundOn() const { return m_matchSound; }
    bool IsPaused() const { return m_paused; }
    int32_t GetBankLoads() const { return m_bankLoads; }
    int32_t GetStopAlls() const { return m_stopAlls; }

    // Adds a value-count pair to the sound driver's score accumulator; the
    // stand-in keeps the latest pairs and the sum of value times count.
    void AddToCodeOnIop(int32_t value, int32_t count) {
        if (m_reportCount < kMaxReports) {
            m_values[m_reportCount] = value;
            m_counts[m_reportCount] = count;
            ++m_reportCount;
        }
        m_sum += int64_t(value) * count;
    }
    void ClearReports() {
        m_reportCount = 0;
        m_sum = 0;
    }
    int32_t GetReportCount() const { return m_reportCount; }
    int64_t GetReportSum() const { return m_sum; }
    int32_t GetUpdateCount() const { return m_updates; }

private:
    static inline bool ms_musicPlaying = false;
    int32_t m_values[kMaxReports] = {};
    int32_t m_counts[kMaxReports] = {};
    int32_t m_reportCount = 0;
    int64_t m_sum = 0;
    int32_t m_updates = 0;
    bool m_matchSound = false;
    bool m_paused = false;
    int32_t m_bankLoads = 0;
    int32_t m_stopAlls = 0;
};

}  // namespace Sound
