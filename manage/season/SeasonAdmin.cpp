#include "manage/season/SeasonAdmin.h"

#include <algorithm>
#include <cstdio>

#include "core/CrashScreen.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"
#include "manage/season/TeamMover.h"

SeasonAdmin gSeason;
SeasonAdmin* gpSeason = &gSeason;

namespace {
uint32_t gNextSeasonRand = 1;
}

void SeedSeasonRand(int seed) { gNextSeasonRand = static_cast<uint32_t>(seed); }

uint32_t SeasonRandState() { return gNextSeasonRand; }

void SetSeasonRandState(uint32_t state) { gNextSeasonRand = state; }

int SeasonRand() {
    gNextSeasonRand = gNextSeasonRand * 1103515245u + 12345u;
    return static_cast<int>((gNextSeasonRand >> 16) & 0x7FFF);
}

int SeasonRand(int n) {
    const int64_t magnitude = n < 0 ? -static_cast<int64_t>(n) : n;
    return static_cast<int>(magnitude * SeasonRand() / 32768);
}

SeasonAdmin::SeasonAdmin(unsigned year) : m_teamMover(std::make_unique<TeamMover>()), m_dayLists(kDays) {
    std::fill(std::begin(m_carriedTeams), std::end(m_carriedTeams), int16_t{-1});
    std::fill(std::begin(m_teamIdPool), std::end(m_teamIdPool), kNoTeam);
    std::fill(std::begin(teamsThatPlayedList), std::end(teamsThatPlayedList), int16_t{-1});
    SetYear(year);
}

SeasonAdmin::~SeasonAdmin() {
    delete[] m_roundPool;
    delete[] m_aiPool;
    delete[] m_humanPool;
}

void SeasonAdmin::EnsurePools() {
    if (m_humanPool == nullptr) m_humanPool = new CompHuman[kHumanPoolSize];
    if (m_aiPool == nullptr) m_aiPool = new CompAi[kAiPoolSize];
    if (m_roundPool == nullptr) m_roundPool = new CompRoundBase[kRoundPoolSize];
}

void SeasonAdmin::ResetPools() {
    for (unsigned i = 0; i < m_humansUsed; ++i) m_humanPool[i].Reset();
    for (unsigned i = 0; i < m_aisUsed; ++i) m_aiPool[i].Reset();
    for (unsigned i = 0; i < m_roundsUsed; ++i) m_roundPool[i].Reset();
    m_humansUsed = m_aisUsed = m_roundsUsed = 0;
    std::fill(m_teamIdPool, m_teamIdPool + m_teamIdsUsed, kNoTeam);
    m_teamIdsUsed = 0;
}

void SeasonAdmin::Clear() {
    m_spans.clear();
    m_teamMover->ResetDeferredRules();
    m_teamsThatPlayed.reset();
    m_roundStarts.reset();
    m_roundEnds.reset();
    m_extraHumanFixtures.clear();
    m_humanTeams.clear();
    gAllMatches.Clear();
    for (auto& day : m_dayLists) day.clear();
    for (Competition* competition : m_competitions) competition->DeleteDescription();
    m_competitions.clear();
    ResetPools();
    customLegs = customMeetings = 0;
    customSingleLegGameEndRule = customGroupStages = 0;
    customTeamCount = 0;
    m_mode = 0;
    flags[0] = 0;
    customDrawResolution = 1;
    SetYear(2004);
    nextSeasonState = 0;
    frontEndSettingS16 = -1;
    frontEndFlag = false;
    std::fill(std::begin(m_carriedTeams), std::end(m_carriedTeams), int16_t{-1});
    std::fill(std::begin(m_carriedPoints), std::end(m_carriedPoints), uint8_t{0});
    spareWords[0] = spareWords[1] = 0;
    m_competitionsToWin.clear();
    m_competitionsToLose.clear();
    m_teamScores.clear();
    // A new career's humans are not yet due the forced results of the last.
    simulatedCount = 0;
    // Nor are the last career's players still to retire.
    announcedRetirements[0] = announcedRetirements[1] = -1;
    retirementDays[0] = retirementDays[1] = -1;
}

