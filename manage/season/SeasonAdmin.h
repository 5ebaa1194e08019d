#pragma once
// One season of the management game: its calendar, its competitions, the
// human teams, the player's settings, small per-season tables and the pools
// the competitions take their storage from. gSeason is the one object;
// gpSeason points to the season the rest of the program reads.
//
// The season's set-up from its documents, its day processing and its end
// come later in place.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "manage/season/Date.h"

class Competition;
class CompHuman;
class CompAi;
class CompRoundBase;
class CompDesc;
class TeamMover;
struct PlayerToRetire;
class Match;

using TeamIdList = std::vector<uint16_t>;
// Competition id to fixture-file stem.
using CompIdFileNameMap = std::map<int, std::string>;
using TeamIdSet = std::set<uint16_t>;
inline constexpr uint16_t kNoTeam = 0xFFFF;

// A round registered under a day: {competition id, round index}.
struct RoundRef {
    uint8_t compId = 0;
    uint8_t roundIndex = 0;
};

// A period reserved for one competition's fixtures.
struct ExclusiveSpan {
    uint16_t compId;
    uint16_t firstDay;
    uint16_t lastDay;
};

class SeasonAdmin {
public:
    static constexpr int kMaxHumanTeams = 64;
    static constexpr int kHumanPoolSize = 15;
    static constexpr int kAiPoolSize = 100;
    static constexpr int kRoundPoolSize = 200;
    static constexpr int kTeamIdPoolSize = 4000;
    static constexpr int kCarriedPointSlots = 17;
    static constexpr int kDays = 366;
    static constexpr int kSeasonNameSize = 64;
    static constexpr int kForcedCompetitions = 50;
    static constexpr int kForcedScores = 100;
    static constexpr int kTeamsPlayedListSize = 40;

    explicit SeasonAdmin(unsigned year = 2004);
    ~SeasonAdmin();
    SeasonAdmin(const SeasonAdmin&) = delete;
    // A full copy: the target's competitions live in its own pools, pointing
    // to the source's descriptions; the transfer search settings stay.
    SeasonAdmin& operator=(const SeasonAdmin& other);

    // Empties the season for reuse, keeping the settings the front end made.
    void Clear();
    // The front end's choices from another season object.
    void SetSettings(const SeasonAdmin& other);
    // At most 63 characters are kept.
    void SetSeasonName(const char* name);
    const char* GetSeasonName() const { return m_seasonName; }
    Date GetDateOfDay(int day) const;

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

    // Equal days keep their order of registration.
    void RegisterRoundStart(uint16_t day, RoundRef round);
    void RegisterRoundEnd(uint16_t day, RoundRef round);
    using RoundMap = std::multimap<uint16_t, RoundRef>;
    const RoundMap& GetRoundStarts() const;
    const RoundMap& GetRoundEnds() const;

    // The fixtures of a day of the season (0 to 365), in the order added.
    std::vector<uint16_t>& DayFixtures(int day);
    const std::vector<uint16_t>& DayFixtures(int day) const;
    std::vector<uint16_t>& ExtraHumanFixtures() { return m_extraHumanFixtures; }
    std::vector<ExclusiveSpan>& ExclusiveSpans() { return m_spans; }

    void SetCarriedPoints(int16_t team, uint8_t points);
    int GetCarriedPoints(int16_t team) const;

    int16_t GetLastAutoQualifier() const { return m_lastAutoQualifier; }
    void SetLastAutoQualifier(int16_t team) { m_lastAutoQualifier = team; }

    // The pools; overflow stops the program naming the pool.
    CompHuman* AllocCompHuman();
    CompAi* AllocCompAi();
    CompRoundBase* AllocRounds(unsigned count);
    uint16_t* AllocTeamIds(unsigned count);
    bool OwnsTeamIds(const uint16_t* ids) const;
    unsigned NumUsedCompHumans() const { return m_humansUsed; }
    unsigned NumUsedCompAis() const { return m_aisUsed; }
    unsigned NumUsedRounds() const { return m_roundsUsed; }
    unsigned NumUsedTeamIds() const { return m_teamIdsUsed; }
    // The competition array from the pools: every used CompHuman, every used
    // CompAi, sorted by id.
    void RebuildCompetitionList();

