// What the rest of the management game and the front end ask the season:
// human teams and their leagues, teams by competition and country, the
// human teams' fixtures and form, and the forced results.
#include <algorithm>
#include <cstring>

#include "data/StatsDatabase.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"
#include "manage/season/SeasonAdmin.h"
#include "menu/text/CompTexts.h"
#include "menu/text/TextTable.h"
#include "menu/text/UnicodeString.h"
#include "core/MemPool.h"

namespace {

// A competition without a description counts as no league, which keeps callers from reading
// through a null pointer.
bool IsLeagueKind(const Competition* c) { return c->GetDescription() != nullptr && c->GetDescription()->IsLeagueKind(); }

// This one team stands for its whole league when the country queries below decide where the league
// belongs.
uint16_t FirstTeam(Competition* c) {
    TeamIdSet teams;
    c->GetAllTeams(teams);
    return teams.empty() ? kNoTeam : *teams.begin();
}

// Ids outside the database give -1, which no unsigned country number can equal.
int CountryOf(uint16_t team) {
    if (team == kNoTeam || static_cast<int>(team) >= gStatsDatabase.NumTeams()) return -1;
    return gStatsDatabase.GetTeamStats(static_cast<int16_t>(team)).countryId;
}

// 0 a win, 1 a defeat, 2 a draw for the team.
int ResultFor(const Match& match, uint16_t team) {
    if (match.IsDrawn()) return 2;
    return match.GetIndividualLegWinner() == team ? 0 : 1;
}

}  // namespace

// The first league with fixtures is the answer until its last round is over; only then can a later
// league holding the first human team replace it. The order of m_competitions therefore matters.
// Null means that no league has fixtures.
Competition* SeasonAdmin::GetHumansLeagueDivision() const {
    Competition* answer = nullptr;
    const int today = GetCurrentDayIndex();
    for (Competition* c : m_competitions) {
        if (!c->HasFixtures() || !IsLeagueKind(c)) continue;
        if (answer == nullptr) {
            answer = c;
            continue;
        }
        const CompDesc* desc = answer->GetDescription();
        // This looks at the league chosen so far, not at the candidate. If its last round ends on
        // day 300, day 299 keeps it and day 300 lets it be replaced. A league without rounds never
        // counts as over.
        const bool over = desc->GetNumRounds() != 0 && today >= desc->GetRound(desc->GetNumRounds() - 1)->endDay;
        TeamIdSet teams;
        c->GetAllTeams(teams);
        if (over && !m_humanTeams.empty() && teams.count(m_humanTeams.front()) != 0) answer = c;
    }
    return answer;
}

// Modes 2, 5, 6 and 7 take the first competition in the list, while 1, 3 and 4, with the career's
// mode 1 among them, follow the human team's league. Other modes have no main competition.
Competition* SeasonAdmin::GetHumansMainCompetition() const {
    switch (m_mode) {
        case 2:
        case 5:
        case 6:
        case 7: return m_competitions.empty() ? nullptr : m_competitions.front();
        case 1:
        case 3:
        case 4: return GetHumansLeagueDivision();
        default: return nullptr;
    }
}

void SeasonAdmin::GetHumansLeagueDivisionTeamIds(TeamIdSet& teams) const {
    if (Competition* league = GetHumansLeagueDivision()) league->GetAllTeams(teams);
}

std::vector<Competition*> SeasonAdmin::GetCompHumans() const {
    std::vector<Competition*> out;
    for (Competition* c : m_competitions)
        if (c->HasFixtures()) out.push_back(c);
    return out;
}

std::vector<Competition*> SeasonAdmin::GetDisplayableCompetitions() const {
    std::vector<Competition*> out;
    for (Competition* c : m_competitions)
        if (c->HasHumanMatchesShown()) out.push_back(c);
    return out;
}

// Both the competitions and the human team list must change together, or the human would be left
// controlling an id that now sits in another place.
void SeasonAdmin::SwapTeams(uint16_t a, uint16_t b, bool keepFixtures) {
    for (Competition* c : m_competitions) c->SwapTeams(a, b, keepFixtures);
    for (uint16_t& team : m_humanTeams) {
        // The else matters: without it an id just changed from a to b would be changed straight
        // back.
        if (team == a) team = b;
        else if (team == b) team = a;
    }
    // The list is kept in ascending order because its front is used as the first human team.
    // Swapping 5 with 20 in {5, 9} gives {20, 9}, and sorting makes it {9, 20}.
    std::sort(m_humanTeams.begin(), m_humanTeams.end());
}

