// What a match means for the human teams taking part: runs and records, how
// far the league has gone and where they stand, how important the match is,
// and for each result whether a rule of the round would move them even in
// the worst case for the rest of the table.
#include <algorithm>

#include "data/MatchData.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/LeagueTable.h"
#include "manage/competitions/Match.h"
#include "manage/match/MatchAdmin.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/TeamMover.h"

namespace {

// Returns null unless the competition found carries exactly the id asked for and has fixtures. The
// second test has to come before the static_cast, which checks nothing itself. Callers have to
// handle null.
CompHuman* FixtureCompetition(uint16_t compId) {
    Competition* competition = gpSeason->GetCompetition(compId);
    if (competition == nullptr || competition->GetCompId() != compId || !competition->HasFixtures()) return nullptr;
    return static_cast<CompHuman*>(competition);
}

bool Involves(const Match& match, uint16_t team) { return match.GetHomeTeam() == team || match.GetAwayTeam() == team; }

// The round's current table (the group's when the round has groups).
bool RoundTable(CompHuman& competition, unsigned round, unsigned group, std::vector<TableTeam>& rows) {
    // The group table needs both a round with more than one group and a real group number. A
    // single-group round, or kNoGroup, gives the table of the whole round.
    CompRoundBase& r = competition.GetRound(round);
    if (r.GetNumGroups() > 1 && group != kNoGroup) return r.GetTable(rows, competition, group);
    return r.GetRoundTable(rows, competition);
}

}  // namespace

// Maps a rule to the last index of m_outcomeFlags, 0 to 4, or -1 for a rule that is not tracked.
// Type 4 also depends on the target competition: 13, 14 and 16 give kind 0, 79 gives kind 1, any
// other gives -1. Kind 3 gathers six promotion types and is the one DoesResultDecideCompetition
// reads. A new kind needs the array and the range check in GetOutcomeFlag widened too.
int32_t MatchAdmin::OutcomeKind(const PromotionParams& rule) {
    switch (rule.promotionType) {
        case 4:
            if (rule.compId == 13 || rule.compId == 14 || rule.compId == 16) return 0;
            if (rule.compId == 79) return 1;
            return -1;
        case 2: return 2;
        case 7: case 11: case 14: case 16: case 24: case 25: return 3;
        case 18: return 4;
        default: return -1;
    }
}

// The result is seen from the given side: 0 a win, 1 a draw, 2 a defeat. An index out of range,
// including the -1 of an untracked rule, reads as 0.
int32_t MatchAdmin::GetOutcomeFlag(int32_t result, int32_t kind, int32_t side) const {
    if (result < 0 || result > 2 || kind < 0 || kind > 4) return 0;
    return m_outcomeFlags[Side(side)][result][kind];
}

// Only ever raises a flag, so several rules of the same kind add up: one that applies is enough,
// and a later one that does not apply cannot clear it.
void MatchAdmin::SetOutcomeFlag(const PromotionParams& rule, int32_t result, int32_t side) {
    const int32_t kind = OutcomeKind(rule);
    if (kind < 0 || result < 0 || result > 2) return;
    m_outcomeFlags[Side(side)][result][kind] = 1;
}

