#include "manage/season/SeasonAdmin.h"

#include <algorithm>

#include "core/CrashScreen.h"
#include "manage/competitions/Competition.h"

SeasonAdmin gSeason;
SeasonAdmin* gpSeason = &gSeason;

namespace {
uint32_t gNextSeasonRand = 1;
}

void SeedSeasonRand(int seed) { gNextSeasonRand = static_cast<uint32_t>(seed); }

int SeasonRand() {
    gNextSeasonRand = gNextSeasonRand * 1103515245u + 12345u;
    return static_cast<int>((gNextSeasonRand >> 16) & 0x7FFF);
}

int SeasonRand(int n) {
    const int64_t magnitude = n < 0 ? -static_cast<int64_t>(n) : n;
    return static_cast<int>(magnitude * SeasonRand() / 32768);
}

SeasonAdmin::SeasonAdmin(unsigned year) : m_roundPool(nullptr) {
    std::fill(std::begin(m_carriedTeams), std::end(m_carriedTeams), int16_t{-1});
    std::fill(std::begin(m_teamIdPool), std::end(m_teamIdPool), kNoTeam);
    SetYear(year);
}

SeasonAdmin::~SeasonAdmin() { delete[] m_roundPool; }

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
    if (m_roundPool == nullptr) m_roundPool = new CompRoundBase[kRoundPoolSize];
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