void SeasonAdmin::GetAllTeamIds(TeamIdSet& teams) const {
    for (Competition* c : m_competitions) c->GetAllTeams(teams);
    // Empty places in competitions can put kNoTeam in the set, and callers want real teams only.
    teams.erase(kNoTeam);
}

void SeasonAdmin::GetCompetitionTypeTeamIds(std::initializer_list<int32_t> types, TeamIdSet& teams) const {
    for (Competition* c : m_competitions)
        if (std::find(types.begin(), types.end(), c->GetDescription()->competitionType) != types.end()) c->GetAllTeams(teams);
}

// A team in several leagues gets the one that comes first in m_competitions.
Competition* SeasonAdmin::GetTeamsLeague(uint16_t team) const {
    const std::vector<Competition*> leagues = GetTeamsLeagues(team);
    return leagues.empty() ? nullptr : leagues.front();
}

std::vector<Competition*> SeasonAdmin::GetTeamsLeagues(uint16_t team) const {
    std::vector<Competition*> out;
    for (Competition* c : m_competitions) {
        if (!IsLeagueKind(c)) continue;
        TeamIdSet teams;
        c->GetAllTeams(teams);
        if (teams.count(team) != 0) out.push_back(c);
    }
    return out;
}

// A league belongs to the country of its first team, and then all its teams are taken without
// checking each one. A team that plays in two such leagues appears twice in the list.
TeamIdList SeasonAdmin::GetAllTeamsInCountry(uint16_t country) const {
    TeamIdList out;
    for (Competition* c : m_competitions) {
        if (!IsLeagueKind(c)) continue;
        const uint16_t first = FirstTeam(c);
        if (first == kNoTeam || CountryOf(first) != country) continue;
        TeamIdSet teams;
        c->GetAllTeams(teams);
        for (uint16_t t : teams)
            if (t != kNoTeam) out.push_back(t);
    }
    return out;
}

TeamIdList SeasonAdmin::GetAllTeamsInTeamsCountry(int16_t team) const {
    const int country = CountryOf(static_cast<uint16_t>(team));
    // Competitions 143 and 144 share one transfer market.
    TeamIdSet shared;
    for (unsigned id : {143u, 144u})
        if (Competition* c = GetCompetition(id)) c->GetAllTeams(shared);
    TeamIdList out;
    for (Competition* c : m_competitions) {
        if (!IsLeagueKind(c)) continue;
        const uint16_t first = FirstTeam(c);
        if (first == kNoTeam) continue;
        // Both the asking team and the league's first team must be in the shared set. A team of
        // 143 thus also gets the teams of 144 when that is a league, even if the two countries
        // differ.
        const bool sameMarket = shared.count(static_cast<uint16_t>(team)) != 0 && shared.count(first) != 0;
        if (CountryOf(first) != country && !sameMarket) continue;
        TeamIdSet teams;
        c->GetAllTeams(teams);
        for (uint16_t t : teams)
            if (t != kNoTeam) out.push_back(t);
    }
    return out;
}

// Compares countries, not ids, so the team itself need not take part in the competition.
bool SeasonAdmin::IsCountryInCompetition(uint16_t team, Competition& competition) const {
    TeamIdSet teams;
    competition.GetAllTeams(teams);
    const int country = CountryOf(team);
    return std::any_of(teams.begin(), teams.end(), [&](uint16_t t) { return t != kNoTeam && CountryOf(t) == country; });
}

