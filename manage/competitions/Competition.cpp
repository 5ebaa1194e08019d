/*
 * Builds competitions from their descriptions, fills their team slots, tells which round is
 * running, and answers who finished where. CompHuman keeps an array of rounds, each with its own
 * slots and indices into gAllMatches, while CompAi keeps one flat slot array that it sorts on
 * first demand. A description must be loaded or copied in before rounds or slots are created, as
 * their sizes come from it. Slot and round arrays live either on the heap or in the pool of
 * gpSeason, and an on-heap flag beside each pointer decides whether it is deleted. Order queries
 * append to the caller's list.
 */
#include "manage/competitions/Competition.h"

#include <algorithm>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "data/StatsDatabase.h"
#include "manage/competitions/FixtureScheduler.h"
#include "manage/competitions/Match.h"
#include "manage/season/SeasonStatistics.h"

// ---- CompRoundBase ----

void CompRoundBase::Create(RoundDesc* desc) {
    // Must come before the pointer is overwritten, or a heap array from an earlier Create would
    // leak.
    ReleaseSlots();
    m_desc = desc;
    m_numSlots = desc->GetNumTeams();
    // A round with no teams still gets one element, so the pointer is not null.
    m_slots = new uint16_t[m_numSlots == 0 ? 1 : m_numSlots];
    std::fill(m_slots, m_slots + m_numSlots, kNoTeam);
    m_slotsOnHeap = true;
    m_fixtures.clear();
}

// The description pointer is shared, not cloned, and the copied fixture indices name the same
// gAllMatches records as the source round.
void CompRoundBase::CopyFrom(const CompRoundBase& other, SeasonAdmin& season) {
    ReleaseSlots();
    m_desc = other.m_desc;
    m_numSlots = other.m_numSlots;
    m_slots = season.AllocTeamIds(m_numSlots);
    std::copy(other.m_slots, other.m_slots + m_numSlots, m_slots);
    // Pool memory is not this round's to delete; with the flag false, ReleaseSlots just forgets
    // the pointer.
    m_slotsOnHeap = false;
    m_fixtures = other.m_fixtures;
}

// Leaves null, zero and false behind, so a second call, such as the destructor's after Reset, does
// nothing.
void CompRoundBase::ReleaseSlots() {
    if (m_slotsOnHeap) delete[] m_slots;
    m_slots = nullptr;
    m_numSlots = 0;
    m_slotsOnHeap = false;
}

void CompRoundBase::Reset() {
    ReleaseSlots();
    m_desc = nullptr;
    m_fixtures.clear();
}

// A plain search without special cases: asking for kNoTeam tells whether the round has a free
// slot.
bool CompRoundBase::HasTeam(uint16_t team) const { return std::find(m_slots, m_slots + m_numSlots, team) != m_slots + m_numSlots; }

bool CompRoundBase::HasHumanTeam() const {
    for (unsigned i = 0; i < m_numSlots; ++i)
        if (m_slots[i] != kNoTeam && gpSeason->IsHumanTeam(m_slots[i])) return true;
    return false;
}

bool CompRoundBase::IsComplete() const {
    return std::all_of(m_fixtures.begin(), m_fixtures.end(), [](uint16_t f) { return gAllMatches[f].IsPlayed(); });
}

// Until this runs, the home and away fields of a fixture hold slot numbers: home 3 becomes the
// team in m_slots[3]. It must run once per round, since a second pass would read the team ids as
// slot numbers. A number past the last slot gives kNoTeam.
void CompRoundBase::AssignTeamsToFixtures(Competition& competition) {
    for (uint16_t index : m_fixtures) {
        const Match& match = gAllMatches[index];
        const unsigned homeSlot = match.GetHomeTeam();
        const unsigned awaySlot = match.GetAwayTeam();
        const uint16_t home = homeSlot < m_numSlots ? m_slots[homeSlot] : kNoTeam;
        const uint16_t away = awaySlot < m_numSlots ? m_slots[awaySlot] : kNoTeam;
        FixtureScheduler::SetMatchTeams(index, home, away, competition);
    }
}

unsigned CompRoundBase::GetNumGroups() const {
    const LeagueRoundDesc* league = League();
    return league != nullptr ? league->numGroups : 1;
}

