#pragma once
// The one store of what is counted over a season: a compact entry for every
// player of the database, the detailed records of the tracked players (one
// per team they played for), each team's latest match, the management
// records of the teams humans manage, the money totals, the injury,
// suspension and card lists with the player notices, the award histories and
// the honours list. All storage is fixed inside the one object,
// gSeasonStatistics; nothing is allocated but the answers of queries.
//
// The availability operations live in PlayerAvailability.cpp; the award
// histories and the honours list are filled by the end of the season.
#include <cstdint>
#include <set>
#include <vector>

#include "manage/match/PlayerMatchStats.h"
#include "manage/season/Injuries.h"
#include "manage/season/ManagementStat.h"

class UserProfile;

// One winner in an award's history.
struct EndOfSeasonAward {
    int16_t first = 0;
    int16_t surname = 0;      // the winner's surname index
    uint16_t team = 0xFFFF;   // 0xFFFF in a slot never filled
    uint16_t value = 0;       // the award's statistic
    uint8_t flag = 0;
};

enum EndOfSeasonAwardType : int32_t {
    MostGoals = 0,
    MostAssists = 1,
    BestGoalkeeper = 2,
    MostTacklesWon = 3,
    BestRating = 4,
    MostCardPoints = 5,
};

// The outcomes of teams in competitions over a season, from which the
// end-of-season report is built.
class SeasonHonours {
public:
    static constexpr int kCapacity = 150;
    struct Entry {
        int32_t kind = 0;  // 1-7
        uint16_t competition = 0;
        int16_t team = -1;
        int16_t priority = -1;  // cached on first use
    };

    // Appends; a full list overwrites its last entry.
    void Add(int32_t kind, uint16_t competition, int16_t team) {
        if (m_count >= kCapacity) m_count = kCapacity - 1;
        m_entries[m_count++] = Entry{kind, competition, team, -1};
    }
    void Clear() { m_count = 0; }
    int GetCount() const { return m_count; }
    Entry& GetEntry(int i) { return m_entries[i]; }
    const Entry& GetEntry(int i) const { return m_entries[i]; }

    // The report's order and lines (built with the end of the season).
    void Sort();
    void BuildEndOfSeasonReport();

private:
    Entry m_entries[kCapacity];
    uint8_t m_count = 0;
};

class SeasonStatistics {
public:
    static constexpr int kNumCompactEntries = 22930;
    static constexpr int kMaxPlayerRecords = 3302;
    static constexpr int kLastMatchTeams = 64;
    static constexpr int kLastMatchSlots = 14;
    static constexpr int kRecordsPerSide = 26;
    static constexpr int kNewTeamRecords = 16;
    static constexpr int kMaxNotices = 64;
    static constexpr int kUsableNotices = 63;
    static constexpr int kMaxSeasonSuspensions = 3000;
    static constexpr int kMaxCupSuspensions = 300;
    static constexpr int kMaxInjuries = 1000;
    static constexpr int kMaxCupCardCounts = 2000;
    static constexpr int kMaxManagementStats = 64;
    static constexpr int kNumAwardTypes = 6;
    static constexpr int kAwardHistoryLength = 50;
    static constexpr int kSquadSlots = 26;

    // The sets of teams rankings and awards look at.
    enum TeamSet : int32_t {
        kHumanTeams = 1,
        kHumansMainCompetition = 2,
        kType2Competitions = 3,
        kType2And8Competitions = 4,
        kType8Competitions = 6,
        kAllCompetitions = 8,
    };
    // The statistics players are ranked by (1-18).
    enum RankedStat : int32_t {
        kRankGoals = 1, kRankAssists, kRankShotsOnTarget, kRankPassCompletion, kRankDribbleSuccess,
        kRankTacklesMade, kRankTacklesWon, kRankFouls, kRankYellowCards, kRankRedCards, kRankCardPoints,
        kRankOffsides, kRankGoalsConceded, kRankShotsSaved, kRankCrossesCaught, kRankKeeperPassCompletion,
        kRankPerformance, kRankKeeperActions,
    };
    struct TopPlayerEntry {
        int16_t player = -1;
        uint16_t value = 0;
        uint16_t team = 0;
    };
    struct LastMatchTeamStats {
        int16_t team = -1;
        PlayerMatchStats slots[kLastMatchSlots];
    };

    SeasonStatistics();
    SeasonStatistics(const SeasonStatistics&) = delete;
    SeasonStatistics& operator=(const SeasonStatistics&) = delete;