// Compares names without their leading club initials, so "FC Aldor" sorts under A. The answer is a
// strict "comes before", as std::sort needs, and equal names give false both ways.
bool SeasonAdmin::AlphabeticalTeamSort(uint16_t a, uint16_t b) {
    static const char* const kPrefixes[] = {"BSV ", "CA ", "CD ", "DSV ", "FC ", "FK ", "RCD ", "SC ", "SK ", "SV ", "UD "};
    const NameText nameA = gStatsDatabase.GetTeamTeamName(static_cast<int16_t>(a));
    const NameText nameB = gStatsDatabase.GetTeamTeamName(static_cast<int16_t>(b));
    auto start = [](const NameText& name) {
        for (const char* prefix : kPrefixes) {
            const size_t n = std::strlen(prefix);
            bool match = true;
            // The match is exact and includes the trailing space, so a name that merely starts
            // with the letters "FC" keeps them.
            for (size_t i = 0; i < n && match; ++i) match = name.chars[i] == static_cast<uint16_t>(prefix[i]);
            if (match) return n;
        }
        return size_t{0};
    };
    const size_t fromA = start(nameA), fromB = start(nameB);
    // The larger offset is taken off, so neither name is read past its array: with offsets 3 and 0
    // both are compared over kMaxChars - 3 characters.
    const size_t count = static_cast<size_t>(NameText::kMaxChars) - std::max(fromA, fromB);
    return UniCompareAlphabetical(nameA.chars + fromA, nameB.chars + fromB, count, true) < 0;
}

Date SeasonAdmin::GetDateOfMatch(uint16_t fixture) const {
    const Match& match = gAllMatches[fixture];
    const int day = match.GetDay();
    const unsigned ago = match.GetSeasonsAgo();
    if (ago == 0) return GetDateOfDay(day);
    // A fixture from an earlier season keeps its day index, which is counted from that season's
    // own start. With a current start year of 2006 and a match two seasons ago, the day is added
    // to the start date for 2004.
    return Date(static_cast<uint16_t>(GetSeasonStartDate(GetSeasonStartYear() - ago) + day));
}

// Days count from 0, so a season of 366 days ends on index 365.
int SeasonAdmin::GetLastDayIndex() const { return m_startDate.HasLeapDayInYearAfter() ? 365 : 364; }

// The extra human fixtures come first, whatever their day, followed by the day lists in order. The
// result as a whole is therefore not sorted by date.
std::vector<uint16_t> SeasonAdmin::GetAllHumanMatches() const {
    std::vector<uint16_t> out = FilterHumanFixtures(m_extraHumanFixtures);
    for (int day = 0; day <= GetLastDayIndex(); ++day) {
        const std::vector<uint16_t> human = FilterHumanFixtures(m_dayLists[static_cast<size_t>(day)]);
        out.insert(out.end(), human.begin(), human.end());
    }
    return out;
}

namespace {

// Today back to day 0, each day's list from its end; stops when the visitor
// answers false.
template <typename Visit>
void BackFromToday(const std::vector<std::vector<uint16_t>>& days, int today, Visit visit) {
    // A day past the last list starts at the last list, and a negative day visits nothing.
    for (int day = std::min(today, static_cast<int>(days.size()) - 1); day >= 0; --day) {
        const std::vector<uint16_t>& list = days[static_cast<size_t>(day)];
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (!visit(gAllMatches[*it], *it)) return;
    }
}

// Only played matches count, so today's fixtures still to come are passed over by the form
// queries. kNoCompetition accepts a match of any competition.
bool Involves(const Match& match, uint16_t team, unsigned compId) {
    return match.IsPlayed() && (match.GetHomeTeam() == team || match.GetAwayTeam() == team) &&
           (compId == kNoCompetition || match.GetCompId() == compId);
}

}  // namespace

// The walk goes backwards, so the first match that fits is the latest one. The result is an index
// into gAllMatches, or -1 when no human team has played yet.
int SeasonAdmin::GetPreviousHumanMatchId() const {
    int found = -1;
    BackFromToday(m_dayLists, GetCurrentDayIndex(), [&](const Match& match, uint16_t index) {
        if (match.IsPlayed() && match.HasHumanTeam()) {
            found = index;
            return false;
        }
        return true;
    });
    return found;
}

// Looks at today's list only: -1 means nothing left to play today, not that the season has no
// further human match. The range test protects the list access.
int SeasonAdmin::GetNextHumanMatchId() const {
    const int today = GetCurrentDayIndex();
    if (today < 0 || today >= kDays) return -1;
    for (uint16_t index : m_dayLists[static_cast<size_t>(today)])
        if (!gAllMatches[index].IsPlayed() && gAllMatches[index].HasHumanTeam()) return index;
    return -1;
}

