/*
 * Turns played fixtures into ordered tables and knockout fixtures into ties with winners and
 * losers. The round and competition methods only choose which fixtures and teams count, then pass
 * them to OrderTable, which tallies rows with BuildTableRows and sorts them by points. Teams still
 * level go through the round's rule codes one after another, with TableOrder tracking which
 * neighbours remain level. A table query can change the season: a play-off rule may add teams and
 * fixtures to the next round. A false result means the order is still provisional, though the rows
 * are filled.
 */
#include "manage/competitions/LeagueTable.h"

#include <algorithm>

#include "manage/competitions/Competition.h"
#include "manage/competitions/FixtureScheduler.h"
#include "manage/competitions/Match.h"
#include "manage/season/SeasonStatistics.h"

void BuildTableRows(std::vector<TableTeam>& rows, const std::vector<uint16_t>& fixtures,
                    const std::vector<uint16_t>& teams, const CompHuman& competition, const RoundDesc* round) {
    rows.clear();
    // The extra last row absorbs the results of teams not in the list, so a listed team's match
    // against an unlisted one still counts for the listed team.
    rows.resize(teams.size() + 1);
    for (size_t i = 0; i < teams.size(); ++i) rows[i].teamId = teams[i];
    TableTeam& collecting = rows.back();
    collecting.teamId = kNoTeam;
    // Team ids fit in 10 bits (a home team's field): a direct index, the
    // collecting row for anything else.
    constexpr unsigned kIds = 1024;
    int16_t rowIndex[kIds];
    std::fill(std::begin(rowIndex), std::end(rowIndex), static_cast<int16_t>(teams.size()));
    // Running backwards lets the first entry of a repeated team win: for teams 5, 9, 5 the index
    // of 5 is set to 2 and then to 0.
    for (size_t i = teams.size(); i-- > 0;)
        if (teams[i] < kIds) rowIndex[teams[i]] = static_cast<int16_t>(i);
    auto rowOf = [&](uint16_t team) -> TableTeam& { return team < kIds ? rows[static_cast<size_t>(rowIndex[team])] : collecting; };
    for (uint16_t index : fixtures) {
        const Match& match = gAllMatches[index];
        if (!match.IsPlayed()) continue;
        TableTeam& home = rowOf(match.GetHomeTeam());
        TableTeam& away = rowOf(match.GetAwayTeam());
        const unsigned hg = match.GetHomeGoals();
        const unsigned ag = match.GetAwayGoals();
        // The kind of win is counted separately because each kind has its own points value, while
        // a defeat is a plain loss however it came about. Away results go into both the totals and
        // the away counters.
        if (hg > ag) {
            ++(match.IsExtraTime() ? home.winsAfterExtraTime : home.wins);
            ++away.losses;
            ++away.awayLosses;
        } else if (ag > hg) {
            ++home.losses;
            if (match.IsExtraTime()) {
                ++away.winsAfterExtraTime;
                ++away.awayWinsAfterExtraTime;
            } else {
                ++away.wins;
                ++away.awayWins;
            }
        } else if (match.IsShootout()) {
            // Reached only with level goals. A shootout gives a win on penalties and a loss, never
            // a draw, and its goals stay out of the goal counts below.
            if (match.GetHomeShootoutGoals() > match.GetAwayShootoutGoals()) {
                ++home.winsOnPenalties;
                ++away.losses;
                ++away.awayLosses;
            } else {
                ++away.winsOnPenalties;
                ++away.awayWinsOnPenalties;
                ++home.losses;
            }
        } else {
            ++home.draws;
            ++away.draws;
            ++away.awayDraws;
        }
        home.goalsFor = static_cast<uint16_t>(home.goalsFor + hg);
        home.goalsAgainst = static_cast<uint16_t>(home.goalsAgainst + ag);
        away.goalsFor = static_cast<uint16_t>(away.goalsFor + ag);
        away.awayGoalsFor = static_cast<uint16_t>(away.awayGoalsFor + ag);
        away.goalsAgainst = static_cast<uint16_t>(away.goalsAgainst + hg);
        away.awayGoalsAgainst = static_cast<uint16_t>(away.awayGoalsAgainst + hg);
    }
    // The collecting row goes before points are worked out, leaving one row per listed team. The
    // reference collecting, and rowOf with it, must not be used after this.
    rows.pop_back();
    const CompDesc& desc = *competition.GetDescription();
    for (TableTeam& row : rows) {
        // A draw is worth one point, while the win values come from the competition. With values
        // 3, 2 and 1, five wins, one win after extra time, two on penalties and three draws give
        // 15 + 2 + 2 + 3 = 22.
        row.points = static_cast<uint16_t>(row.wins * desc.ntWinPoints + row.winsAfterExtraTime * desc.etOrGgWinPoints +
                                           row.winsOnPenalties * desc.penaltiesWinPoints + row.draws);
        row.awayPoints =
            static_cast<uint16_t>(row.awayWins * desc.ntWinPoints + row.awayWinsAfterExtraTime * desc.etOrGgWinPoints +
                                  row.awayWinsOnPenalties * desc.penaltiesWinPoints + row.awayDraws);
        // Carried points go into the total only, not into awayPoints. Head-to-head tables pass no
        // round description and so leave them out.
        if (round != nullptr && round->hasCarriedPoints)
            row.points = static_cast<uint16_t>(row.points + gpSeason->GetCarriedPoints(static_cast<int16_t>(row.teamId)));
    }
}