// Initialise has to run first, because the ids, round and group read below belong to the fixture.
// Both ways out return 1, so the value does not tell whether the league analysis ran.
int32_t MatchAdmin::InitialiseForMatch(unsigned fixture) {
    Initialise(fixture);
    m_simulated = 0;
    int32_t played = 0, matches = 0;
    bool leagueStepRan = false;
    if (fixture == kFriendlyFixture) {
        gMatchData.flares = true;
        gMatchData.tickerTape = true;
    } else {
        CompHuman* competition = FixtureCompetition(m_compId);
        const CompDesc& desc = *gpSeason->GetCompetition(m_compId)->GetDescription();
        const RoundDesc& round = *desc.GetRound(m_round);
        // 2. Names and the win flag.
        m_compNameText = GetTextIDFromOffset(desc.name);
        m_roundShortNameText = GetShortRoundNameTextIDFromOffset(round.roundPhase);
        m_competitionWinHandled = competition != nullptr && competition->IsCompetitionWinHandled() ? 1 : 0;
        // 3. Runs and records.
        const uint32_t mode = gpSeason->GetMode();
        if (mode == 1 || mode == 3 || mode == 4 || mode == 5 || desc.IsLeagueKind()) {
            // In mode 7 with a first round of under 10 teams, or mode 5 with under 10 custom
            // teams, the runs are still stored but the perfect and winless records are not judged.
            const bool small = (mode == 7 && desc.GetNumRounds() > 0 && desc.GetRound(0)->numTeams < 10) ||
                               (mode == 5 && gpSeason->customTeamCount < 10);
            for (int32_t side = 0; side < 2; ++side) {
                const uint16_t team = side == 0 ? m_homeTeamId : m_awayTeamId;
                if (!gpSeason->IsHumanTeam(team)) continue;
                unsigned wins = 0, defeats = 0;
                const bool allWon = gpSeason->CountRecentWins(team, wins);
                const bool allLost = gpSeason->CountRecentDefeats(team, defeats, kNoCompetition);
                m_winningRun[side] = uint16_t(wins);
                m_losingRun[side] = uint16_t(defeats);
                // The runs above are stored for each human side whatever this test says; only the
                // two record flags depend on it.
                if (!small && gpSeason->IsOnlyRemainingMatchFinal(team, desc)) {
                    m_perfectRecord[side] = allWon ? 1 : 0;
                    m_winlessRecord[side] = allLost ? 1 : 0;
                }
            }
        }
        // 4. The human teams.
        const bool homeHuman = gpSeason->IsHumanTeam(m_homeTeamId), awayHuman = gpSeason->IsHumanTeam(m_awayTeamId);
        if (!homeHuman && !awayHuman) return 1;
        // t1 is the home team when that is human, otherwise the away team. With two human teams
        // the second is therefore the away team, which the prediction loop below relies on.
        const uint16_t t1 = homeHuman ? m_homeTeamId : m_awayTeamId;
        const bool hasT2 = homeHuman && awayHuman;
        // 5. Final and league flags.
        m_finalMatch = IsFinalPhase() ? 1 : 0;
        // Overrides the phase test above, so it has to come after it: these competitions are not
        // treated as ending in a final even when the phase says so.
        if (desc.leagueType == 3 || (m_roundPhase == 16 && (desc.competitionType == 1 || desc.competitionType == 11)))
            m_finalMatch = 0;
        m_leagueCompetition = desc.IsLeagueKind() ? 1 : 0;
        if (m_leagueCompetition && competition != nullptr) {
            if (round.roundType == RoundDesc::kLeague) {
                // 6. The league round.
                std::vector<TableTeam> rows;
                RoundTable(*competition, m_round, m_group, rows);
                const auto entry = std::find_if(rows.begin(), rows.end(), [t1](const TableTeam& r) { return r.teamId == t1; });
                // A table without the human team gives no league analysis.
                if (!rows.empty() && entry != rows.end()) {
                    leagueStepRan = true;
                    const auto* league = static_cast<const LeagueRoundDesc*>(&round);
                    m_leagueSize = uint16_t(rows.size());
                    m_leagueLeader = rows.front().teamId;
                    // Meetings per opponent times the number of opponents: 20 teams meeting twice
                    // give 2 * 19 = 38 matches.
                    matches = league->playOwnGroup * (int32_t(rows.size()) - 1);
                    const int32_t p = int32_t(entry - rows.begin()) + 1;
                    played = entry->wins + entry->winsAfterExtraTime + entry->winsOnPenalties + entry->draws + entry->losses;
                    // In the last round of these league types the size of the table does not give
                    // the number of matches, so both counts are taken again from the leader's
                    // fixtures in this round. From here on they describe the leader, not the human
                    // team.
                    if ((desc.leagueType == 2 || desc.leagueType == 3) && m_round + 1u == desc.GetNumRounds()) {
                        matches = played = 0;
                        for (uint16_t f : competition->GetRound(m_round).Fixtures()) {
                            if (!Involves(gAllMatches[f], m_leagueLeader)) continue;
                            ++matches;
                            if (gAllMatches[f].IsPlayed()) ++played;
                        }
                    }
                    // With 38 matches the stages are set at 0, 19 and 37 played; any other count
                    // leaves m_seasonStage as it was. The order matters in short leagues: with 2
                    // matches, 1 played is both half way and one from the end, and gives stage 2.
                    if (played == 0) m_seasonStage = 1;
                    else if (played == matches / 2) m_seasonStage = 2;
                    else if (played == matches - 1) m_seasonStage = 3;
                    // The place counts from 1 and both limits belong to the middle band. Of 20
                    // teams, 4th is 20 percent and band 1, 5th (25) to 15th (75) are band 2, and
                    // 16th (80) is band 3.
                    const float percent = float(p) / float(rows.size()) * 100.0f;
                    m_tableBand = percent < 25.0f ? 1 : percent > 75.0f ? 3 : 2;
                    // MarkLeagueOutcomes hands one predicted order to every group, so a round with
                    // several groups is left out, except in league type 2.
                    if (league->numGroups < 2 || desc.leagueType == 2) {
                        for (int32_t k = 0; k < (hasT2 ? 2 : 1); ++k) {
                            const uint16_t team = k == 0 ? t1 : m_awayTeamId;
                            const int32_t side = team == m_homeTeamId ? 0 : 1;
                            // Indexed by result, in the same order as the outcome flags: win,
                            // draw, defeat.
                            const int32_t points[3] = {desc.ntWinPoints, 1, 0};
                            for (int32_t result = 0; result < 3; ++result)
                                MarkLeagueOutcomes(result, side, team,
                                                   PredictLeagueOrder(points[result], desc.ntWinPoints, team));
                        }
                    }
                }
            } else if (round.roundType == RoundDesc::kKnockout && IsFinalPhase()) {
                // 7. A final.
                const int32_t side = t1 == m_homeTeamId ? 0 : 1;
                // Only the win and defeat rows are filled for a final; the draw row stays
                // untouched.
                MarkKnockoutOutcomes(t1, 0, side);
                MarkKnockoutOutcomes(t1, 2, side);
                if (!hasT2) {
                    MarkKnockoutOutcomes(kNoTeam, 0, 0);
                    MarkKnockoutOutcomes(kNoTeam, 2, 0);
                }
            }
        }
    }
    // 9. Importance.
    if (gMatchData.matchMode == 1 || gMatchData.matchMode == 4) {
        m_importance = 100;
    } else {
        // The share grows through the season but stays below one half while played does not exceed
        // matches, and the added 1 keeps the divisor above zero. With 37 of 38 played it is 37 /
        // 77, about 0.48, so a base importance of 50 becomes 50 + 24 = 74. Without a league
        // analysis the base stands alone.
        const float f = leagueStepRan ? float(played) / float(2 * matches + 1) : 0.0f;
        const int32_t importance = int32_t(gpSeason->GetNextHumanMatchImportance());
        m_importance = importance + int32_t(float(importance) * f);
    }
    return 1;
}

