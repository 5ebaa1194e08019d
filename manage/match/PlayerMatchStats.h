#pragma once
// A player's statistics of one match: 25 counters packed with his player id
// and team id into nine 32-bit words (36 bytes). Each statistic has its word,
// its first bit, its width and the text id of its name; storing cuts a value
// to the width, adding saturates at the maximum. Bits 28-31 of words 7 and 8
// belong to no statistic and keep their value.
//
// BasicPlayerMatchStats is the small record kept where no detailed one
// exists (minutes, performance points, cards, form); every detailed
// statistic is estimated from it, the player's abilities and a table of
// what each position is expected to do.
#include <cstdint>

struct AbilityStats;
class BasicPlayerMatchStats;

class PlayerMatchStats {
public:
    static constexpr int32_t kStatCount = 25;
    static constexpr int32_t kWords = 9;
    static constexpr int32_t kSize = 36;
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
    // Every statistic estimated from the basic record (minutes and cards
    // copied), with the player's id.
    PlayerMatchStats(const BasicPlayerMatchStats& basic, int16_t playerId);

    // The record as stored: nine little-endian words.
    void Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;

    // 0 for a type outside 0-24.
    uint32_t GetStat(int32_t type) const;
    // Cut to the field's width; a type outside 0-24 is ignored.
    void SetStat(int32_t type, uint32_t value);
    // Adds 1 unless the field is at its maximum.
    void IncrementStat(int32_t type);
    static uint32_t GetMaximum(int32_t type);
    static uint32_t GetStatMaximum(int32_t type) { return GetMaximum(type); }
    static int32_t GetStatNameTextId(int32_t type);
    static bool FitsStat(int32_t type, uint32_t value) { return value <= GetMaximum(type); }
    // Player id 0x7FFF and every statistic 0; the team id and the spare bits
    // stay.
    void Reset();
    // During a match the minutes field holds the minute the player came on.
    void SetEntryMinute(int32_t minute) { SetStat(kMinutes, uint32_t(minute)); }
    // Minutes played = the final minute less the entry minute; a difference
    // below 2 counts 1.
    void SetMinutesPlayed(int32_t minute);
    // Every statistic added, each at most its maximum.
    void Add(const PlayerMatchStats& other);

    int16_t GetPlayerId() const { return int16_t(m_words[5] & 0x7FFF); }
    void SetPlayerId(int16_t id);
    uint32_t GetTeamId() const { return (m_words[8] >> 18) & 0x3FF; }
    void SetTeamId(uint32_t id);
    uint32_t GetWord(int32_t index) const { return m_words[index]; }

    // The ranking getters.
    uint32_t GetGoals() const { return GetStat(kGoals); }
    uint32_t GetAssists() const { return GetStat(kAssists); }
    uint32_t GetShotsOnTarget() const { return GetStat(kShotsOnTarget); }
    // Good passes as a whole percentage of all passes; 0 without passes.
    uint32_t GetPassCompletion() const;
    uint32_t GetDribbleSuccess() const;
    uint32_t GetTacklesMade() const { return GetStat(kTacklesWon) + GetStat(kTacklesLost); }
    uint32_t GetTacklesWon() const { return GetStat(kTacklesWon); }
    uint32_t GetFouls() const { return GetStat(kFouls); }
    uint32_t GetYellowCards() const { return GetStat(kYellows); }
    uint32_t GetRedCards() const { return GetStat(kSecondYellowReds) + GetStat(kReds); }
    uint32_t GetDisciplinaryPoints() const { return GetYellowCards() + 2 * GetRedCards(); }
    uint32_t GetOffsides() const { return GetStat(kOffsides); }
    uint32_t GetGoalsConceded() const { return GetStat(kGoalsConceded); }
    uint32_t GetShotsSaved() const { return GetStat(kSaves); }
    uint32_t GetCrossesCaught() const { return GetStat(kCrossesCaught); }
    uint32_t GetKeeperPassCompletion() const { return GetPassCompletion(); }
    uint32_t GetPerformanceScore() const { return GetGoals() * 6 + GetAssists() * 5 + GetTacklesWon(); }
    uint32_t GetKeeperActions() const { return GetShotsSaved() + GetCrossesCaught() + GetStat(kGoodDistribution); }

private:
    uint32_t m_words[kWords] = {0, 0, 0, 0, 0, kNoPlayer, 0, 0, 0};
};

// What a player of each position is expected to do: 20 rows (goals,
// assists, shots on and off target, good and bad passes, crosses and
// dribbles, tackles won and lost, fouls, offsides, injuries, goals conceded,
// shots saved, crosses caught, and two rows no estimate reads) by the six
// positions of the ability record (keeper … striker).
struct MatchStatExpectations {
    static constexpr int kRows = 20;
    static constexpr int kPositions = 6;
    float rows[kRows][kPositions] = {};
};

