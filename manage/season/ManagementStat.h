#pragma once
// How one team fared under its manager: results, goals, bookings, the
// biggest win and worst defeat, trophies, transfer money and when the record
// last changed (the real-time clock's 8-byte record). The season statistics
// keep one for each team humans manage this season, and every user record of
// the profile keeps a list of them: the 56 bytes written by `Store` are the
// profile's `ManagementStatRecord` (little-endian, natural alignment).
#include <cstdint>

struct ManagementStatRecord;

class ManagementStat {
public:
    static constexpr int32_t kSize = 56;

    ManagementStat() { Clear(); }

    // Team -1 and every count 0; the time stamp is left as it is.
    void Clear();
    // Clear, the team, then the time stamp.
    void Start(int16_t team);
    // Result 0 a win, 1 a defeat, 2 a draw; any other value counts none of
    // the three but still adds goals and cards.
    void AddResult(uint32_t goalsFor, uint32_t goalsAgainst, int32_t result, uint32_t yellowCards,
                   uint32_t sendingsOff);
    void AddTrophy();
    void AddFeePaid(int64_t fee);
    void AddFeeReceived(int64_t fee);
    // Answers false for every pair: a caller looking for the oldest record
    // to replace takes its first one.
    bool IsOlderThan(const ManagementStat& other) const;
    // The same order over two stored records (the user record's reuse rule).
    static bool IsOlderThan(const ManagementStatRecord& a, const ManagementStatRecord& b);
    // Writes the real-time clock's record as the time stamp.
    void Stamp();

    void Store(ManagementStatRecord& record) const;
    void Load(const ManagementStatRecord& record);

    int16_t GetTeamId() const { return m_team; }
    uint16_t GetWins() const { return m_wins; }
    uint16_t GetDefeats() const { return m_defeats; }
    uint16_t GetDraws() const { return m_draws; }
    uint32_t GetYellowCards() const { return m_yellowCards; }
    uint32_t GetSendingsOff() const { return m_sendingsOff; }
    // Goals for, then against; 0-0 when none.
    uint8_t GetBiggestWinFor() const { return m_biggestWin[0]; }
    uint8_t GetBiggestWinAgainst() const { return m_biggestWin[1]; }
    uint8_t GetWorstDefeatFor() const { return m_worstDefeat[0]; }
    uint8_t GetWorstDefeatAgainst() const { return m_worstDefeat[1]; }
    uint16_t GetTrophies() const { return m_trophies; }
    uint32_t GetGoalsFor() const { return m_goalsFor; }
    uint32_t GetGoalsAgainst() const { return m_goalsAgainst; }
    int64_t GetFeesPaid() const { return m_feesPaid; }
    int64_t GetFeesReceived() const { return m_feesReceived; }
    const uint8_t* GetTimeStamp() const { return m_stamp; }

private:
    void UpdateBiggestWin(uint32_t goalsFor, uint32_t goalsAgainst);
    void UpdateWorstDefeat(uint32_t goalsFor, uint32_t goalsAgainst);

    int16_t m_team = -1;
    uint16_t m_wins = 0, m_defeats = 0, m_draws = 0;
    uint32_t m_yellowCards = 0, m_sendingsOff = 0;
    uint8_t m_biggestWin[2] = {};
    uint8_t m_worstDefeat[2] = {};
    uint16_t m_trophies = 0;
    uint32_t m_goalsFor = 0, m_goalsAgainst = 0;
    int64_t m_feesPaid = 0, m_feesReceived = 0;
    uint8_t m_stamp[8] = {};
};