namespace {

// One ordering pass: the rows, which neighbour pairs are level, and the
// inputs the head-to-head criteria need.
class TableOrder {
public:
    // The rows and fixtures are held by reference and must outlive this object. m_level is sized
    // once here, so the rows may be reordered afterwards but not added or removed.
    TableOrder(std::vector<TableTeam>& rows, CompHuman& competition, const std::vector<uint16_t>& fixtures)
        : m_rows(rows), m_competition(competition), m_fixtures(fixtures), m_level(rows.size(), false) {}

    // Sorts [first, last) by a criterion, best first (equal rows keep their
    // order), and marks the neighbour pairs it finds equal as level.
    // compare answers <0 when a ranks first, >0 when b does, 0 level, and
    // sets decided to false when the criterion says nothing.
    template <typename Compare>
    void SortRun(size_t first, size_t last, Compare compare) {
        // Stability matters: rows that this criterion leaves equal keep the order they already
        // had.
        std::stable_sort(m_rows.begin() + static_cast<std::ptrdiff_t>(first), m_rows.begin() + static_cast<std::ptrdiff_t>(last),
                         [&](const TableTeam& a, const TableTeam& b) {
                             bool decided = true;
                             return compare(a, b, decided) < 0;
                         });
        for (size_t i = first; i + 1 < last; ++i) {
            bool decided = true;
            const int c = compare(m_rows[i], m_rows[i + 1], decided);
            // An undecided criterion leaves the pair unmarked, so these rows keep their order and
            // later rules no longer see them as level. The pair across the end of the range is not
            // touched, which keeps neighbouring runs apart.
            m_level[i] = decided && c == 0;
        }
    }

    bool AnyLevel() const { return std::find(m_level.begin(), m_level.end(), true) != m_level.end(); }

    // The runs of rows joined by level pairs; then every pair is forgotten.
    std::vector<std::pair<size_t, size_t>> TakeRuns() {
        // Runs are half-open ranges. With five rows and only m_level[1] and m_level[2] set, rows 1
        // to 3 are joined and the result is the single run [1, 4).
        std::vector<std::pair<size_t, size_t>> runs;
        size_t i = 0;
        while (i < m_rows.size()) {
            size_t j = i;
            while (j + 1 < m_rows.size() && m_level[j]) ++j;
            if (j > i) runs.emplace_back(i, j + 1);
            i = j + 1;
        }
        // Only pairs that a following SortRun marks again stay level, so each returned run has to
        // be sorted by the next rule to remain in play.
        std::fill(m_level.begin(), m_level.end(), false);
        return runs;
    }

    // The head-to-head table of the run's teams.
    std::vector<TableTeam> HeadToHead(size_t first, size_t last) const {
        // Only fixtures with both teams in the run count. When an earlier rule has split a run,
        // the next head-to-head is built afresh among the teams still level.
        std::vector<uint16_t> teams;
        for (size_t i = first; i < last; ++i) teams.push_back(m_rows[i].teamId);
        std::vector<uint16_t> among;
        for (uint16_t index : m_fixtures) {
            const Match& match = gAllMatches[index];
            if (std::find(teams.begin(), teams.end(), match.GetHomeTeam()) != teams.end() &&
                std::find(teams.begin(), teams.end(), match.GetAwayTeam()) != teams.end())
                among.push_back(index);
        }
        std::vector<TableTeam> rows;
        BuildTableRows(rows, among, teams, m_competition, nullptr);
        return rows;
    }