class BasicPlayerMatchStats {
public:
    // The match simulator's tuning gives the table; without one every
    // expectation is 0.
    static void SetExpectations(const MatchStatExpectations* table) { ms_pExpectations = table; }
    static const MatchStatExpectations* GetExpectations() { return ms_pExpectations; }

    uint32_t GetMinutes() const { return m_minutes & 0x3FFF; }
    // The tracked and transferred bits above the minutes are kept.
    void SetMinutes(uint32_t minutes) { m_minutes = uint16_t((m_minutes & 0xC000u) | (minutes & 0x3FFF)); }
    // The player has detailed records in the season statistics.
    bool IsTracked() const { return (m_minutes & 0x4000) != 0; }
    void SetTracked(bool on) { m_minutes = uint16_t(on ? m_minutes | 0x4000u : m_minutes & ~0x4000u); }
    bool IsTransferred() const { return (m_minutes & 0x8000) != 0; }
    void SetTransferred(bool on) { m_minutes = uint16_t(on ? m_minutes | 0x8000u : m_minutes & ~0x8000u); }
    // Joined a league of competition type 2 from outside it this season
    // after playing minutes elsewhere.
    bool HasJoinedType2League() const { return (m_reds & 0x10) != 0; }
    void SetJoinedType2League(bool on) { m_reds = uint8_t(on ? m_reds | 0x10u : m_reds & ~0x10u); }
    // A new season: both words and the form 0, of the last byte only its
    // top three bits stay.
    void ClearForSeason() {
        m_minutes = 0;
        m_pointsAndYellows = 0;
        m_reds &= 0xE0;
        form = 0;
    }
    uint32_t GetPerformancePoints() const { return m_pointsAndYellows & 0x3FF; }
    void SetPerformancePoints(uint32_t points) {
        m_pointsAndYellows = uint16_t((m_pointsAndYellows & ~0x3FFu) | (points & 0x3FF));
    }
    uint32_t GetYellowCardCount() const { return m_pointsAndYellows >> 10; }
    void SetYellowCardCount(uint32_t cards) {
        m_pointsAndYellows = uint16_t((m_pointsAndYellows & 0x3FFu) | ((cards & 0x3F) << 10));
    }
    uint32_t GetRedCardCount() const { return m_reds & 0x0F; }
    void SetRedCardCount(uint32_t cards) { m_reds = uint8_t((m_reds & 0xF0) | (cards & 0x0F)); }
    int8_t form = 0;

    // The estimates for a player (his abilities from the stats database),
    // and the same from given abilities.
    uint32_t GetGoals(int16_t player) const;
    uint32_t GetAssists(int16_t player) const;
    uint32_t GetShotsOnTarget(int16_t player) const;
    uint32_t GetPassCompletion(int16_t player) const;
    uint32_t GetDribbleSuccess(int16_t player) const;
    uint32_t GetTacklesMade(int16_t player) const;
    uint32_t GetTacklesWon(int16_t player) const;
    uint32_t GetFouls(int16_t player) const;
    uint32_t GetYellowCards(int16_t /*player*/) const { return GetYellowCardCount(); }
    uint32_t GetRedCards(int16_t /*player*/) const { return GetRedCardCount(); }
    uint32_t GetDisciplinaryPoints(int16_t /*player*/) const { return GetYellowCardCount() + 2 * GetRedCardCount(); }
    uint32_t GetOffsides(int16_t player) const;
    uint32_t GetGoalsConceeded(int16_t player) const;
    uint32_t GetShotsSaved(int16_t player) const;
    uint32_t GetCrossesCaught(int16_t player) const;
    uint32_t GetPassRatio(int16_t player) const;
    uint32_t GetPerformanceScore(int16_t player) const;

    // Estimate kinds; the detailed statistic each stands for.
    enum Estimate : int32_t {
        kEstGoals, kEstAssists, kEstShotsOnTarget, kEstShotsOffTarget, kEstGoodPasses, kEstBadPasses,
        kEstGoodCrosses, kEstBadCrosses, kEstGoodDribbles, kEstBadDribbles, kEstTacklesWon, kEstTacklesLost,
        kEstFouls, kEstOffsides, kEstInjuries, kEstGoalsConceded, kEstShotsSaved, kEstCrossesCaught,
        kEstCleanSheets, kEstGoodDistribution, kEstBadDistribution, kEstimateCount
    };
    // One estimate from given abilities (truncated to a whole number).
    uint32_t EstimateFrom(int32_t kind, const AbilityStats& abilities) const;
    uint32_t PassCompletionFrom(const AbilityStats& abilities) const;
    uint32_t DribbleSuccessFrom(const AbilityStats& abilities) const;
    uint32_t PassRatioFrom(const AbilityStats& abilities) const;

private:
    uint32_t Estimate(int32_t kind, int16_t player) const;

    static const MatchStatExpectations* ms_pExpectations;
    uint16_t m_minutes = 0;
    uint16_t m_pointsAndYellows = 0;
    uint8_t m_reds = 0;
};