    // ---- Feeding ----
    // One record of a finished match into the season's counts.
    void AddMatchStats(const PlayerMatchStats& record);
    // A side's latest match: its 26 records in squad order. The first 14
    // with minutes are kept (of the first 16 for a team seen the first
    // time), sorted by player id; with all 64 records in use a new team
    // gets none.
    void StoreLastMatchStats(uint16_t team, const PlayerMatchStats* records);
    // Result 0 win, 1 defeat, 2 draw; the cards are the side's match totals.
    void RecordResult(uint16_t team, unsigned goalsFor, unsigned goalsAgainst, int result, unsigned yellowCards,
                      unsigned sendingsOff);
    // A human team won a competition.
    void RecordTrophy(uint16_t competition, uint16_t team);
    void AddTrophyCount(uint16_t team);
    void UpdateWithTransfer(int16_t player, uint16_t from, uint16_t to, int64_t fee);
    void AddPlayerStatsRecord(int16_t player, uint16_t team);
    void RemovePlayerStatsRecords(int16_t player);
    // Prize and entry money paid to a human team.
    void AddSeasonIncomings(uint64_t amount) { m_seasonIncomings += amount; }

    // ---- Set-up ----
    // Empties one season's counts; management records and award histories
    // stay.
    void Clear();
    void ClearGameManagementStats();
    // Tracks the players of the season's tracked teams.
    void InitialisePlayerMatchStats();
    void ResetIncomingsAndOutgoings();

    // ---- Queries ----
    // Team 0xFFFF: the player's first record. Null when none.
    PlayerMatchStats* GetPlayerMatchStatsPtr(int16_t player, uint16_t team);
    const PlayerMatchStats* GetPlayerMatchStatsPtr(int16_t player, uint16_t team) const;
    // The record, or one estimated from the compact entry.
    PlayerMatchStats GetPlayerMatchStats(int16_t player, uint16_t team) const;
    // Null for an id outside the table.
    BasicPlayerMatchStats* GetBasicPlayerMatchStats(int16_t player);
    const BasicPlayerMatchStats* GetBasicPlayerMatchStats(int16_t player) const;
    // The player's record of the team's latest match (team 0xFFFF: any
    // team); an empty record carrying his id when there is none.
    PlayerMatchStats GetPlayerLastMatchStats(int16_t player, uint16_t team) const;
    // The same, null when there is none.
    const PlayerMatchStats* FindPlayerLastMatchStats(int16_t player, uint16_t team) const;
    std::set<uint16_t> GetTeamSet(int32_t set) const;
    // Descending by value; an equal value goes after those present.
    std::vector<TopPlayerEntry> GetTopPlayers(int maxCount, int32_t stat, int32_t set, uint16_t team) const;
    // The value of a ranked statistic for a player of a team.
    uint32_t GetRankedValue(int32_t stat, int16_t player, uint16_t team) const;

    ManagementStat* GetGameManagementStatsBegin() { return m_managementStats; }
    ManagementStat* GetGameManagementStatsEnd() { return m_managementStats + m_numManagementStats; }
    int GetNumGameManagementStats() const { return m_numManagementStats; }
    // The season's record of a team; null when none.
    const ManagementStat* GetGameManagementStat(uint16_t team) const;

    // -1 for a computer team.
    int GetNumControllingUsers(uint16_t team) const;
    int GetControllingUser(uint16_t team, int n) const;

    uint64_t GetSeasonIncomings() const { return m_seasonIncomings; }
    uint64_t GetSeasonTransferOutgoings() const { return m_seasonOutgoings; }
    uint64_t GetOpeningBalance() const { return m_openingBalance; }

    // ---- Injuries, suspensions and availability ----
    void ProcessRecoveries(uint16_t team);
    void ServeSuspensions(uint16_t team, uint16_t competition);
    void ExpirePlayerNotices(int side, uint16_t competition);
    // A side's 26 match records: each injury is given its kind and counted
    // once (the record's injury statistic becomes 1).
    void ProcessInjuries(PlayerMatchStats* records, int side);
    void ProcessBookings(const PlayerMatchStats* records, uint16_t competition, int side);
    void AddSuspension(int16_t player, int points, int scope, bool notify);
    void AddInjury(int16_t player, int32_t kind);
    void RemoveInjury(int16_t player);
    void RemoveSuspension(int16_t player, SuspensionList list);
    void AddPlayerNotice(int kind, int16_t player, int value);
    // Heals and lifts bans until the team can name a squad; true while it
    // is still short.
    bool MakePlayersAvailable(uint16_t team, uint16_t competition, int available);