std::vector<uint16_t> SeasonAdmin::GetRecentlyPlayedMatches(unsigned count, uint16_t team, unsigned compId) const {
    std::vector<uint16_t> out;
    BackFromToday(m_dayLists, GetCurrentDayIndex(), [&](const Match& match, uint16_t index) {
        // Tested before adding so that a count of 0 gives an empty list; the second test below
        // ends the walk as soon as the list is full. Results run from the newest match to the
        // oldest.
        if (out.size() >= count) return false;
        if (Involves(match, team, compId)) out.push_back(index);
        return out.size() < count;
    });
    return out;
}

unsigned SeasonAdmin::GetNumGoalsInSeasonForTeam(uint16_t team) const {
    unsigned goals = 0;
    BackFromToday(m_dayLists, GetCurrentDayIndex(), [&](const Match& match, uint16_t) {
        if (Involves(match, team, kNoCompetition))
            goals += match.GetHomeTeam() == team ? match.GetHomeGoals() : match.GetAwayGoals();
        return true;
    });
    return goals;
}

// The answer comes back in best, and the return value is true in every case. Walking backwards
// does not change the length of a run.
bool SeasonAdmin::GetHighestConsecutiveMatchesWon(unsigned& best, uint16_t team, unsigned compId) const {
    unsigned run = 0;
    best = 0;
    BackFromToday(m_dayLists, GetCurrentDayIndex(), [&](const Match& match, uint16_t) {
        if (!Involves(match, team, compId)) return true;
        // A draw breaks the run as a defeat does. Win, win, draw, win, win, win gives runs of 2
        // and 3, so best ends at 3.
        run = ResultFor(match, team) == 0 ? run + 1 : 0;
        best = std::max(best, run);
        return true;
    });
    return true;
}

// Counts wins back from the latest match until one was not won. Newest first, win, win, draw gives
// a count of 2 and false. True means the walk reached day 0 without a break, which includes a team
// that has not played, with a count of 0.
bool SeasonAdmin::CountRecentWins(uint16_t team, unsigned& count) const {
    count = 0;
    bool unbroken = true;
    BackFromToday(m_dayLists, GetCurrentDayIndex(), [&](const Match& match, uint16_t) {
        if (!Involves(match, team, kNoCompetition)) return true;
        if (ResultFor(match, team) != 0) {
            unbroken = false;
            return false;
        }
        ++count;
        return true;
    });
    return unbroken;
}

// The mirror of CountRecentWins for defeats, but it can be limited to one competition; matches of
// other competitions neither count nor break the run. A draw ends it.
bool SeasonAdmin::CountRecentDefeats(uint16_t team, unsigned& count, unsigned compId) const {
    count = 0;
    bool unbroken = true;
    BackFromToday(m_dayLists, GetCurrentDayIndex(), [&](const Match& match, uint16_t) {
        if (!Involves(match, team, compId)) return true;
        if (ResultFor(match, team) != 1) {
            unbroken = false;
            return false;
        }
        ++count;
        return true;
    });
    return unbroken;
}

bool SeasonAdmin::IsOnlyRemainingMatchFinal(uint16_t team, const CompDesc& description) const {
    const int today = GetCurrentDayIndex();
    // Before day 200 the answer is false without any search.
    if (today <= 199) return false;
    int remaining = 0;
    const Match* last = nullptr;
    for (int day = today; day < kDays; ++day)
        for (uint16_t index : m_dayLists[static_cast<size_t>(day)]) {
            const Match& match = gAllMatches[index];
            // Today's matches are included as long as they have not been played.
            if (match.IsPlayed() || (match.GetHomeTeam() != team && match.GetAwayTeam() != team)) continue;
            ++remaining;
            last = &match;
        }
    // The count is tested first, since last is null when nothing remains. Rounds count from 0, so
    // in a description of five rounds only round 4 passes.
    if (remaining != 1 || last->GetRound() + 1u != description.GetNumRounds()) return false;
    if (last->GetLeg() != 0) return true;
    const RoundDesc* round = description.GetRound(last->GetRound());
    if (round->roundType != RoundDesc::kKnockout) return true;
    const int rule = round->gameEndRule;
    // Reached only for leg 0 of a knockout round: there the five odd rules from 1 to 9 give false
    // and other rules give true.
    return !(rule == 1 || rule == 3 || rule == 5 || rule == 7 || rule == 9);
}