// Groups may be one team short, and the short ones come last. With 4 groups of 5 and 18 slots, 4 +
// 18 - 20 = 2 groups are full, so groups 0 and 1 have 5 teams and groups 2 and 3 have 4.
unsigned CompRoundBase::GetNumTeamsInGroup(unsigned group) const {
    const LeagueRoundDesc* league = League();
    if (league == nullptr) return m_numSlots;
    const unsigned t = league->teamsPerGroup;
    const unsigned g = league->numGroups;
    // Signed arithmetic, because the result goes below zero when more than one team per group is
    // missing.
    const int fullGroups = static_cast<int>(g) + static_cast<int>(m_numSlots) - static_cast<int>(t * g);
    return static_cast<int>(group + 1) <= fullGroups ? t : t - 1;
}

// Groups lie one after another in the slot array and last is inclusive. In a round of 18 slots in
// 4 groups of up to 5, group 2 starts after 5 + 5 slots and covers 10 to 13.
void CompRoundBase::GetGroupSlots(unsigned group, unsigned& first, unsigned& last) const {
    first = 0;
    for (unsigned g = 0; g < group; ++g) first += GetNumTeamsInGroup(g);
    last = first + GetNumTeamsInGroup(group) - 1;
}

// Matches are found by comparing their teams with the group's slots, so the result has meaning
// only after AssignTeamsToFixtures. One side in the group is enough.
std::vector<uint16_t> CompRoundBase::GetGroupFixtures(unsigned group) const {
    const LeagueRoundDesc* league = League();
    // A tie-break round is not divided by slots here, so its whole fixture list is returned
    // whatever group is asked for.
    if (group == kNoGroup || (league != nullptr && league->isTieBreakRound)) return m_fixtures;
    unsigned first, last;
    GetGroupSlots(group, first, last);
    auto inGroup = [&](uint16_t team) {
        for (unsigned s = first; s <= last && s < m_numSlots; ++s)
            if (m_slots[s] == team && team != kNoTeam) return true;
        return false;
    };
    std::vector<uint16_t> out;
    for (uint16_t index : m_fixtures)
        if (inGroup(gAllMatches[index].GetHomeTeam()) || inGroup(gAllMatches[index].GetAwayTeam())) out.push_back(index);
    return out;
}

// Pointer subtraction, valid only for a round that is an element of this competition's own array.
unsigned CompRoundBase::Index(const CompHuman& competition) const {
    return static_cast<unsigned>(this - &competition.GetRound(0));
}

// ---- Competition ----

void Competition::CreateDescription(const XmlNode* node, const char* source) {
    m_desc = new CompDesc();
    m_desc->ReadXml(node, source);
}

// The id is taken from the description, not from the other competition's m_compId; without a
// description it becomes kNoCompetition.
void Competition::ShareDescription(const Competition& other) {
    m_desc = other.m_desc;
    m_compId = m_desc != nullptr ? m_desc->compId : kNoCompetition;
}

void Competition::Load(const XmlNode* node, const char* source) {
    CreateDescription(node, source);
    m_compId = m_desc->compId;
    m_source = source != nullptr ? source : "";
}

// CopyFrom and ShareDescription hand the same pointer to other competitions, so call this through
// one holder only, once no other still uses the description. Neither Reset nor the destructors
// free it.
void Competition::DeleteDescription() {
    delete m_desc;
    m_desc = nullptr;
}

unsigned Competition::GetCycleSeason() const { return m_desc->GetCycleSeason(gpSeason->GetSeasonStartYear()); }

// Dates are pairs of cycle season and day, compared season first. The start day itself counts as
// started.
bool Competition::HasRoundStarted(unsigned round) const {
    const RoundDesc* r = m_desc->GetRound(round);
    const unsigned k = GetCycleSeason();
    return r->startSeason < k || (r->startSeason == k && gpSeason->GetCurrentDayIndex() >= r->startDay);
}

// The end day still belongs to the round: one that ends on day 20 of this cycle season is finished
// from day 21.
bool Competition::HasRoundFinished(unsigned round) const {
    const RoundDesc* r = m_desc->GetRound(round);
    const unsigned k = GetCycleSeason();
    return r->endSeason < k || (r->endSeason == k && r->endDay < gpSeason->GetCurrentDayIndex());
}

// In a gap between two rounds no round qualifies and the last is unfinished, so the result is
// kNoRound rather than the round just played. Callers must test for it before indexing.
unsigned Competition::GetCurrentRound() const {
    const unsigned count = m_desc->GetNumRounds();
    for (unsigned r = 0; r < count; ++r)
        if (HasRoundStarted(r) && !HasRoundFinished(r)) return r;
    // The zero test has to come first, because count - 1 would wrap around.
    if (count == 0 || !HasRoundFinished(count - 1)) return kNoRound;
    return count - 1;
}