void SeasonAdmin::SetSettings(const SeasonAdmin& other) {
    m_mode = other.m_mode;
    frontEndSetting16 = other.frontEndSetting16;
    singleCompId = other.singleCompId;
    customLegs = other.customLegs;
    customMeetings = other.customMeetings;
    customSingleLegGameEndRule = other.customSingleLegGameEndRule;
    customDrawResolution = other.customDrawResolution;
    customGroupStages = other.customGroupStages;
    customTeamCount = other.customTeamCount;
    customQualifiers = other.customQualifiers;
    customGroups = other.customGroups;
    frontEndSetting8 = other.frontEndSetting8;
    statisticsScale = other.statisticsScale;
    frontEndFlag = other.frontEndFlag;
    difficulty = other.difficulty;
    frontEndSettingS16 = other.frontEndSettingS16;
    placementLeague = other.placementLeague;
    m_calendarKind = other.m_calendarKind;
    m_startDate = m_currentDate = GetSeasonStartDate(static_cast<unsigned>(m_yearOffset + 2004));
    SetSeasonName(other.m_seasonName);
}

void SeasonAdmin::SetSeasonName(const char* name) {
    std::snprintf(m_seasonName, sizeof m_seasonName, "%s", name != nullptr ? name : "");
}

SeasonAdmin& SeasonAdmin::operator=(const SeasonAdmin& other) {
    if (this == &other) return *this;
    for (Competition* competition : m_competitions) competition->DeleteDescription();
    m_competitions.clear();
    m_teamsThatPlayed.reset();
    m_roundStarts = other.m_roundStarts ? std::make_unique<RoundMap>(*other.m_roundStarts) : nullptr;
    m_roundEnds = other.m_roundEnds ? std::make_unique<RoundMap>(*other.m_roundEnds) : nullptr;
    m_dayLists = other.m_dayLists;
    m_extraHumanFixtures = other.m_extraHumanFixtures;
    m_spans = other.m_spans;
    m_humanTeams = other.m_humanTeams;
    *m_teamMover = *other.m_teamMover;

    // The copies take their storage from this season's pools, in the
    // source's order, so that every pool ends where the source's does.
    ResetPools();
    EnsurePools();
    SeasonAdmin* reading = gpSeason;
    gpSeason = this;
    for (unsigned i = 0; i < other.m_humansUsed; ++i) AllocCompHuman()->CopyFrom(other.m_humanPool[i]);
    for (unsigned i = 0; i < other.m_aisUsed; ++i) AllocCompAi()->CopyFrom(other.m_aiPool[i]);
    gpSeason = reading;
    m_roundsUsed = std::max(m_roundsUsed, other.m_roundsUsed);
    m_teamIdsUsed = std::max(m_teamIdsUsed, other.m_teamIdsUsed);
    RebuildCompetitionList();

    SetSeasonName(other.m_seasonName);
    std::copy(std::begin(other.m_carriedTeams), std::end(other.m_carriedTeams), m_carriedTeams);
    std::copy(std::begin(other.m_carriedPoints), std::end(other.m_carriedPoints), m_carriedPoints);
    m_competitionsToWin = other.m_competitionsToWin;
    m_competitionsToLose = other.m_competitionsToLose;
    m_teamScores = other.m_teamScores;
    m_yearOffset = other.m_yearOffset;
    m_calendarKind = other.m_calendarKind;
    m_mode = other.m_mode;
    m_startDate = other.m_startDate;
    m_currentDate = other.m_currentDate;
    m_lastAutoQualifier = other.m_lastAutoQualifier;
    customSingleLegGameEndRule = other.customSingleLegGameEndRule;
    customDrawResolution = other.customDrawResolution;
    customGroupStages = other.customGroupStages;
    customTeamCount = other.customTeamCount;
    customGroups = other.customGroups;
    customQualifiers = other.customQualifiers;
    customLegs = other.customLegs;
    customMeetings = other.customMeetings;
    singleCompId = other.singleCompId;
    difficulty = other.difficulty;
    nextSeasonState = other.nextSeasonState;
    placementLeague = other.placementLeague;
    statisticsScale = other.statisticsScale;
    simulatedCount = other.simulatedCount;
    frontEndSetting8 = other.frontEndSetting8;
    frontEndFlag = other.frontEndFlag;
    frontEndSetting16 = other.frontEndSetting16;
    frontEndSettingS16 = other.frontEndSettingS16;
    std::copy(std::begin(other.flags), std::end(other.flags), flags);
    std::copy(std::begin(other.spareWords), std::end(other.spareWords), spareWords);
    std::copy(std::begin(other.announcedRetirements), std::end(other.announcedRetirements), announcedRetirements);
    std::copy(std::begin(other.retirementDays), std::end(other.retirementDays), retirementDays);
    std::copy(std::begin(other.teamsThatPlayedList), std::end(other.teamsThatPlayedList), teamsThatPlayedList);
    return *this;
}