    // Releases what the season keeps on the heap before the match phase
    // resets the heaps; pools, fixtures and settings stay.
    void PrepareForInGame();
    // Frees the heap competitions of an initialisation and the round maps;
    // the competition array is emptied (it would hold freed pointers).
    void ClearNonStaticSeason();
    // Moves the fixtures of the kept competitions to the front of the pool,
    // rewriting their links and ageing them by a season; the rest is freed
    // (with resetRest false only the fill pointer moves: the records stay
    // readable until fixtures are made again).
    void CompactMatchPool(const std::set<uint8_t>& kept, bool resetRest = true);
    // The season change: the fixture pool is emptied, then the deferred
    // rules move the teams into the next season (they still read this
    // season's fixtures, which are reset afterwards).
    void PromoteToNextSeason(SeasonAdmin& next);
    // The deferred rules applied to a throwaway next season so that the
    // moves post their news, money and honours; the pool stays.
    void PromoteToNextSeasonDummy(SeasonAdmin& next);
    // The season's promotion driver and its queue of deferred rules.
    TeamMover& GetTeamMover() { return *m_teamMover; }

    // ---- The end of a season and retirements ----
    // Decided once (by the season mode and the humans' league) and kept
    // until Clear.
    bool HasNextSeason();
    // Prize money for every league's final positions (career, market
    // inactive, a next season only).
    void AwardFinalLeaguePositionMoney();
    // The awards and the career report, then the teams-that-played map goes.
    void ProcessEndOfSeason();
    // Team -1: the announced players and, per team, up to two who meet the
    // retirement rule onto the list (each player once). One team: its first
    // qualifying player not yet announced is announced.
    void RetirePlayers(std::vector<PlayerToRetire>* list, int16_t team);
    void ClearPlayersToRetire();
    void ChooseRetirementDays();
    // At the start of a day while the market is inactive.
    void CheckRetirementDay(int day);
    void AddPlayerToRetire(int16_t player);
    bool IsPlayerToRetire(int16_t player) const;
    // From 30 a player retires when his STAMINA is at most 7 x (age - 29),
    // from 36 at most 2 x age - 23; from 49 always.
    static bool MeetsRetirementRule(int age, int stamina);

    // ---- Set-up from the season documents ("%s" is the season name) ----
    // Career and tournament seasons: every competition of
    // "Competitions/%sCompDescs.xml" on the heap.
    void InitialiseSeason(const TeamIdList& humans);
    // The school (mode 3) or semi-professional (mode 4) league.
    void InitialiseCareerMode(const TeamIdList& humans);
    // One competition from its own documents; returns its selected teams.
    TeamIdList PreInitialiseSingleComp(unsigned compId, const TeamIdList& humans);
    void InitialiseCustomLeague(const TeamIdList& humans, unsigned numTeams);
    void InitialiseCustomCup(const TeamIdList& humans, unsigned numTeams);
    // Entrants from "Competitions/%sTeams.xml", a human team placed, then
    // FinishInitialising.
    void FinishInitialisingFirstSeason();
    void FinishInitialisingSeasonWithTeams(const std::map<int, TeamIdList>& teams);
    void GetCompetitionTeamIds(std::map<int, TeamIdList>& teams) const;
    void FinishInitialisingSingleComp(unsigned compId, const TeamIdList& teams);
    void FinishInitialisingCustomSeason(const TeamIdList& teams);
    // The competitions into the pools, then their round dates and fixtures.
    void FinishInitialising();
    CompIdFileNameMap GetCompIdFileNameMap() const;
    // Modes 1 and 2: competitions no human team can reach become CompAi.
    void MoveCompetitionsToPools();
    // A human team of a type-6 competition takes the place of the placement
    // league's weakest team.
    void PlaceHumanTeam();
    // The documents of a single competition by id; null for other ids.
    static const char* SingleCompDescDocument(unsigned compId);
    static const char* SingleCompTeamsDocument(unsigned compId);

    // ---- Queries ----
    std::set<uint16_t> GetHumanTeamIdsSet() const { return {m_humanTeams.begin(), m_humanTeams.end()}; }
    TeamIdList GetHumanTeamIdsVector() const { return m_humanTeams; }
    // The league the first human team plays in (see the .cpp); null when none.
    Competition* GetHumansLeagueDivision() const;
    Competition* GetHumansMainCompetition() const;
    void GetHumansLeagueDivisionTeamIds(TeamIdSet& teams) const;
    std::vector<Competition*> GetCompHumans() const;
    std::vector<Competition*> GetDisplayableCompetitions() const;
    // In every competition, then among the human teams.
    void SwapTeams(uint16_t a, uint16_t b, bool keepFixtures);
    void GetAllTeamIds(TeamIdSet& teams) const;
    void GetCompetitionTypeTeamIds(std::initializer_list<int32_t> types, TeamIdSet& teams) const;
    Competition* GetTeamsLeague(uint16_t team) const;
    std::vector<Competition*> GetTeamsLeagues(uint16_t team) const;
    TeamIdList GetAllTeamsInCountry(uint16_t country) const;
    TeamIdList GetAllTeamsInTeamsCountry(int16_t team) const;
    bool IsCountryInCompetition(uint16_t team, Competition& competition) const;
    // Team a's name sorts before team b's (leading club prefixes skipped).
    static bool AlphabeticalTeamSort(uint16_t a, uint16_t b);