// Builds the least favourable final order for the human team, given the points it takes from this
// match. It gets nothing from its later fixtures, while every other team wins all it has left,
// even where two of them still meet each other. The order is thus a bound, not a table that could
// really occur. It is empty when the competition or round cannot be found.
std::vector<uint16_t> MatchAdmin::PredictLeagueOrder(int32_t resultPoints, int32_t winPoints, uint16_t human) {
    std::vector<uint16_t> order;
    CompHuman* competition = FixtureCompetition(m_compId);
    if (competition == nullptr || m_round >= competition->GetNumRounds()) return order;
    std::vector<TableTeam> rows;
    RoundTable(*competition, m_round, m_group, rows);
    const std::vector<uint16_t>& fixtures = competition->GetRound(m_round).Fixtures();
    const uint16_t opponent = human == m_homeTeamId ? m_awayTeamId : m_homeTeamId;
    struct Entry {
        uint16_t team;
        int32_t points;
        size_t tablePlace;
    };
    std::vector<Entry> entries;
    for (size_t i = 0; i < rows.size(); ++i) {
        const uint16_t team = rows[i].teamId;
        int32_t count = 0, playedCount = 0;
        for (uint16_t f : fixtures) {
            if (!Involves(gAllMatches[f], team)) continue;
            ++count;
            if (gAllMatches[f].IsPlayed()) ++playedCount;
        }
        // Counts this match too, so the prediction has to run before the fixture is marked as
        // played; otherwise the "unplayed - 1" terms below come out one match short.
        const int32_t unplayed = count - playedCount;
        int32_t points = rows[i].points;
        if (team == human) points += resultPoints;
        else if (team == opponent) {
            // The opponent's points from this match have to mirror the human result. With 3 for a
            // win, 40 points and 3 matches left, it ends on 40 + 1 + 6 = 47 after a draw, 49 if
            // the human team loses and 46 if it wins.
            if (resultPoints == 1) points += 1 + winPoints * (unplayed - 1);
            else if (resultPoints == 0) points += winPoints * unplayed;
            else points += winPoints * (unplayed - 1);
        } else {
            points += winPoints * unplayed;
        }
        entries.push_back({team, points, i});
    }
    // Repeated selection of the maximum: among equal points the team
    // higher in the table first, the human team after all of them.
    while (!entries.empty()) {
        size_t best = 0;
        for (size_t i = 1; i < entries.size(); ++i) {
            const Entry& a = entries[i];
            const Entry& b = entries[best];
            if (a.points != b.points) {
                if (a.points > b.points) best = i;
                continue;
            }
            // Goal difference is not predicted, so a tie on points counts against the human team:
            // a flag set from this order does not hang on a tie-break.
            if (b.team == human && a.team != human) best = i;
            else if (a.team != human && b.team != human && a.tablePlace < b.tablePlace) best = i;
        }
        order.push_back(entries[best].team);
        entries.erase(entries.begin() + std::ptrdiff_t(best));
    }
    return order;
}

