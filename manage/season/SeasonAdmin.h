#pragma once
// One season of the management game: its calendar, its competitions, the
// human teams, the player's custom settings, carried points and the pools the
// competitions take their storage from. gSeason is the one object; gpSeason
// points to the season the rest of the program reads.
//
// So far it holds what the competitions, fixtures and tables ask of it; the
// season's set-up, day processing and copies come later in place.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "manage/season/Date.h"

class Competition;
class CompHuman;
class CompAi;
class CompRoundBase;

using TeamIdList = std::vector<uint16_t>;
using TeamIdSet = std::set<uint16_t>;
inline constexpr uint16_t kNoTeam = 0xFFFF;

// A round registered under a day: {competition id, round index}.
struct RoundRef {
    uint8_t compId = 0;
    uint8_t roundIndex = 0;
};

class SeasonAdmin {
public:
    static constexpr int kMaxHumanTeams = 64;
    static constexpr int kRoundPoolSize = 200;
    static constexpr int kTeamIdPoolSize = 4000;
    static constexpr int kCarriedPointSlots = 17;

    explicit SeasonAdmin(unsigned year = 2004);
    ~SeasonAdmin();
    SeasonAdmin(const SeasonAdmin&) = delete;
    SeasonAdmin& operator=(const SeasonAdmin&) = delete;

    // The first Saturday on or after 4 July of the year (4 January with
    // calendar kind 2).
    Date GetSeasonStartDate(unsigned year) const;
    void SetYear(unsigned year);
    unsigned GetSeasonStartYear() const { return m_startDate.GetYear(); }
    int GetYearOffset() const { return m_yearOffset; }
    void SetCalendarKind(uint32_t kind) { m_calendarKind = kind; }
    uint32_t GetCalendarKind() const { return m_calendarKind; }
    Date GetStartDate() const { return m_startDate; }
    Date GetCurrentDate() const { return m_currentDate; }
    void SetCurrentDate(Date date) { m_currentDate = date; }
    // Current date minus start date.
    int GetCurrentDayIndex() const { return m_currentDate.DaysSince(m_startDate); }
    void SetCurrentDayIndex(int day) { m_currentDate = Date(static_cast<uint16_t>(m_startDate + day)); }

    uint32_t GetMode() const { return m_mode; }
    void SetMode(uint32_t mode) { m_mode = mode; }

    // The season's competitions, sorted by id. The season does not own them.
    void AddCompetition(Competition* competition);
    void RemoveAllCompetitions() { m_competitions.clear(); }
    const std::vector<Competition*>& GetCompetitions() const { return m_competitions; }
    // Null when the season lacks the id; 255 gives the first competition.
    Competition* GetCompetition(unsigned id) const;
    // The teams of every competition whose EXCLUSIVESET is the set; empty for -1.
    void GetTeamIdsInExclusiveSet(int8_t set, TeamIdSet& teams) const;

    void SetHumanTeams(const TeamIdSet& teams);
    bool IsHumanTeam(int team) const;
    const TeamIdList& GetHumanTeamIds() const { return m_humanTeams; }

    void RegisterRoundStart(uint16_t day, RoundRef round) { m_roundStarts.emplace(day, round); }
    void RegisterRoundEnd(uint16_t day, RoundRef round) { m_roundEnds.emplace(day, round); }
    const std::multimap<uint16_t, RoundRef>& GetRoundStarts() const { return m_roundStarts; }
    const std::multimap<uint16_t, RoundRef>& GetRoundEnds() const { return m_roundEnds; }

    void SetCarriedPoints(int16_t team, uint8_t points);
    int GetCarriedPoints(int16_t team) const;

    int16_t GetLastAutoQualifier() const { return m_lastAutoQualifier; }
    void SetLastAutoQualifier(int16_t team) { m_lastAutoQualifier = team; }

    // Storage for copies of competitions; overflow stops the program naming
    // the pool.
    CompRoundBase* AllocRounds(unsigned count);
    uint16_t* AllocTeamIds(unsigned count);
    bool OwnsTeamIds(const uint16_t* ids) const;

    // The player's settings for custom leagues and cups.
    uint32_t customSingleLegGameEndRule = 0;
    uint32_t customDrawResolution = 1;
    uint32_t customGroupStages = 0;
    uint16_t customTeamCount = 0;
    uint16_t customGroups = 0;
    uint16_t customQualifiers = 0;
    uint8_t customLegs = 0;
    uint8_t customMeetings = 0;

private:
    int m_yearOffset = 0;
    uint32_t m_calendarKind = 1;
    uint32_t m_mode = 0;
    Date m_startDate;
    Date m_currentDate;
    std::vector<Competition*> m_competitions;
    TeamIdList m_humanTeams;
    std::multimap<uint16_t, RoundRef> m_roundStarts;
    std::multimap<uint16_t, RoundRef> m_roundEnds;
    int16_t m_carriedTeams[kCarriedPointSlots];
    uint8_t m_carriedPoints[kCarriedPointSlots] = {};
    int16_t m_lastAutoQualifier = -1;
    CompRoundBase* m_roundPool;
    unsigned m_roundsUsed = 0;
    uint16_t m_teamIdPool[kTeamIdPoolSize];
    unsigned m_teamIdsUsed = 0;
};

extern SeasonAdmin gSeason;
extern SeasonAdmin* gpSeason;

// The season's own random numbers: a linear congruential generator whose
// state starts at 1.
void SeedSeasonRand(int seed);
int SeasonRand();
// 0 to |n| - 1.
int SeasonRand(int n);