    std::vector<TableTeam>& Rows() { return m_rows; }

private:
    std::vector<TableTeam>& m_rows;
    CompHuman& m_competition;
    const std::vector<uint16_t>& m_fixtures;
    std::vector<bool> m_level;  // m_level[i]: rows i and i + 1 are level
};

// The larger value ranks first, so criteria where less is better pass negated values.
int More(int a, int b) { return a > b ? -1 : a < b ? 1 : 0; }

// The teams looked up come from the run the head-to-head table was built from, so they are found.
// The fallback needs a non-empty table.
const TableTeam& RowOf(const std::vector<TableTeam>& rows, uint16_t team) {
    for (const TableTeam& row : rows)
        if (row.teamId == team) return row;
    return rows.front();
}

// -1 marks a team that is not in the list; the play-off rule ranks it behind those that are.
int PositionIn(const TeamIdList& order, uint16_t team) {
    const auto at = std::find(order.begin(), order.end(), team);
    return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

// The play-off for the runs: their teams join the next round, which plays a
// league among each run.
void CreatePlayOff(CompHuman& competition, unsigned next, const std::vector<TableTeam>& rows,
                   const std::vector<std::pair<size_t, size_t>>& runs) {
    CompRoundBase& round = competition.GetRound(next);
    for (const auto& run : runs) {
        TeamIdList teams;
        for (size_t i = run.first; i < run.second; ++i) teams.push_back(rows[i].teamId);
        competition.AddTeams(teams, next);
        // Fixtures from this position on belong to the current run. Their team fields hold slot
        // numbers, which must be translated through this run's own list: home 2 becomes teams[2].
        const size_t before = round.Fixtures().size();
        FixtureScheduler::GenerateLeagueGroup(competition, next, 0, static_cast<unsigned>(teams.size()));
        for (size_t f = before; f < round.Fixtures().size(); ++f) {
            const uint16_t index = round.Fixtures()[f];
            const Match& match = gAllMatches[index];
            // Both numbers are copied out before SetMatchTeams overwrites the fixture's teams. A
            // number beyond the run's list becomes kNoTeam.
            const unsigned home = match.GetHomeTeam();
            const unsigned away = match.GetAwayTeam();
            FixtureScheduler::SetMatchTeams(index, home < teams.size() ? teams[home] : kNoTeam,
                                            away < teams.size() ? teams[away] : kNoTeam, competition);
        }
    }
}

}  // namespace

// Points come first in every table, then each rule is applied only to the runs still level. For
// teams on 40, 40 and 38 points the first run is [0, 2); if rule 1 finds goal differences of 12
// and 9, no pair is level and the loop ends. A round without league rules is ordered by points
// alone.
bool OrderTable(std::vector<TableTeam>& rows, CompHuman& competition, unsigned roundIndex, unsigned /*group*/,
                const std::vector<uint16_t>& fixtures, const std::vector<uint16_t>& teams) {
    CompRoundBase& round = competition.GetRound(roundIndex);
    BuildTableRows(rows, fixtures, teams, competition, round.GetDesc());
    TableOrder order(rows, competition, fixtures);
    order.SortRun(0, rows.size(), [](const TableTeam& a, const TableTeam& b, bool&) { return More(a.points, b.points); });
    const LeagueRoundDesc* league = round.League();
    if (league == nullptr) return true;
    const std::vector<int32_t>& rules = league->positionRules;
    for (size_t v = 0; v < rules.size() && order.AnyLevel(); ++v) {
        const auto runs = order.TakeRuns();
        const int32_t code = rules[v];
        TeamIdList playOffOrder;
        if (code == 23 || code == 24) {
            // A play-off can start only when the level teams are final, so the query reports false
            // until the round is complete.
            if (!round.IsComplete()) return false;
            const unsigned next = roundIndex + 1;
            // Without a following round this rule is skipped. TakeRuns has already cleared the
            // marks, so the rows keep their present order.
            if (next >= competition.GetNumRounds()) continue;
            CompRoundBase& playOff = competition.GetRound(next);
            // The first query to get here creates the play-off. Later ones find its fixtures and
            // wait for them to be played, so it is not created twice.
            if (playOff.Fixtures().empty()) {
                CreatePlayOff(competition, next, rows, runs);
                return false;
            }
            if (!playOff.IsComplete()) return false;
            std::vector<TeamIdList> lists;
            // The play-off is itself ordered as a table. Its first list serves all runs, since
            // only the relative positions of two teams in the same run are compared.
            competition.GetGroupOrders(lists, next);
            if (!lists.empty()) playOffOrder = lists[0];
        }
        for (const auto& run : runs) {
            std::vector<TableTeam> h2h;
            // Built once per run and before the sort, because it reads the team ids from the very
            // rows the sort moves. The comparisons then look teams up by id.
            if (code == 5 || code == 6 || code == 7 || code == 12 || code == 14) h2h = order.HeadToHead(run.first, run.second);
            order.SortRun(run.first, run.second, [&](const TableTeam& a, const TableTeam& b, bool& decided) {
                switch (code) {
                    case 1: return More(a.GoalDifference(), b.GoalDifference());
                    case 2: return More(a.goalsFor, b.goalsFor);
                    case 3: return More(a.AllWins(), b.AllWins());
                    case 4:
                        // Negated so that fewer card points rank first: 12 against 20 compares -12
                        // with -20, and the team with 12 goes ahead.
                        return More(-gSeasonStatistics.GetTeamCardPoints(a.teamId),
                                    -gSeasonStatistics.GetTeamCardPoints(b.teamId));
                    case 5: return More(RowOf(h2h, a.teamId).points, RowOf(h2h, b.teamId).points);
                    case 6: return More(RowOf(h2h, a.teamId).GoalDifference(), RowOf(h2h, b.teamId).GoalDifference());
                    case 7: return More(RowOf(h2h, a.teamId).goalsFor, RowOf(h2h, b.teamId).goalsFor);
                    case 9: return More(a.AwayGoalDifference(), b.AwayGoalDifference());
                    case 10: return More(a.awayGoalsFor, b.awayGoalsFor);
                    case 12: return More(RowOf(h2h, a.teamId).awayPoints, RowOf(h2h, b.teamId).awayPoints);
                    case 14: return More(RowOf(h2h, a.teamId).awayGoalsFor, RowOf(h2h, b.teamId).awayGoalsFor);
                    case 23:
                    case 24: {
                        const int pa = PositionIn(playOffOrder, a.teamId);
                        const int pb = PositionIn(playOffOrder, b.teamId);
                        if (pa < 0 && pb < 0) return 0;
                        if (pa < 0) return 1;
                        if (pb < 0) return -1;
                        return pa < pb ? -1 : pa > pb ? 1 : 0;
                    }
                    case 25: return More(gpSeason->IsHumanTeam(a.teamId), gpSeason->IsHumanTeam(b.teamId));
                    case 26:
                    // The higher team id ranks first. Distinct ids are never level, so this rule
                    // settles whatever is left.
                    case 27: return More(a.teamId, b.teamId);
                    case 28: return More(a.winsOnPenalties, b.winsOnPenalties);
                    default: decided = false; return 0;
                }
            });
        }
    }
    return true;
}

// ---- Tables of a round ----

bool CompRoundBase::GetTable(std::vector<TableTeam>& rows, CompHuman& competition, unsigned group) {
    std::vector<uint16_t> fixtures = GetGroupFixtures(group);
    std::vector<uint16_t> teams;
    const LeagueRoundDesc* league = League();
    if (league != nullptr && league->isTieBreakRound) {
        // The teams of a tie-break round are read from its fixtures, in order of first appearance,
        // instead of from the slots.
        for (uint16_t index : fixtures)
            for (uint16_t team : {gAllMatches[index].GetHomeTeam(), gAllMatches[index].GetAwayTeam()})
                if (std::find(teams.begin(), teams.end(), team) == teams.end()) teams.push_back(team);
    } else if (group == kNoGroup) {
        teams.assign(m_slots, m_slots + m_numSlots);
    } else {
        unsigned first, last;
        // The last slot is inclusive, hence the <= in the loop.
        GetGroupSlots(group, first, last);
        for (unsigned s = first; s <= last && s < m_numSlots; ++s) teams.push_back(m_slots[s]);
    }
    const unsigned index = Index(competition);
    const CompDesc& desc = *competition.GetDescription();
    // In this league type the second round continues the first, so the first round's results count
    // as well. Opponents from outside the group fall into the collecting row.
    if (index == 1 && desc.IsLeagueKind() && desc.leagueType == 2) {
        const auto& first = competition.GetRound(0).Fixtures();
        fixtures.insert(fixtures.end(), first.begin(), first.end());
    }
    return OrderTable(rows, competition, index, group, fixtures, teams);
}

bool CompRoundBase::GetRoundTable(std::vector<TableTeam>& rows, CompHuman& competition) {
    const LeagueRoundDesc* league = League();
    std::vector<uint16_t> teams(m_slots, m_slots + m_numSlots);
    if (league == nullptr || league->combinedCompId == kNoCompetition || league->combinedRoundId == kNoRound)
        return OrderTable(rows, competition, Index(competition), kNoGroup, m_fixtures, teams);
    std::vector<uint16_t> fixtures = m_fixtures;
    {
        // The cast gives null when the other competition is not a CompHuman, and the table then
        // uses this round's fixtures alone. Combined fixtures count only for teams in this round's
        // slots, under this round's rules.
        auto* combined = dynamic_cast<CompHuman*>(gpSeason->GetCompetition(league->combinedCompId));
        if (combined != nullptr && league->combinedRoundId < combined->GetNumRounds()) {
            const auto& more = combined->GetRound(league->combinedRoundId).Fixtures();
            fixtures.insert(fixtures.end(), more.begin(), more.end());
        }
    }
    return OrderTable(rows, competition, Index(competition), kNoGroup, fixtures, teams);
}

bool CompRoundBase::GetGroupOrders(std::vector<TeamIdList>& lists, CompHuman& competition) {
    bool ready = true;
    for (unsigned g = 0; g < GetNumGroups(); ++g) {
        std::vector<TableTeam> rows;
        // GetTable stands on the left of && so that it runs for every group even after one was not
        // ready. Lists are appended, so the caller's vector should start empty if group g is to be
        // at index g.
        ready = GetTable(rows, competition, g) && ready;
        TeamIdList order;
        for (const TableTeam& row : rows) order.push_back(row.teamId);
        lists.push_back(order);
    }
    return ready;
}

// One undivided table of all the first round's teams over both rounds. It works on the
// competition's rounds and not on the round it is called on.
bool CompRoundBase::GetSplitLeagueTable(std::vector<TableTeam>& rows, CompHuman& competition) {
    std::vector<uint16_t> fixtures = competition.GetRound(0).Fixtures();
    if (competition.GetNumRounds() > 1) {
        const auto& second = competition.GetRound(1).Fixtures();
        fixtures.insert(fixtures.end(), second.begin(), second.end());
    }
    const CompRoundBase& first = competition.GetRound(0);
    std::vector<uint16_t> teams(first.m_slots, first.m_slots + first.m_numSlots);
    // The second round's rules decide when there is one. The index also fixes which round must be
    // complete and which one would hold a play-off.
    const unsigned rulesOf = competition.GetNumRounds() > 1 ? 1 : 0;
    return OrderTable(rows, competition, rulesOf, 0, fixtures, teams);
}

// Positions count from 0, and 99 means the team is not in the table. In a split league the bottom
// half follows the top: after six top teams, the leader of the bottom half has position 6. A
// provisional order is used as it stands.
unsigned CompRoundBase::GetTeamPosition(uint16_t team, CompHuman& competition) {
    std::vector<TableTeam> rows;
    const CompDesc& desc = *competition.GetDescription();
    const LeagueRoundDesc* league = League();
    if (desc.IsLeagueKind() && desc.leagueType == 2) {
        std::vector<TableTeam> bottom;
        competition.GetSplitTable(rows, bottom);
        rows.insert(rows.end(), bottom.begin(), bottom.end());
    } else if (league == nullptr || league->combinedCompId == kNoCompetition || league->combinedRoundId == kNoRound) {
        GetTable(rows, competition, 0);
    } else {
        GetRoundTable(rows, competition);
    }
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].teamId == team) return static_cast<unsigned>(i);
    return 99;
}