void MatchAdmin::MarkLeagueOutcomes(int32_t result, int32_t side, uint16_t human, const std::vector<uint16_t>& order) {
    CompHuman* competition = FixtureCompetition(m_compId);
    if (competition == nullptr || m_round >= competition->GetNumRounds()) return;
    const RoundDesc& round = *competition->GetDescription()->GetRound(m_round);
    // At least one group, so that a round without groups still passes one order to the team mover.
    const unsigned groups = std::max<unsigned>(1, competition->GetRound(m_round).GetNumGroups());
    const std::vector<TeamIdList> groupOrders(groups, order);
    for (const PromotionParams* rule : round.promotionRules) {
        if (OutcomeKind(*rule) < 0) continue;
        // The target stays null when the rule names no competition or the lookup gives one with
        // another id; the rule is still evaluated.
        Competition* target = rule->compId != kNoCompetition ? gpSeason->GetCompetition(rule->compId) : nullptr;
        if (target != nullptr && target->GetCompId() != rule->compId) target = nullptr;
        TeamIdList teams;
        gpSeason->GetTeamMover().GetLeagueRoundPromotionRuleTeams(teams, groupOrders, TeamIdSet{}, target, *competition,
                                                                   m_round, *rule);
        if (std::find(teams.begin(), teams.end(), human) != teams.end()) SetOutcomeFlag(*rule, result, side);
    }
}