    Date GetDateOfMatch(uint16_t fixture) const;
    // The last day index of the season: 364, or 365 with a 29 February.
    int GetLastDayIndex() const;
    std::vector<uint16_t> GetAllHumanMatches() const;
    int GetPreviousHumanMatchId() const;
    // The first unplayed fixture of today with a human team, -1 when none.
    int GetNextHumanMatchId() const;
    std::vector<uint16_t> GetRecentlyPlayedMatches(unsigned count, uint16_t team, unsigned compId) const;
    unsigned GetNumGoalsInSeasonForTeam(uint16_t team) const;
    bool GetHighestConsecutiveMatchesWon(unsigned& best, uint16_t team, unsigned compId) const;
    bool CountRecentWins(uint16_t team, unsigned& count) const;
    bool CountRecentDefeats(uint16_t team, unsigned& count, unsigned compId) const;
    bool IsOnlyRemainingMatchFinal(uint16_t team, const CompDesc& description) const;
    unsigned GetNextHumanMatchImportance() const;

    // The competition texts the front-end module hands over: split, and in
    // mode 0 built into the 47-entry table; the season frees the buffer
    // (a main-heap block) when they are unloaded.
    void InitialiseCompTextSystem(int mode, uint16_t* buffer);
    void UnloadCompTextSystem();
    bool AreCompTextsLoaded() const { return m_compTextsLoaded; }

    // Forced results; an addition to a full list is refused (false).
    bool AddCompToWinEachMatchOf(uint16_t compId);
    void RemoveCompToWinEachMatchOf(uint16_t compId);
    std::set<uint16_t> GetCompsToWinEachMatchOf() const { return {m_competitionsToWin.begin(), m_competitionsToWin.end()}; }
    bool AddCompToLoseEachMatchOf(uint16_t compId);
    void RemoveCompToLoseEachMatchOf(uint16_t compId);
    std::set<uint16_t> GetCompsToLoseEachMatchOf() const { return {m_competitionsToLose.begin(), m_competitionsToLose.end()}; }
    bool AddTeamScore(uint16_t team, uint16_t score);
    void RemoveTeamScore(uint16_t team);
    std::map<uint16_t, uint16_t> GetTeamScores() const { return {m_teamScores.begin(), m_teamScores.end()}; }
    size_t NumCompetitionsToWin() const { return m_competitionsToWin.size(); }

    // ---- Day processing ----
    // The round ends of today, then (unless today is the season's last day)
    // the next day and its round starts; false on the last day.
    bool AdvanceOneDay();
    void CheckRoundStartDates();
    void ProcessRoundEnds();
    bool IsLastDayOfSeason() const;
    bool HasUnplayedHumanMatchToday() const;
    bool HasUnplayedHumanMatchTodayNotIn(const std::set<uint16_t>& fixtures) const;
    // The first unplayed human fixture of today (2047 when none); before
    // handing out the day's last one, the day's other fixtures are played.
    uint16_t PrepareAndGetNextHumanMatchId();
    // Simulates one unplayed fixture; its home gate adds to `income`.
    void SimulateFixture(uint16_t fixture, uint32_t& income);
    void SimulateTodaysOtherFixtures();
    void SimulateFixtureList(const std::vector<uint16_t>& fixtures);
    bool AdvanceToNextHumanMatch();
    // Plays up to the end of `day`; `toSimulate` holds the human fixtures
    // the player leaves to the computer. False when the player must play a
    // fixture first.
    bool AdvanceToEndOfDay(uint16_t day, const std::set<uint16_t>& toSimulate);
    // Every fixture up to the end of `day` simulated.
    bool AdvanceToEndOfDay(uint16_t day);
    bool AdvanceToEndOfDayAndNextHumanMatch(uint16_t day, const std::set<uint16_t>& toSimulate);
    bool AdvanceToFirstHumanMatch();
    bool AdvanceToFirstHumanMatchAfterMatch(uint16_t fixture, const std::set<uint16_t>& toSimulate);
    using MoneyByTeam = std::map<uint16_t, uint32_t>;
    void ProcessEndOfDay(const TeamIdList& humans, const MoneyByTeam& gate, const MoneyByTeam& bonus);
    void ProcessCareerDay();
    void StoreTeamsThatPlayed();
    void SetPadSideForSimulation() const;
    // The career day's rating target adjustment of a competition's average.
    static int CareerRatingAdjustment(unsigned compId, int gameVersion);