    bool IsPlayerInjured(int16_t player) const;
    bool IsPlayerSuspended(int16_t player, uint16_t competition) const;
    const Injury* GetPlayerInjury(int16_t player) const;
    int GetNumInjuredPlayers(uint16_t team) const;
    int GetNumSuspendedPlayers(uint16_t team, uint16_t competition) const;
    // 0 when none.
    int16_t GetPlayerWithEarliestReturn(uint16_t team) const;
    int16_t GetPlayerWithShortestSuspension(uint16_t team, uint16_t competition) const;
    void GetCupCardCounts(int16_t player, uint32_t& yellowCards, uint32_t& sendingsOff) const;
    int GetPlayerCardPoints(int16_t player) const;
    int GetTeamCardPoints(uint16_t team) const;
    SuspensionList GetSuspensionList(uint16_t competition) const;
    // A competition's booking scope (1 when it is not in the season).
    static int GetBookingScope(uint16_t competition);
    // The first ban of a player in a list; null when none.
    const SuspensionEntry* GetSuspension(int16_t player, SuspensionList list) const;

    int GetNumInjuries() const { return m_numInjuries; }
    const Injury& GetInjury(int i) const { return m_injuries[i]; }
    int GetNumSuspensions(SuspensionList list) const { return m_numSuspensions[list]; }
    const SuspensionEntry& GetSuspensionEntry(SuspensionList list, int i) const { return Suspensions(list)[i]; }
    int GetNumPlayerNotices() const { return m_numNotices; }
    const PlayerNotice& GetPlayerNotice(int i) const { return m_notices[i]; }
    int GetNumPlayerRecords() const { return m_numPlayerRecords; }
    const PlayerMatchStats& GetPlayerRecord(int i) const { return m_playerRecords[i]; }

    // ---- Awards and honours ----
    // The award's 50 winners, newest first; a type outside 0-5 gives 0's.
    EndOfSeasonAward* GetEndOfSeasonAwards(int32_t type) {
        return m_awards[type >= 0 && type < kNumAwardTypes ? type : 0];
    }
    // This season's six winners onto the histories, then a career season's
    // report (with the end of the season).
    void ProcessEndOfSeasonAwards();
    SeasonHonours& GetSeasonHonours() { return m_honours; }
    const SeasonHonours& GetSeasonHonours() const { return m_honours; }

    // ---- Injury rules ----
    static int GetInjuryLimit(int resistance, bool human);
    static int32_t ChooseInjuryType(uint32_t raw, int16_t player);

private:
    ManagementStat* FindOrAddSeasonManagementStat(uint16_t team);
    // The team's entry in the user's profile record, added when absent.
    ManagementStat* ApplyToUserRecord(int user, uint16_t team, void (*apply)(ManagementStat&, const void*),
                                      const void* context);
    bool IsTracked(int16_t player) const;
    void SetTracked(int16_t player, bool tracked);
    SuspensionEntry* Suspensions(SuspensionList list) { return list == kCupSuspensionList ? m_cupSuspensions : m_seasonSuspensions; }
    const SuspensionEntry* Suspensions(SuspensionList list) const {
        return list == kCupSuspensionList ? m_cupSuspensions : m_seasonSuspensions;
    }
    int SuspensionCapacity(SuspensionList list) const {
        return list == kCupSuspensionList ? kMaxCupSuspensions : kMaxSeasonSuspensions;
    }
    int FindInjury(int16_t player) const;
    int FindSuspension(int16_t player, SuspensionList list) const;
    int FindCupCardCount(int16_t player) const;
    CupCardCount& AddCupCardCount(int16_t player);
    void HealPlayer(int16_t player, bool human, bool clearSuspension, uint16_t competition);
    void PostRecovery(int16_t player, int32_t kind);

    BasicPlayerMatchStats m_compact[kNumCompactEntries];
    PlayerMatchStats m_playerRecords[kMaxPlayerRecords];
    int m_numPlayerRecords = 0;
    LastMatchTeamStats m_lastMatches[kLastMatchTeams];
    int m_numLastMatches = 0;
    PlayerNotice m_notices[kMaxNotices];
    int m_numNotices = 0;
    SuspensionEntry m_seasonSuspensions[kMaxSeasonSuspensions];
    SuspensionEntry m_cupSuspensions[kMaxCupSuspensions];
    int m_numSuspensions[2] = {};
    Injury m_injuries[kMaxInjuries];
    int m_numInjuries = 0;
    CupCardCount m_cupCards[kMaxCupCardCounts];
    int m_numCupCards = 0;
    ManagementStat m_managementStats[kMaxManagementStats];
    int m_numManagementStats = 0;
    EndOfSeasonAward m_awards[kNumAwardTypes][kAwardHistoryLength];
    SeasonHonours m_honours;
    uint64_t m_seasonIncomings = 0;
    uint64_t m_seasonOutgoings = 0;
    uint64_t m_openingBalance = 0;
};

extern SeasonStatistics gSeasonStatistics;