// Start and end are tested separately, since a round can begin in one season of the cycle and end
// in another; each season registers only the dates that fall in it.
void Competition::RegisterRoundDates() {
    const unsigned k = GetCycleSeason();
    for (unsigned r = 0; r < m_desc->GetNumRounds(); ++r) {
        const RoundDesc* round = m_desc->GetRound(r);
        const RoundRef ref{static_cast<uint8_t>(m_compId), static_cast<uint8_t>(r)};
        if (round->startSeason == k) gpSeason->RegisterRoundStart(round->startDay, ref);
        if (round->endSeason == k) gpSeason->RegisterRoundEnd(round->endDay, ref);
    }
    if (m_desc->isExclusiveDateComp) FixtureScheduler::RegisterExclusiveSpan(*this);
}

TeamIdList Competition::ChooseEntrants(const XmlNode* node) const {
    return ChooseEntrants(node, m_desc->GetNumRounds() != 0 ? m_desc->GetRound(0)->GetNumTeams() : 0);
}

// Takes the first count teams of the list and treats the rest as reserves, then adjusts the choice
// by method: 1 brings human teams in, 2 takes them out, 3 selects nobody, 4 picks a single team
// and 5 drops the team last picked by 4. Other values leave the choice as it is. A null node
// yields an empty list.
TeamIdList Competition::ChooseEntrants(const XmlNode* node, unsigned defaultCount) const {
    auto childInt = [node](const char* name, int fallback) {
        const XmlNode* child = node != nullptr ? node->SelectSingleNode(name) : nullptr;
        return child != nullptr ? child->NodeIntValue() : fallback;
    };
    const int method = childInt("teamselectionmethod", 0);
    // A negative number wraps to a huge count, which the later minimum cuts down to the whole
    // list.
    const unsigned count = static_cast<unsigned>(childInt("numteamstoget", static_cast<int>(defaultCount)));
    TeamIdList listed;
    if (const XmlNode* teams = node != nullptr ? node->SelectSingleNode("teams") : nullptr) {
        XmlNodeList children;
        teams->ChildNodes(children);
        while (XmlNode* team = children.NextNode()) listed.push_back(static_cast<uint16_t>(team->NodeIntValue()));
    }
    TeamIdList selected;
    if (method == 3) return selected;
    // From here on next is the index of the first unused reserve; it only moves forward, so no
    // list entry is handed out twice.
    size_t next = std::min<size_t>(count, listed.size());
    selected.assign(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(next));
    const SeasonAdmin& season = *gpSeason;
    auto isHuman = [&season](uint16_t team) { return season.IsHumanTeam(team); };

    if (method == 1) {
        for (; next < listed.size(); ++next) {
            if (!isHuman(listed[next])) continue;
            // Sorting by id makes the replaced team the computer team with the lowest id. With 40,
            // 12 and 25 selected and human team 70 in reserve, the result is 70, 25, 40. If all
            // selected teams are human, the reserve is left out.
            std::sort(selected.begin(), selected.end());
            const auto computer = std::find_if_not(selected.begin(), selected.end(), isHuman);
            if (computer != selected.end()) *computer = listed[next];
        }
    } else if (method == 2) {
        // Each human team gives its place to the next computer reserve. From 5, 8, 11, 14 with a
        // count of 2 and 8 and 11 human, 11 is passed over and the result is 5, 14.
        for (uint16_t& team : selected) {
            if (!isHuman(team)) continue;
            while (next < listed.size() && isHuman(listed[next])) ++next;
            // With no computer team left the human team keeps its place.
            if (next < listed.size()) team = listed[next++];
        }
    } else if (method == 4) {
        // A named qualifier wins outright unless it is a human team. Otherwise the best rated
        // computer team among those selected is taken, and on equal ratings the earlier one stays.
        const int autoQualifier = childInt("autoqualifier", -1);
        int chosen = -1;
        if (autoQualifier >= 0 && !isHuman(static_cast<uint16_t>(autoQualifier))) {
            chosen = autoQualifier;
        } else {
            int best = -1;
            for (uint16_t team : selected) {
                if (isHuman(team)) continue;
                const int rating = gStatsDatabase.GetTeamRating(static_cast<int16_t>(team));
                if (rating > best) {
                    best = rating;
                    chosen = team;
                }
            }
        }
        selected.assign(1, static_cast<uint16_t>(chosen));
        // Method 5 reads this value back, so a list using method 4 has to be evaluated before the
        // method 5 list that depends on it.
        gSeason.SetLastAutoQualifier(static_cast<int16_t>(chosen));
    } else if (method == 5) {
        const auto last = static_cast<uint16_t>(gSeason.GetLastAutoQualifier());
        // The gap is not refilled, so the result can be one team shorter than the count.
        selected.erase(std::remove(selected.begin(), selected.end(), last), selected.end());
    }

    // Teams already taken in the same exclusive set are exchanged for the next reserve that is
    // not. When the reserves run out, a taken team keeps its place.
    if (m_desc->competitionType == 6) {
        TeamIdSet taken;
        season.GetTeamIdsInExclusiveSet(m_desc->exclusiveSet, taken);
        for (uint16_t& team : selected) {
            if (taken.count(team) == 0) continue;
            while (next < listed.size() && taken.count(listed[next]) != 0) ++next;
            if (next < listed.size()) team = listed[next++];
        }
    }
    return selected;
}