Date SeasonAdmin::GetDateOfDay(int day) const {
    int shift = day;
    if (m_mode == 7 && singleCompId == 149) shift += 730;
    return Date(static_cast<uint16_t>(m_startDate + shift));
}

void SeasonAdmin::RegisterRoundStart(uint16_t day, RoundRef round) {
    if (!m_roundStarts) m_roundStarts = std::make_unique<RoundMap>();
    m_roundStarts->emplace(day, round);
}

void SeasonAdmin::RegisterRoundEnd(uint16_t day, RoundRef round) {
    if (!m_roundEnds) m_roundEnds = std::make_unique<RoundMap>();
    m_roundEnds->emplace(day, round);
}

const SeasonAdmin::RoundMap& SeasonAdmin::GetRoundStarts() const {
    static const RoundMap empty;
    return m_roundStarts ? *m_roundStarts : empty;
}

const SeasonAdmin::RoundMap& SeasonAdmin::GetRoundEnds() const {
    static const RoundMap empty;
    return m_roundEnds ? *m_roundEnds : empty;
}

std::vector<uint16_t>& SeasonAdmin::DayFixtures(int day) {
    if (day < 0 || day >= kDays) FatalErrorf("Day %d is outside the season", day);
    return m_dayLists[static_cast<size_t>(day)];
}

const std::vector<uint16_t>& SeasonAdmin::DayFixtures(int day) const {
    if (day < 0 || day >= kDays) FatalErrorf("Day %d is outside the season", day);
    return m_dayLists[static_cast<size_t>(day)];
}

CompHuman* SeasonAdmin::AllocCompHuman() {
    EnsurePools();
    if (m_humansUsed >= kHumanPoolSize) FatalErrorf("The season's pool of %d played-out competitions is full", kHumanPoolSize);
    return &m_humanPool[m_humansUsed++];
}

CompAi* SeasonAdmin::AllocCompAi() {
    EnsurePools();
    if (m_aisUsed >= kAiPoolSize) FatalErrorf("The season's pool of %d ranked competitions is full", kAiPoolSize);
    return &m_aiPool[m_aisUsed++];
}

void SeasonAdmin::RebuildCompetitionList() {
    m_competitions.clear();
    for (unsigned i = 0; i < m_humansUsed; ++i) m_competitions.push_back(&m_humanPool[i]);
    for (unsigned i = 0; i < m_aisUsed; ++i) m_competitions.push_back(&m_aiPool[i]);
    std::stable_sort(m_competitions.begin(), m_competitions.end(),
                     [](const Competition* a, const Competition* b) { return a->GetCompId() < b->GetCompId(); });
}

void SeasonAdmin::PrepareForInGame() {
    for (unsigned i = 0; i < m_roundsUsed; ++i) m_roundPool[i].Fixtures() = std::vector<uint16_t>();
    m_extraHumanFixtures = std::vector<uint16_t>();
    for (auto& day : m_dayLists) day = std::vector<uint16_t>();
    m_spans = std::vector<ExclusiveSpan>();
    m_roundStarts.reset();
    m_roundEnds.reset();
    for (Competition* competition : m_competitions) competition->DeleteDescription();
    m_competitions = std::vector<Competition*>();
}

void SeasonAdmin::ClearNonStaticSeason() {
    for (Competition* competition : m_competitions) {
        competition->ReleaseStorage();
        competition->DeleteDescription();
        delete competition;
    }
    // The array would hold freed pointers: it is emptied here.
    m_competitions.clear();
    m_roundStarts.reset();
    m_roundEnds.reset();
}

void SeasonAdmin::CompactMatchPool(const std::set<uint8_t>& kept, bool resetRest) {
    std::vector<int> newIndex(AllMatches::kCapacity, -1);
    int next = 0;
    for (int i = 0; i < gAllMatches.used; ++i) {
        if (kept.count(gAllMatches.records[i].GetCompId()) == 0) continue;
        newIndex[static_cast<size_t>(i)] = next;
        if (next != i) gAllMatches.records[next] = gAllMatches.records[i];
        ++next;
    }
    for (int i = 0; i < next; ++i) {
        Match& match = gAllMatches.records[i];
        const uint16_t link = match.GetLink();
        const int moved = link != kNoFixture ? newIndex[link] : -1;
        if (link != kNoFixture) match.SetLegLink(moved >= 0 ? static_cast<uint16_t>(moved) : kNoFixture, match.GetLeg());
        match.SetSeasonsAgo(static_cast<uint8_t>((match.GetSeasonsAgo() + 1) % 4));
    }
    if (resetRest)
        for (int i = next; i < gAllMatches.used; ++i) gAllMatches.records[i].Reset();
    gAllMatches.used = next;
}

