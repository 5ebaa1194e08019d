#pragma once
// A player's statistics of one match: 25 counters packed with his player id
// and team id into nine 32-bit words (36 bytes). Each statistic has its word,
// its first bit and its width; storing cuts a value to the width.
#include <cstdint>

class PlayerMatchStats {
public:
    static constexpr int32_t kStatCount = 25;
    static constexpr int32_t kWords = 9;
    static constexpr uint16_t kNoPlayer = 0x7FFF;

    enum Stat : int32_t {
        kMinutes = 0, kGoals = 1, kAssists = 2, kSecondYellowReds = 3, kReds = 4, kYellows = 5,
        kShotsOnTarget = 6, kShotsOffTarget = 7, kGoodPasses = 8, kBadPasses = 9, kGoodCrosses = 10,
        kBadCrosses = 11, kGoodDribbles = 12, kBadDribbles = 13, kTacklesWon = 14, kTacklesLost = 15,
        kFouls = 16, kOffsides = 17, kInjury = 18, kGoalsConceded = 19, kSaves = 20, kCrossesCaught = 21,
        kGoodDistribution = 22, kBadDistribution = 23, kCleanSheets = 24,
    };

    // All statistics 0; the ids are left alone.
    PlayerMatchStats();
    explicit PlayerMatchStats(int16_t playerId);

    // 0 for a type above 24.
    uint32_t GetStat(int32_t type) const;
    // Cut to the field's width; a type above 24 is ignored.
    void SetStat(int32_t type, uint32_t value);
    // Adds 1 unless the field is at its maximum.
    void IncrementStat(int32_t type);
    static uint32_t GetMaximum(int32_t type);
    // Minutes played = the minute less the entry minute, at least 1.
    void SetMinutesPlayed(int32_t minute);
    // Every statistic added, each at most its maximum.
    void Add(const PlayerMatchStats& other);

    int16_t GetPlayerId() const { return int16_t(m_words[5] & 0x7FFF); }
    void SetPlayerId(int16_t id);
    uint32_t GetTeamId() const { return (m_words[8] >> 18) & 0x3FF; }
    void SetTeamId(uint32_t id);
    uint32_t GetWord(int32_t index) const { return m_words[index]; }

private:
    uint32_t m_words[kWords] = {0, 0, 0, 0, 0, kNoPlayer, 0, 0, 0};
};