// ---- CompHuman ----

CompHuman::~CompHuman() { FreeRounds(); }

// Deleting a heap array also runs the round destructors, which release the slots. A pool array is
// merely forgotten.
void CompHuman::FreeRounds() {
    if (m_roundsOnHeap) delete[] m_rounds;
    m_rounds = nullptr;
    m_numRounds = 0;
    m_roundsOnHeap = false;
}

void CompHuman::Reset() {
    Competition::Reset();
    // Rounds in the pool get no destructor call from FreeRounds, so their slots and fixture lists
    // are cleared by hand first.
    if (m_rounds != nullptr && !m_roundsOnHeap)
        for (unsigned r = 0; r < m_numRounds; ++r) m_rounds[r].Reset();
    FreeRounds();
    m_winHandled = 0;
}

// Unlike Reset, this keeps the id, the description and the win flag.
void CompHuman::ReleaseStorage() {
    if (m_roundsOnHeap)
        for (unsigned r = 0; r < m_numRounds; ++r) m_rounds[r].ReleaseSlots();
    FreeRounds();
}

void CompHuman::CreateDescription(const XmlNode* node, const char* source) {
    Competition::CreateDescription(node, source);
    // Existing rounds keep their slots and fixtures and are only pointed at the new description.
    // During a first Load there are no rounds yet, and CreateRounds sets them up afterwards.
    for (unsigned r = 0; r < m_numRounds && r < m_desc->GetNumRounds(); ++r) m_rounds[r].SetDesc(m_desc->GetRound(r));
}

// The other competition must be a CompHuman, as the cast is unchecked. The rounds come from the
// pool of gpSeason, so that pointer must already name the season that is to hold the copy. The win
// flag starts afresh and m_source is not copied.
void CompHuman::CopyFrom(const Competition& other) {
    const auto& source = static_cast<const CompHuman&>(other);
    FreeRounds();
    m_compId = source.m_compId;
    m_desc = source.m_desc;
    m_numRounds = source.m_numRounds;
    m_rounds = m_numRounds != 0 ? gpSeason->AllocRounds(m_numRounds) : nullptr;
    m_roundsOnHeap = false;
    m_winHandled = 0;
    for (unsigned r = 0; r < m_numRounds; ++r) m_rounds[r].CopyFrom(source.m_rounds[r], *gpSeason);
}

void CompHuman::CreateRounds() {
    FreeRounds();
    m_numRounds = m_desc->GetNumRounds();
    m_rounds = new CompRoundBase[m_numRounds == 0 ? 1 : m_numRounds];
    m_roundsOnHeap = true;
    for (unsigned r = 0; r < m_numRounds; ++r) m_rounds[r].Create(m_desc->GetRound(r));
    m_winHandled = 0;
}

void CompHuman::Load(const XmlNode* node, const char* source) {
    Competition::Load(node, source);
    CreateRounds();
}

void CompHuman::LoadCustomLeague(unsigned numTeams) {
    m_desc = LoadCustomLeagueDesc(numTeams);
    m_compId = m_desc->compId;
    CreateRounds();
}

void CompHuman::LoadCustomCup(unsigned numTeams) {
    m_desc = LoadCustomCupDesc(numTeams);
    m_compId = m_desc->compId;
    CreateRounds();
}

void CompHuman::SetUpSeason(const CompIdFileNameMap& names) {
    RegisterRoundDates();
    LoadFixtures(names);
}