unsigned SeasonAdmin::GetNextHumanMatchImportance() const {
    const int next = GetNextHumanMatchId();
    if (next < 0) return 0;
    const Match& match = gAllMatches[static_cast<unsigned>(next)];
    const Competition* c = GetCompetition(match.GetCompId());
    // The round is checked against the description before it is used to fetch one. A missing
    // competition or round gives importance 0, the same as having no match today.
    if (c == nullptr || match.GetRound() >= c->GetDescription()->GetNumRounds()) return 0;
    return c->GetDescription()->GetRound(match.GetRound())->importance;
}

namespace {

// A full list refuses the id even if it is already there. Duplicates are not looked for, so adding
// the same id twice takes two places.
bool AddSorted(std::vector<uint16_t>& list, uint16_t id, size_t capacity) {
    if (list.size() >= capacity) return false;
    list.push_back(id);
    std::sort(list.begin(), list.end());
    return true;
}

// Going through a set removes every copy of the id and also merges repeats of the others: taking 7
// from {3, 3, 7, 9} leaves {3, 9}. The list stays sorted.
void RemoveMerged(std::vector<uint16_t>& list, uint16_t id) {
    std::set<uint16_t> distinct(list.begin(), list.end());
    distinct.erase(id);
    list.assign(distinct.begin(), distinct.end());
}

}  // namespace

bool SeasonAdmin::AddCompToWinEachMatchOf(uint16_t compId) { return AddSorted(m_competitionsToWin, compId, kForcedCompetitions); }
void SeasonAdmin::RemoveCompToWinEachMatchOf(uint16_t compId) { RemoveMerged(m_competitionsToWin, compId); }
bool SeasonAdmin::AddCompToLoseEachMatchOf(uint16_t compId) { return AddSorted(m_competitionsToLose, compId, kForcedCompetitions); }
void SeasonAdmin::RemoveCompToLoseEachMatchOf(uint16_t compId) { RemoveMerged(m_competitionsToLose, compId); }

// An existing team is looked for before the limit is tested, so its score can be changed even when
// the list is full. This also keeps each team to one pair, and changing a score cannot upset the
// order by team.
bool SeasonAdmin::AddTeamScore(uint16_t team, uint16_t score) {
    for (auto& pair : m_teamScores)
        if (pair.first == team) {
            pair.second = score;
            return true;
        }
    if (m_teamScores.size() >= kForcedScores) return false;
    m_teamScores.emplace_back(team, score);
    std::sort(m_teamScores.begin(), m_teamScores.end());
    return true;
}

void SeasonAdmin::RemoveTeamScore(uint16_t team) {
    m_teamScores.erase(std::remove_if(m_teamScores.begin(), m_teamScores.end(),
                                      [team](const auto& pair) { return pair.first == team; }),
                       m_teamScores.end());
}

// The buffer must come from the pool that Free serves, because UnloadCompTextSystem releases it,
// and it has to live until then since the text store points into it. With a null buffer only the
// mode and pointer are set; the store and the loaded flag stay as they were.
void SeasonAdmin::InitialiseCompTextSystem(int mode, uint16_t* buffer) {
    m_compTextMode = mode;
    m_compTextBuffer = buffer;
    if (buffer == nullptr) return;
    SplitCompTexts(buffer);
    // Runs after the split because it works on the buffer the split has already changed; modes
    // other than 0 go without the table.
    if (mode == 0) BuildCompTextTable(buffer);
    // The split texts end with their marker, which bounds every walk.
    SetCompTextStore(buffer, SIZE_MAX);
    m_compTextsLoaded = true;
}

// Clearing the pointer lets a second call pass without freeing twice, and resetting the store
// keeps text lookups from reading the released buffer.
void SeasonAdmin::UnloadCompTextSystem() {
    if (m_compTextBuffer != nullptr) Free(m_compTextBuffer);
    m_compTextBuffer = nullptr;
    SetCompTextStore(nullptr, 0);
    m_compTextsLoaded = false;
}