// Asks each rule of the round which of the two finalists it would move, with the team as winner
// for result 0 and as loser for any other value.
void MatchAdmin::MarkKnockoutOutcomes(uint16_t team, int32_t result, int32_t side) {
    CompHuman* competition = FixtureCompetition(m_compId);
    if (competition == nullptr || m_round >= competition->GetNumRounds()) return;
    const uint16_t opponent = team == m_homeTeamId ? m_awayTeamId : m_homeTeamId;
    const RoundDesc& round = *competition->GetDescription()->GetRound(m_round);
    for (const PromotionParams* rule : round.promotionRules) {
        const uint16_t moved = result == 0 ? OrderKnockoutOutcome(team, opponent, *rule)
                                           : OrderKnockoutOutcome(opponent, team, *rule);
        if (moved == team) SetOutcomeFlag(*rule, result, side);
    }
}

// Picks the finalist a rule applies to. Some rule numbers name the winner or the loser outright,
// while 18 and 30 start from the winner and pass the place on to the loser under a condition.
uint16_t MatchAdmin::OrderKnockoutOutcome(uint16_t winner, uint16_t loser, const PromotionParams& rule) const {
    switch (rule.rule) {
        case 13: case 21: case 28: case 35: return winner;
        case 14: case 22: case 29: case 34: return loser;
        case 18: {
            if (rule.compId == kNoCompetition) return winner;
            Competition* target = gpSeason->GetCompetition(rule.compId);
            if (target == nullptr || target->GetCompId() != rule.compId) return winner;
            TeamIdSet teams;
            target->GetRoundTeams(teams, rule.roundId);
            // A winner already in the target round does not need the place, so it goes to the
            // loser. Without a usable target this cannot be checked and the winner keeps it.
            return teams.count(winner) == 0 ? winner : loser;
        }
        case 30: {
            Competition* source = gpSeason->GetCompetition(m_compId);
            if (source == nullptr) return winner;
            const TeamIdSet excluded = gpSeason->GetTeamMover().GetRuleExclusions(*gpSeason, *source, rule);
            // Here the place passes on when the winner is among the teams the rule excludes.
            return excluded.count(winner) != 0 ? loser : winner;
        }
        default: return kNoTeam;
    }
}

// The end of play is not enough: a pending replay keeps the match open, and a two-legged one
// counts only once the tie itself is decided.
bool MatchAdmin::IsKnockoutMatchDecided() const {
    return m_roundType == RoundDesc::kKnockout && m_periodCode == kPeriodMatchOver && !m_replayNeeded &&
           (!m_twoLegged || m_tieDecided);
}

// Outside leagues this asks whether a final has been decided. In a league it compares the actual
// result with the kind 3 flags InitialiseForMatch prepared, so that has to have run for this
// fixture. The call is not a pure query, as the league branch writes to the fixture.
bool MatchAdmin::DoesResultDecideCompetition() {
    if (!m_leagueCompetition) return m_finalMatch && IsKnockoutMatchDecided();
    // Kept as the league flow has it: the result goes into the fixture here.
    StoreResultInFixture();
    if (m_fixture >= unsigned(AllMatches::kCapacity)) return false;
    const Match& f = gAllMatches[m_fixture];
    // Read only after the result is stored, since the winner comes from the fixture and not from
    // this object.
    const uint16_t w = f.IsDrawn() ? kNoTeam : f.GetWinner();
    const bool hh = gpSeason->IsHumanTeam(m_homeTeamId), ha = gpSeason->IsHumanTeam(m_awayTeamId);
    // Each side looks up the result from its own view: a home win is row 0 for the home team and
    // row 2 for the away team. A human away team can therefore settle the league while losing, if
    // its defeat row was flagged.
    if (w == m_homeTeamId) return (hh && m_outcomeFlags[0][0][3]) || (ha && m_outcomeFlags[1][2][3]);
    if (w == m_awayTeamId) return (ha && m_outcomeFlags[1][0][3]) || (hh && m_outcomeFlags[0][2][3]);
    // No human test is needed here, because InitialiseForMatch fills the draw row for human sides
    // only.
    return m_homeGoals == m_awayGoals && (m_outcomeFlags[0][1][3] || m_outcomeFlags[1][1][3]);
}