// Needs the rounds made by LoadCustomLeague or LoadCustomCup. Fixtures are generated here instead
// of read from a file, per group for a league round and for the whole round otherwise.
void CompHuman::SetUpCustomSeason() {
    RegisterRoundDates();
    for (unsigned r = 0; r < m_numRounds; ++r) {
        CompRoundBase& round = m_rounds[r];
        if (const LeagueRoundDesc* league = round.League()) {
            for (unsigned g = 0; g < league->numGroups; ++g)
                FixtureScheduler::GenerateLeagueGroup(*this, r, g, league->teamsPerGroup);
        } else {
            FixtureScheduler::GenerateKnockoutRound(*this, r);
        }
    }
}

// Fills round 0 from slot 0 upwards. Surplus teams are ignored, and slots beyond a short list keep
// what they held.
void CompHuman::SelectEntrants(const XmlNode* node) {
    if (m_numRounds == 0) return;
    const TeamIdList teams = ChooseEntrants(node, m_rounds[0].NumSlots());
    CompRoundBase& round = m_rounds[0];
    for (unsigned i = 0; i < teams.size() && i < round.NumSlots(); ++i) round.SetSlot(i, teams[i]);
}

// Writes consecutive slots from firstSlot and overwrites what is there. A skipped team uses up no
// slot: with firstSlot 4 and teams 10, 11, 12, where 11 is already in the round, 10 goes to slot
// 4, 12 to slot 5, and 1 is returned.
int CompHuman::PlaceTeams(const TeamIdList& teams, unsigned roundIndex, unsigned firstSlot) {
    CompRoundBase& round = m_rounds[roundIndex];
    int skipped = 0;
    unsigned slot = firstSlot;
    for (uint16_t team : teams) {
        if (round.HasTeam(team) || slot >= round.NumSlots()) {
            ++skipped;
            continue;
        }
        round.SetSlot(slot++, team);
    }
    return skipped;
}

// In contrast to PlaceTeams, only free slots are filled. The search resumes at the last position,
// since the slots before it are known to be occupied.
int CompHuman::AddTeams(const TeamIdList& teams, unsigned roundIndex) {
    CompRoundBase& round = m_rounds[roundIndex];
    int skipped = 0;
    unsigned slot = 0;
    for (uint16_t team : teams) {
        if (round.HasTeam(team)) {
            ++skipped;
            continue;
        }
        while (slot < round.NumSlots() && round.Slot(slot) != kNoTeam) ++slot;
        if (slot >= round.NumSlots()) {
            ++skipped;
            continue;
        }
        round.SetSlot(slot, team);
    }
    return skipped;
}

void CompHuman::SwapTeams(uint16_t a, uint16_t b, bool keepFixtures) {
    const int today = gpSeason->GetCurrentDayIndex();
    for (unsigned r = 0; r < m_numRounds; ++r) {
        CompRoundBase& round = m_rounds[r];
        // Before the start day the fixtures are taken to hold slot numbers, which could equal a
        // team id by chance. Only the slots are swapped then, and AssignTeamsToFixtures later
        // carries the swap into the matches.
        if (!keepFixtures && today >= round.GetDesc()->startDay) {
            for (uint16_t index : round.Fixtures()) {
                Match& match = gAllMatches[index];
                const uint16_t home = match.GetHomeTeam();
                const uint16_t away = match.GetAwayTeam();
                // The else matters: a second independent test on the updated value would swap the
                // team straight back.
                if (home == a) match.SetHomeTeam(b);
                else if (home == b) match.SetHomeTeam(a);
                if (away == a) match.SetAwayTeam(b);
                else if (away == b) match.SetAwayTeam(a);
            }
        }
        for (unsigned s = 0; s < round.NumSlots(); ++s) {
            if (round.Slot(s) == a) round.SetSlot(s, b);
            else if (round.Slot(s) == b) round.SetSlot(s, a);
        }
    }
}

namespace {
void RowIds(const std::vector<TableTeam>& rows, TeamIdList& teams) {
    for (const TableTeam& row : rows) teams.push_back(row.teamId);
}
}  // namespace

void CompHuman::GetLeagueOrder(TeamIdList& teams) {
    std::vector<TableTeam> rows;
    GetLeagueTable(rows, 0);
    RowIds(rows, teams);
}

bool CompHuman::GetGroupOrders(std::vector<TeamIdList>& lists, unsigned round) {
    return m_rounds[round].GetGroupOrders(lists, *this);
}

void CompHuman::GetRoundOrder(TeamIdList& teams, unsigned round) {
    std::vector<TableTeam> rows;
    m_rounds[round].GetRoundTable(rows, *this);
    RowIds(rows, teams);
}