    // Matches simulated per team since the last day processing.
    std::map<int16_t, uint8_t>* TeamsThatPlayed() { return m_teamsThatPlayed.get(); }
    std::map<int16_t, uint8_t>& CreateTeamsThatPlayed();
    void DeleteTeamsThatPlayed() { m_teamsThatPlayed.reset(); }

    uint32_t singleCompId = 0;
    uint32_t difficulty = 0;
    uint32_t nextSeasonState = 0;
    uint32_t placementLeague = 255;
    uint8_t statisticsScale = 4;
    uint8_t simulatedCount = 0;
    // The career day pays every other club it processes, starting with
    // the first; the turn carries over from day to day.
    bool careerIncomeTurn = true;
    uint8_t frontEndSetting8 = 0;
    bool frontEndFlag = false;
    uint16_t frontEndSetting16 = 0;
    int16_t frontEndSettingS16 = -1;
    uint8_t flags[2] = {};
    uint32_t spareWords[2] = {};
    int16_t announcedRetirements[2] = {-1, -1};
    int32_t retirementDays[2] = {};
    int16_t teamsThatPlayedList[kTeamsPlayedListSize];
    int16_t searchSettings[7] = {5, 8, 5, 0, 0, 0, 0};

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
    void EnsurePools();
    // The retirement rule for one player on the current date.
    bool PlayerMeetsRetirementRule(int16_t player) const;
    void ResetPools();

    std::unique_ptr<TeamMover> m_teamMover;
    int m_yearOffset = 0;
    uint32_t m_calendarKind = 1;
    uint32_t m_mode = 0;
    Date m_startDate;
    Date m_currentDate;
    std::vector<Competition*> m_competitions;
    TeamIdList m_humanTeams;
    std::unique_ptr<RoundMap> m_roundStarts;
    std::unique_ptr<RoundMap> m_roundEnds;
    std::vector<std::vector<uint16_t>> m_dayLists;
    std::vector<uint16_t> m_extraHumanFixtures;
    std::vector<ExclusiveSpan> m_spans;
    std::unique_ptr<std::map<int16_t, uint8_t>> m_teamsThatPlayed;
    char m_seasonName[kSeasonNameSize] = {};
    int16_t m_carriedTeams[kCarriedPointSlots];
    uint8_t m_carriedPoints[kCarriedPointSlots] = {};
    int16_t m_lastAutoQualifier = -1;
    uint16_t* m_compTextBuffer = nullptr;
    int m_compTextMode = 0;
    bool m_compTextsLoaded = false;
    std::vector<uint16_t> m_competitionsToWin;
    std::vector<uint16_t> m_competitionsToLose;
    std::vector<std::pair<uint16_t, uint16_t>> m_teamScores;
    // The pools are made on first use (the season object exists from static
    // initialisation on).
    CompHuman* m_humanPool = nullptr;
    unsigned m_humansUsed = 0;
    CompAi* m_aiPool = nullptr;
    unsigned m_aisUsed = 0;
    CompRoundBase* m_roundPool = nullptr;
    unsigned m_roundsUsed = 0;
    uint16_t m_teamIdPool[kTeamIdPoolSize];
    unsigned m_teamIdsUsed = 0;
};

extern SeasonAdmin gSeason;
// While set, every human fixture is simulated too.
extern int32_t gSeasonStressTest;
// The gate income of a played fixture paid to its home team; adds to
// `total` (null: discarded).
void ApplyMatchIncome(const Match& fixture, uint32_t* total);
extern SeasonAdmin* gpSeason;

// The season's own random numbers: a linear congruential generator whose
// state starts at 1.
void SeedSeasonRand(int seed);
// The generator's whole state, for a career saved and replayed.
uint32_t SeasonRandState();
void SetSeasonRandState(uint32_t state);
int SeasonRand();
// 0 to |n| - 1.
int SeasonRand(int n);