std::vector<std::vector<uint16_t>> KnockoutTies(const std::vector<uint16_t>& fixtures) {
    std::vector<std::vector<uint16_t>> ties;
    std::vector<uint16_t> rest = fixtures;
    while (!rest.empty()) {
        const uint16_t f = rest.front();
        const Match& match = gAllMatches[f];
        std::vector<uint16_t> tie{f};
        if (match.GetLeg() != 0) {
            uint16_t link = match.GetLink();
            // Follows the links until they return to a fixture with the starting leg number. With
            // leg 1 at index 10 and leg 2 at 11 linked to each other, the tie is {10, 11}. The
            // guard stops a ring that never returns.
            for (int guard = 0; link != kNoFixture && gAllMatches[link].GetLeg() != match.GetLeg() && guard < 4; ++guard) {
                tie.push_back(link);
                link = gAllMatches[link].GetLink();
            }
        } else if (match.GetLink() != kNoFixture) {
            tie.push_back(match.GetLink());
        }
        // The tie always contains the front fixture, so the list shrinks on each pass and the loop
        // ends. A linked fixture from outside the list is simply not found.
        for (uint16_t gone : tie) {
            const auto at = std::find(rest.begin(), rest.end(), gone);
            if (at != rest.end()) rest.erase(at);
        }
        ties.push_back(std::move(tie));
    }
    return ties;
}