// The order is appended even when the result is false, so callers must check the result before
// relying on it.
bool CompHuman::GetSplitLeagueOrder(TeamIdList& teams) {
    std::vector<TableTeam> rows;
    const bool ready = m_rounds[0].GetSplitLeagueTable(rows, *this);
    RowIds(rows, teams);
    return ready;
}

// Fewest card points first; teams level on points stay in the iteration order of the set.
void CompHuman::GetDisciplineOrder(TeamIdList& teams) {
    TeamIdSet all;
    GetAllTeams(all);
    TeamIdList order(all.begin(), all.end());
    std::stable_sort(order.begin(), order.end(), [](uint16_t a, uint16_t b) {
        return gSeasonStatistics.GetTeamCardPoints(a) < gSeasonStatistics.GetTeamCardPoints(b);
    });
    teams.insert(teams.end(), order.begin(), order.end());
}

void CompHuman::GetRoundWinners(TeamIdList& teams, unsigned round) { m_rounds[round].GetRoundWinners(teams); }

void CompHuman::GetRoundLosers(TeamIdList& teams, unsigned round) { m_rounds[round].GetRoundLosers(teams); }

void CompHuman::GetAllTeams(TeamIdSet& teams) {
    for (unsigned r = 0; r < m_numRounds; ++r)
        for (unsigned s = 0; s < m_rounds[r].NumSlots(); ++s)
            if (m_rounds[r].Slot(s) != kNoTeam) teams.insert(m_rounds[r].Slot(s));
}

bool CompHuman::HoldsTeam(uint16_t team) {
    // Free slots hold kNoTeam, which GetAllTeams leaves out, so the answer must be false here too.
    if (team == kNoTeam) return false;
    for (unsigned r = 0; r < m_numRounds; ++r)
        for (unsigned s = 0; s < m_rounds[r].NumSlots(); ++s)
            if (m_rounds[r].Slot(s) == team) return true;
    return false;
}

// Free slots are not filtered, so the set can contain kNoTeam, unlike the one from GetAllTeams.
void CompHuman::GetRoundTeams(TeamIdSet& teams, unsigned round) {
    for (unsigned s = 0; s < m_rounds[round].NumSlots(); ++s) teams.insert(m_rounds[round].Slot(s));
}

bool CompHuman::HasHumanTeam() {
    for (unsigned r = 0; r < m_numRounds; ++r)
        if (m_rounds[r].HasHumanTeam()) return true;
    return false;
}

bool CompHuman::HasHumanMatchesShown() {
    if (!HasHumanTeam()) return false;
    const unsigned current = GetCurrentRound();
    if (current == kNoRound) return false;
    for (int r = static_cast<int>(current); r >= 0; --r)
        if (!m_rounds[r].GetDesc()->isHidden && !m_rounds[r].Fixtures().empty()) return true;
    return false;
}

// Walks back from the current round to the latest one that is not hidden and has fixtures. If
// round 2 is current but hidden and round 1 has no fixtures, round 0 is shown.
unsigned CompHuman::GetCurrentRoundIdToDisplay() const {
    const unsigned current = GetCurrentRound();
    if (current == kNoRound) return kNoRound;
    // The index is signed so that the loop can end by going below zero.
    for (int r = static_cast<int>(current); r >= 0; --r)
        if (!m_rounds[r].GetDesc()->isHidden && !m_rounds[r].Fixtures().empty()) return static_cast<unsigned>(r);
    return kNoRound;
}

// True while the current round is hidden or has no fixtures, so that the display falls back to an
// earlier round. With no current round both values are kNoRound and the result is false.
bool CompHuman::IsInSplitLeagueStage() const {
    return m_desc->leagueType == 2 && GetCurrentRoundIdToDisplay() != GetCurrentRound();
}

void CompHuman::AddMatch(uint16_t fixture) {
    const unsigned round = gAllMatches[fixture].GetRound();
    // The round number comes from the match record and indexes m_rounds unchecked below, so a bad
    // one has to stop here.
    if (round >= m_numRounds)
        FatalErrorf("Fixture %u names round %u of competition %u, which has %u rounds", fixture, round, m_compId,
                    m_numRounds);
    m_rounds[round].AddFixture(fixture);
}

void CompHuman::GetAllMatches(std::vector<uint16_t>& fixtures) const {
    for (unsigned r = 0; r < m_numRounds; ++r)
        fixtures.insert(fixtures.end(), m_rounds[r].Fixtures().begin(), m_rounds[r].Fixtures().end());
}