void SeasonAdmin::PromoteToNextSeason(SeasonAdmin& next) {
    const int used = gAllMatches.used;
    CompactMatchPool({}, false);
    m_teamMover->PromoteToNextSeason(next);
    // Nothing of this season is read any more.
    for (int i = gAllMatches.used; i < used; ++i) gAllMatches.records[i].Reset();
}

void SeasonAdmin::PromoteToNextSeasonDummy(SeasonAdmin& next) { m_teamMover->PromoteToNextSeasonDummy(next); }

std::map<int16_t, uint8_t>& SeasonAdmin::CreateTeamsThatPlayed() {
    if (!m_teamsThatPlayed) m_teamsThatPlayed = std::make_unique<std::map<int16_t, uint8_t>>();
    return *m_teamsThatPlayed;
}

Date SeasonAdmin::GetSeasonStartDate(unsigned year) const {
    return Date(year, m_calendarKind == 2 ? 1 : 7, 4, 6);
}

void SeasonAdmin::SetYear(unsigned year) {
    m_yearOffset = static_cast<int>(year) - 2004;
    m_startDate = m_currentDate = GetSeasonStartDate(year);
}

void SeasonAdmin::AddCompetition(Competition* competition) {
    const auto at = std::upper_bound(m_competitions.begin(), m_competitions.end(), competition,
                                     [](const Competition* a, const Competition* b) { return a->GetCompId() < b->GetCompId(); });
    m_competitions.insert(at, competition);
}

Competition* SeasonAdmin::GetCompetition(unsigned id) const {
    if (m_competitions.empty()) return nullptr;
    if (id == kNoCompetition) return m_competitions.front();
    const auto at = std::lower_bound(m_competitions.begin(), m_competitions.end(), id,
                                     [](const Competition* c, unsigned value) { return c->GetCompId() < value; });
    return at != m_competitions.end() && (*at)->GetCompId() == id ? *at : nullptr;
}

void SeasonAdmin::GetTeamIdsInExclusiveSet(int8_t set, TeamIdSet& teams) const {
    if (set == -1) return;
    for (Competition* competition : m_competitions)
        if (competition->GetDescription() != nullptr && competition->GetDescription()->exclusiveSet == set)
            competition->GetAllTeams(teams);
}

void SeasonAdmin::SetHumanTeams(const TeamIdSet& teams) {
    if (!m_roundStarts) m_roundStarts = std::make_unique<RoundMap>();
    if (!m_roundEnds) m_roundEnds = std::make_unique<RoundMap>();
    m_humanTeams.assign(teams.begin(), teams.end());
    if (m_humanTeams.size() > kMaxHumanTeams) FatalErrorf("More than %d human teams", kMaxHumanTeams);
}

bool SeasonAdmin::IsHumanTeam(int team) const {
    return team >= 0 && std::binary_search(m_humanTeams.begin(), m_humanTeams.end(), static_cast<uint16_t>(team));
}

void SeasonAdmin::SetCarriedPoints(int16_t team, uint8_t points) {
    for (int i = 0; i < kCarriedPointSlots; ++i)
        if (m_carriedTeams[i] == -1) {
            m_carriedTeams[i] = team;
            m_carriedPoints[i] = points;
            return;
        }
}

int SeasonAdmin::GetCarriedPoints(int16_t team) const {
    for (int i = 0; i < kCarriedPointSlots; ++i)
        if (m_carriedTeams[i] == team) return m_carriedPoints[i];
    return 0;
}

CompRoundBase* SeasonAdmin::AllocRounds(unsigned count) {
    EnsurePools();
    if (m_roundsUsed + count > kRoundPoolSize) FatalErrorf("The season's round pool of %d is full", kRoundPoolSize);
    CompRoundBase* rounds = m_roundPool + m_roundsUsed;
    m_roundsUsed += count;
    return rounds;
}

uint16_t* SeasonAdmin::AllocTeamIds(unsigned count) {
    if (m_teamIdsUsed + count > kTeamIdPoolSize)
        FatalErrorf("The season's team id pool of %d is full", kTeamIdPoolSize);
    uint16_t* ids = m_teamIdPool + m_teamIdsUsed;
    m_teamIdsUsed += count;
    return ids;
}

bool SeasonAdmin::OwnsTeamIds(const uint16_t* ids) const {
    return ids >= m_teamIdPool && ids < m_teamIdPool + kTeamIdPoolSize;
}