void CompRoundBase::GetRoundWinners(TeamIdList& teams) const {
    // The first fixture is enough, because GetWinner follows the links to the one that decides the
    // tie.
    for (const std::vector<uint16_t>& tie : KnockoutTies(m_fixtures)) teams.push_back(gAllMatches[tie.front()].GetWinner());
}

void CompRoundBase::GetRoundLosers(TeamIdList& teams) const {
    for (const std::vector<uint16_t>& tie : KnockoutTies(m_fixtures)) {
        const Match& match = gAllMatches[tie.front()];
        // The loser is the other team of the first fixture. This holds when a later leg swaps the
        // venues, since the winner is compared by team id.
        teams.push_back(match.GetWinner() == match.GetHomeTeam() ? match.GetAwayTeam() : match.GetHomeTeam());
    }
}

// ---- Tables of a competition ----

bool CompHuman::GetSplitTable(std::vector<TableTeam>& top, std::vector<TableTeam>& bottom) {
    // With a single round the whole table goes into top and bottom is left as it was passed in.
    if (m_numRounds < 2) return m_rounds[0].GetTable(top, *this, 0);
    CompRoundBase& second = m_rounds[1];
    const auto& firstFixtures = m_rounds[0].Fixtures();
    bool ready = true;
    for (unsigned g = 0; g < 2; ++g) {
        // Each half starts from all first-round fixtures, so results against teams now in the
        // other half still count.
        std::vector<uint16_t> fixtures = firstFixtures;
        const std::vector<uint16_t> own = second.GetGroupFixtures(g);
        fixtures.insert(fixtures.end(), own.begin(), own.end());
        unsigned first, last;
        second.GetGroupSlots(g, first, last);
        std::vector<uint16_t> teams;
        for (unsigned s = first; s <= last && s < second.NumSlots(); ++s) teams.push_back(second.Slot(s));
        ready = OrderTable(g == 0 ? top : bottom, *this, 1, g, fixtures, teams) && ready;
    }
    return ready;
}

bool CompHuman::GetLeagueTable(std::vector<TableTeam>& rows, unsigned round) {
    // The split shows only after the first round's last day: with endDay 250, day 250 still gives
    // the requested round's table and day 251 the top half followed by the bottom.
    if (m_desc->leagueType == 2 && m_numRounds > 1 &&
        gpSeason->GetCurrentDayIndex() > m_desc->GetRound(0)->endDay) {
        std::vector<TableTeam> bottom;
        const bool ready = GetSplitTable(rows, bottom);
        rows.insert(rows.end(), bottom.begin(), bottom.end());
        return ready;
    }
    return m_rounds[round].GetRoundTable(rows, *this);
}