// Counts from 0 for the leader. A team not in the table also gives 0, so callers must know that it
// takes part.
unsigned CompHuman::GetLeaguePosition(uint16_t team) {
    TeamIdList order;
    GetLeagueOrder(order);
    const auto at = std::find(order.begin(), order.end(), team);
    return at == order.end() ? 0 : static_cast<unsigned>(at - order.begin());
}

// ---- CompAi ----

CompAi::~CompAi() {
    if (m_slotsOnHeap) delete[] m_slots;
}

void CompAi::Reset() {
    Competition::Reset();
    if (m_slotsOnHeap) delete[] m_slots;
    m_ranked = 0;
    m_slots = nullptr;
    m_numSlots = 0;
    m_slotsOnHeap = false;
}

// The ranked flag, the id and the description survive; Reset clears the flag and the id as well.
void CompAi::ReleaseStorage() {
    if (m_slotsOnHeap) delete[] m_slots;
    m_slots = nullptr;
    m_numSlots = 0;
    m_slotsOnHeap = false;
}

void CompAi::AllocSlots() {
    ReleaseStorage();
    m_numSlots = m_desc->GetMaxNumTeams();
    m_slots = new uint16_t[m_numSlots == 0 ? 1 : m_numSlots];
    std::fill(m_slots, m_slots + m_numSlots, kNoTeam);
    m_slotsOnHeap = true;
}

// Works from either kind of competition, because it asks only for the set of teams. That set
// carries no ranking, so the flag is cleared and the next query ranks afresh. Teams beyond the
// slot count are dropped.
void CompAi::CopyFrom(const Competition& other) {
    ReleaseStorage();
    m_compId = other.GetCompId();
    m_desc = other.GetDescription();
    m_ranked = 0;
    m_numSlots = m_desc->GetMaxNumTeams();
    m_slots = gpSeason->AllocTeamIds(m_numSlots);
    std::fill(m_slots, m_slots + m_numSlots, kNoTeam);
    TeamIdSet teams;
    const_cast<Competition&>(other).GetAllTeams(teams);
    unsigned i = 0;
    for (uint16_t team : teams)
        if (i < m_numSlots) m_slots[i++] = team;
}

void CompAi::Load(const XmlNode* node, const char* source) {
    Competition::Load(node, source);
    AllocSlots();
}

void CompAi::SetUpSeason(const CompIdFileNameMap& /*names*/) { RegisterRoundDates(); }

void CompAi::SelectEntrants(const XmlNode* node) {
    // Has to precede the count, which falls back to m_numSlots when the description has no rounds.
    if (m_slots == nullptr) AllocSlots();
    const unsigned count = m_desc->GetNumRounds() != 0 ? m_desc->GetRound(0)->GetNumTeams() : m_numSlots;
    const TeamIdList teams = ChooseEntrants(node, count);
    for (unsigned i = 0; i < teams.size() && i < m_numSlots; ++i) m_slots[i] = teams[i];
}

// There is a single slot array for all rounds, so both the round and the first slot are
// meaningless here.
int CompAi::PlaceTeams(const TeamIdList& teams, unsigned round, unsigned /*firstSlot*/) { return AddTeams(teams, round); }

// Appends behind the last entered team and leaves earlier gaps alone: with 7, free, 9, free, team
// 12 goes to slot 3 and the next one is skipped. The ranked flag is untouched, so a team added
// after ranking stands last until RankTeams runs again.
int CompAi::AddTeams(const TeamIdList& teams, unsigned /*round*/) {
    int skipped = 0;
    for (uint16_t team : teams) {
        // Recomputed for each team so that those just added count for both the duplicate and the
        // space check.
        unsigned end = GetNumEnteredTeams();
        if (std::find(m_slots, m_slots + end, team) != m_slots + end || end >= m_numSlots) {
            ++skipped;
            continue;
        }
        m_slots[end] = team;
    }
    return skipped;
}

// Once ranked, the slot index is the rank, so the two teams also trade their standings.
void CompAi::SwapTeams(uint16_t a, uint16_t b, bool /*keepFixtures*/) {
    for (unsigned s = 0; s < m_numSlots; ++s) {
        if (m_slots[s] == a) m_slots[s] = b;
        else if (m_slots[s] == b) m_slots[s] = a;
    }
}

unsigned CompAi::GetNumEnteredTeams() const {
    for (unsigned n = m_numSlots; n > 0; --n)
        if (m_slots[n - 1] != kNoTeam) return n;
    return 0;
}

// Sorts the slots in place, after which a slot index is a rank. A free slot among the entries
// counts as value 0 and falls behind teams with a positive rating.
void CompAi::RankTeams() {
    const unsigned n = GetNumEnteredTeams();
    struct Entry {
        uint16_t team;
        float value;
    };
    std::vector<Entry> entries;
    for (unsigned i = 0; i < n; ++i) {
        const float r = m_slots[i] == kNoTeam ? 0.0f : static_cast<float>(gStatsDatabase.GetTeamRating(static_cast<int16_t>(m_slots[i])));
        const float d = static_cast<float>(SeasonRand(161));
        // A rating of 80 becomes 73.6 for a draw of 0 and 86.4 for a draw of 160, so a team rated
        // 70, which can reach 75.6, may finish above it.
        entries.push_back({m_slots[i], r + r * (d / 1000.0f) - r * 0.08f});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.value > b.value; });
    for (unsigned i = 0; i < n; ++i) m_slots[i] = entries[i].team;
    m_ranked = 1;
}

// The count limits slots examined, not teams returned, so free slots make the list shorter.
void CompAi::FirstRanked(TeamIdList& teams, unsigned count) {
    EnsureRanked();
    for (unsigned i = 0; i < count && i < m_numSlots; ++i)
        if (m_slots[i] != kNoTeam) teams.push_back(m_slots[i]);
}

void CompAi::GetLeagueOrder(TeamIdList& teams) { FirstRanked(teams, m_desc->GetRound(0)->GetNumTeams()); }

// Deals the ranking out in turn: with 3 groups, ranks 0, 3 and 6 go to the first group, 1 and 4 to
// the second. Each list is therefore best first. The lists go behind those already present, and
// nothing is ever pending, hence true.
bool CompAi::GetGroupOrders(std::vector<TeamIdList>& lists, unsigned round) {
    EnsureRanked();
    RoundDesc* desc = m_desc->GetRound(round);
    const unsigned groups = desc->IsLeague() ? static_cast<LeagueRoundDesc*>(desc)->numGroups : 1;
    const size_t base = lists.size();
    lists.resize(base + groups);
    const unsigned n = desc->GetNumTeams();
    for (unsigned i = 0; i < n && i < m_numSlots; ++i)
        if (m_slots[i] != kNoTeam) lists[base + i % groups].push_back(m_slots[i]);
    return true;
}

void CompAi::GetRoundOrder(TeamIdList& teams, unsigned round) { FirstRanked(teams, m_desc->GetRound(round)->GetNumTeams()); }

bool CompAi::GetSplitLeagueOrder(TeamIdList& teams) {
    std::vector<TeamIdList> lists;
    const bool ready = GetGroupOrders(lists, 0);
    if (!lists.empty()) teams.insert(teams.end(), lists[0].begin(), lists[0].end());
    return ready;
}

// No cards are recorded for these teams here, so the league ranking stands in.
void CompAi::GetDisciplineOrder(TeamIdList& teams) { GetLeagueOrder(teams); }

void CompAi::GetRoundWinners(TeamIdList& teams, unsigned round) {
    FirstRanked(teams, m_desc->GetRound(round)->GetNumTeams() / 2);
}

// Takes the tail of all entered teams, not of the round's own field. With 20 entered and a round
// of 8, the losers are ranks 16 to 19, while GetRoundWinners gives ranks 0 to 3.
void CompAi::GetRoundLosers(TeamIdList& teams, unsigned round) {
    EnsureRanked();
    const unsigned n = GetNumEnteredTeams();
    const unsigned half = m_desc->GetRound(round)->GetNumTeams() / 2;
    // The comparison keeps the unsigned subtraction from wrapping when fewer teams are entered
    // than half the round.
    for (unsigned i = n > half ? n - half : 0; i < n; ++i)
        if (m_slots[i] != kNoTeam) teams.push_back(m_slots[i]);
}

// Free slots are included, so the set may hold kNoTeam; HoldsTeam agrees and finds kNoTeam when a
// slot is free.
void CompAi::GetAllTeams(TeamIdSet& teams) {
    for (unsigned s = 0; s < m_numSlots; ++s) teams.insert(m_slots[s]);
}

bool CompAi::HoldsTeam(uint16_t team) {
    for (unsigned s = 0; s < m_numSlots; ++s)
        if (m_slots[s] == team) return true;
    return false;
}

void CompAi::GetRoundTeams(TeamIdSet& teams, unsigned /*round*/) { GetAllTeams(teams); }
