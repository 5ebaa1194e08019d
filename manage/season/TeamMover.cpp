// Choosing the teams of a promotion rule from a finished league or knockout
// round, and entering them into the rule's target round.
#include "manage/season/TeamMover.h"

#include <algorithm>

#include "manage/competitions/Competition.h"
#include "manage/competitions/FixtureScheduler.h"
#include "platform/Print.h"

namespace {

// The teams a call has taken so far, with those it may not take.
class Picker {
public:
    // Exclusions are copied into the taken set, so one test refuses both excluded and already
    // picked teams. Teams already in `out` are not looked at.
    Picker(TeamIdList& out, const TeamIdSet& excluded) : m_out(out), m_taken(excluded) {}

    bool IsTaken(uint16_t team) const { return m_taken.count(team) != 0; }
    void Take(uint16_t team) {
        m_out.push_back(team);
        m_taken.insert(team);
    }
    // Up to count untaken teams from index `from` in steps of `step` (+1 down
    // the table, -1 up it), stopping at the group's end.
    void TakeRun(const TeamIdList& group, int from, int step, int count) {
        // Only teams actually taken count towards `count`, so a taken team is passed over and the
        // next one fills its place: from A, B, C, D with B taken, two from the top gives A and C.
        // A start outside the group, or a count of 0 or less, takes nothing.
        for (int i = from, taken = 0; taken < count && i >= 0 && i < static_cast<int>(group.size()); i += step)
            if (!IsTaken(group[static_cast<size_t>(i)])) {
                Take(group[static_cast<size_t>(i)]);
                ++taken;
            }
    }

private:
    // The caller's own list, appended to in the order of picking; rules 10 and 33 read its growth
    // to see how many teams a run took.
    TeamIdList& m_out;
    TeamIdSet m_taken;
};

// A negative parameter counts as no teams.
int Count(int16_t value) { return value < 0 ? 0 : value; }

// Null for a group index the round does not have, which makes the rules naming one group pick
// nobody.
const TeamIdList* Group(const std::vector<TeamIdList>& orders, int index) {
    return index >= 0 && index < static_cast<int>(orders.size()) ? &orders[static_cast<size_t>(index)] : nullptr;
}

// The places a target round still has: its free slots when it is played out,
// else its NUMTEAMS less the teams already in it.
int FreePlaces(Competition& target, unsigned round) {
    if (round >= target.GetDescription()->GetNumRounds()) return 0;
    if (target.HasFixtures()) {
        // HasFixtures is what tells that the competition is a CompHuman, so this cast must stay
        // behind that test.
        CompRoundBase& r = static_cast<CompHuman&>(target).GetRound(round);
        int free = 0;
        for (unsigned s = 0; s < r.NumSlots(); ++s)
            if (r.Slot(s) == kNoTeam) ++free;
        return free;
    }
    // A set counts each team once, and kNoTeam is dropped so that an empty place is not taken for
    // a team. With NUMTEAMS 20 and 17 teams entered, 3 places are left.
    TeamIdSet in;
    target.GetRoundTeams(in, round);
    in.erase(kNoTeam);
    return static_cast<int>(target.GetDescription()->GetRound(round)->GetNumTeams()) - static_cast<int>(in.size());
}

// False also for a null target or a round it does not have; rule 18 then goes on with the winner.
bool InTargetRound(Competition* target, unsigned round, uint16_t team) {
    if (target == nullptr || round >= target->GetDescription()->GetNumRounds()) return false;
    TeamIdSet in;
    target->GetRoundTeams(in, round);
    return in.count(team) != 0;
}

// A target competition that is played out and whose target round has no
// fixtures yet gets its ties made before a winner goes there.
void PrepareKnockoutTarget(Competition& source, Competition* target, unsigned round) {
    if (!source.HasFixtures() || target == nullptr || !target->HasFixtures()) return;
    if (round >= target->GetDescription()->GetNumRounds() || target->GetDescription()->GetRound(round)->IsLeague()) return;
    auto& human = static_cast<CompHuman&>(*target);
    // Ties are made only while the round has none, so a second winner sent to the same round does
    // not have them generated again.
    if (human.GetRound(round).Fixtures().empty()) FixtureScheduler::GenerateKnockoutRound(human, round);
}

}  // namespace

// Each list in `orders` is one group's table, best team first, and the meaning of x and y changes
// with the rule. Picks are appended to `teams`. Cases that use `pick` respect the exclusions;
// those that push into `teams` directly (15, 18, 19, 20 and 23) do not. An unknown rule adds
// nobody.
void TeamMover::GetLeagueRoundPromotionRuleTeams(TeamIdList& teams, const std::vector<TeamIdList>& orders,
                                                 const TeamIdSet& excluded, Competition* target, Competition& source,
                                                 unsigned round, const PromotionParams& rule) {
    Picker pick(teams, excluded);
    const int x = rule.x, y = rule.y;
    switch (rule.rule) {
    // Rule 36 picks like rule 1, and 37 like rule 5; they differ in EnterRuleTeams, where they
    // also carry points over.
    case 1:
    case 36:
        for (const TeamIdList& g : orders) pick.TakeRun(g, 0, 1, Count(rule.x));
        break;
    case 2:
        // Runs up from the last place, so the bottom team is entered first.
        for (const TeamIdList& g : orders) pick.TakeRun(g, static_cast<int>(g.size()) - 1, -1, Count(rule.x));
        break;
    case 3:
        if (const TeamIdList* g = Group(orders, y)) pick.TakeRun(*g, 0, 1, Count(rule.x));
        break;
    case 4:
        if (const TeamIdList* g = Group(orders, y)) pick.TakeRun(*g, static_cast<int>(g->size()) - 1, -1, Count(rule.x));
        break;
    case 5:
    case 37:
        // x is a place counted from 0, and a taken team there passes the place down: with x = 1
        // and B taken, A, B, C, D gives C.
        for (const TeamIdList& g : orders) pick.TakeRun(g, x, 1, 1);
        break;
    case 6:
        // Here x counts up from the bottom: in a group of 20, x = 2 starts at index 17 and moves
        // up past taken teams.
        for (const TeamIdList& g : orders) pick.TakeRun(g, static_cast<int>(g.size()) - 1 - x, -1, 1);
        break;
    case 7:
        if (const TeamIdList* g = Group(orders, y)) pick.TakeRun(*g, x, 1, 1);
        break;
    case 8:
        if (const TeamIdList* g = Group(orders, y)) pick.TakeRun(*g, static_cast<int>(g->size()) - 1 - x, -1, 1);
        break;
    case 9:
        for (const TeamIdList& g : orders) pick.TakeRun(g, y, 1, Count(rule.x));
        break;
    case 10: {
        // x is a total over all groups, not a number for each: with x = 5 and only 3 untaken teams
        // in the first group, the second is asked for 2.
        int left = Count(rule.x);
        for (const TeamIdList& g : orders) {
            const size_t before = teams.size();
            pick.TakeRun(g, 0, 1, left);
            left -= static_cast<int>(teams.size() - before);
        }
        break;
    }
    case 12:
        for (const TeamIdList& g : orders)
            for (uint16_t team : g)
                if (gpSeason->IsHumanTeam(team) && !pick.IsTaken(team)) pick.Take(team);
        break;
    case 15:
        if (!orders.empty() && !orders[0].empty()) teams.push_back(orders[0][0]);
        break;
    case 16:
        // x names the group here, and the count is whatever the target round still has room for,
        // worked out once before the first pick.
        if (const TeamIdList* g = Group(orders, x); g != nullptr && target != nullptr)
            pick.TakeRun(*g, 0, 1, FreePlaces(*target, rule.roundId));
        break;
    case 24:
        if (const TeamIdList* g = Group(orders, x); g != nullptr && target != nullptr)
            pick.TakeRun(*g, static_cast<int>(g->size()) - 1, -1, FreePlaces(*target, rule.roundId));
        break;
    case 18: {
        if (orders.empty() || orders[0].empty()) break;
        const uint16_t winner = orders[0][0];
        // The winner goes through unless he is already in the target round, when the runner-up
        // goes instead. Promotion type 14 sends the winner in either case. The target's ties must
        // exist before a winner is sent there.
        if (rule.promotionType == 14 || !InTargetRound(target, rule.roundId, winner)) {
            PrepareKnockoutTarget(source, target, rule.roundId);
            teams.push_back(winner);
        } else if (orders[0].size() > 1) {
            teams.push_back(orders[0][1]);
        }
        break;
    }
    case 19:
    case 20: {
        TeamIdList order;
        if (source.HasFixtures()) source.GetSplitLeagueOrder(order);
        else if (!orders.empty()) order = orders[0];
        // Limiting n to the table's size keeps `end() - n` and the indices inside the list. With
        // A, B, C, D and x = 2, rule 19 gives C, D and rule 20 gives B, A.
        const int n = std::min(Count(rule.x), static_cast<int>(order.size()));
        if (rule.rule == 19)
            teams.insert(teams.end(), order.end() - n, order.end());
        else
            for (int i = n - 1; i >= 0; --i) teams.push_back(order[static_cast<size_t>(i)]);
        break;
    }
    case 23:
        if (!source.HasFixtures()) break;
        // Looks at places y to y + x - 1 of each group and keeps the human teams among them, so
        // fewer than x may come out.
        for (const TeamIdList& g : orders)
            for (int i = std::max(y, 0); i < y + x && i < static_cast<int>(g.size()); ++i)
                if (gpSeason->IsHumanTeam(g[static_cast<size_t>(i)])) teams.push_back(g[static_cast<size_t>(i)]);
        break;
    case 25:
        // Takes nobody until the season's year offset has reached y.
        if (!source.HasFixtures() || gpSeason->GetYearOffset() < y) break;
        for (const TeamIdList& g : orders) {
            // The last x places are a fixed window in table order: a taken team inside it is not
            // made up for by one from higher up, unlike rule 2.
            const int first = std::max(static_cast<int>(g.size()) - Count(rule.x), 0);
            for (int i = first; i < static_cast<int>(g.size()); ++i)
                if (!pick.IsTaken(g[static_cast<size_t>(i)])) pick.Take(g[static_cast<size_t>(i)]);
        }
        break;
    case 26: {
        TeamIdList order;
        source.GetDisciplineOrder(order);
        pick.TakeRun(order, 0, 1, Count(rule.x));
        break;
    }
    case 27: {
        const TeamIdList* g = Group(orders, y);
        if (g == nullptr) break;
        // Draws from a copy without putting teams back. A taken team leaves the pool without
        // counting as drawn, so the loop ends when x teams are found or the pool is empty.
        TeamIdList pool = *g;
        for (int drawn = 0; drawn < Count(rule.x) && !pool.empty();) {
            const size_t index = static_cast<size_t>(SeasonRand(static_cast<int>(pool.size())));
            const uint16_t team = pool[index];
            pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(index));
            if (pick.IsTaken(team)) continue;
            pick.Take(team);
            ++drawn;
        }
        break;
    }
    case 31:
    case 32: {
        TeamIdList order;
        source.GetRoundOrder(order, round);
        // These rules use one order for the whole round instead of the groups; y is how many
        // places to skip, from the top for 31 and from the bottom for 32.
        if (rule.rule == 31) pick.TakeRun(order, std::max(y, 0), 1, Count(rule.x));
        else pick.TakeRun(order, static_cast<int>(order.size()) - 1 - std::max(y, 0), -1, Count(rule.x));
        break;
    }
    case 33:
        // Finds a single team: it starts at place x of group y and, if nobody there is free, tries
        // each later group from its top. With y = 1 and x = 2, group 1 is searched from index 2,
        // then group 2 from index 0.
        for (int g = y, from = x; g >= 0 && g < static_cast<int>(orders.size()); ++g, from = 0) {
            const size_t before = teams.size();
            pick.TakeRun(orders[static_cast<size_t>(g)], from, 1, 1);
            if (teams.size() != before) break;
        }
        break;
    default:
        break;
    }
}

// Selects from the round's winners or losers and appends them to `teams`. When a selected team may
// not take the place, the rule is turned into a league rule and applied at once, and `teams` is
// left as it was.
void TeamMover::GetKnockoutRoundPromotionRuleTeams(TeamIdList& teams, SeasonAdmin* season, Competition& source,
                                                   unsigned round, const PromotionParams& rule) {
    const TeamIdSet excluded = season != nullptr ? GetRuleExclusions(*season, source, rule) : TeamIdSet{};
    Competition* target = season != nullptr && rule.compId != kNoCompetition
                              ? FindCompetition(season->GetCompetitions(), rule.compId)
                              : nullptr;
    TeamIdList winners, losers;
    source.GetRoundWinners(winners, round);
    source.GetRoundLosers(losers, round);
    TeamIdList selected;
    bool replace = false;
    switch (rule.rule) {
    case 13:
    case 35:
        selected = winners;
        break;
    case 14:
    case 34:
        selected = losers;
        break;
    case 18:
        if (winners.empty()) break;
        // The same choice as in the league version: a winner already in the target round gives way
        // to the first loser.
        if (rule.compId != kNoCompetition && InTargetRound(target, rule.roundId, winners[0])) {
            if (!losers.empty()) selected.push_back(losers[0]);
        } else {
            PrepareKnockoutTarget(source, target, rule.roundId);
            selected.push_back(winners[0]);
        }
        break;
    case 21:
    case 22:
        // Without fixtures both rules read the round's order alike, taking x teams from place y
        // on.
        if (source.HasFixtures()) {
            selected = rule.rule == 21 ? winners : losers;
        } else {
            TeamIdList order;
            source.GetRoundOrder(order, round);
            for (int i = std::max<int>(rule.y, 0), n = 0; n < Count(rule.x) && i < static_cast<int>(order.size()); ++i, ++n)
                selected.push_back(order[static_cast<size_t>(i)]);
        }
        break;
    case 28:
    case 29: {
        const TeamIdList& from = rule.rule == 28 ? winners : losers;
        // Only the first team is considered; if there is none, or it is excluded, the place goes
        // to a league.
        if (from.empty() || excluded.count(from[0]) != 0) replace = true;
        else selected.push_back(from[0]);
        break;
    }
    case 30:
        selected = winners;
        if (!winners.empty() && excluded.count(winners[0]) != 0) selected.insert(selected.end(), losers.begin(), losers.end());
        break;
    default:
        break;
    }

    // Keeps the original target and promotion type, so the substitute lands where the selected
    // team would have; the rule and x are filled in below.
    PromotionParams replacement(0, rule.compId, rule.roundId, rule.promotionType, 0, 0);
    // A played-out round qualifies only with a single selected team, while one without fixtures
    // may replace several. One excluded team replaces the whole selection: with two selected and
    // one excluded, x becomes 2 and neither is entered.
    if ((rule.rule == 13 || rule.rule == 14 || rule.rule == 34) && rule.compId != kNoCompetition &&
        (selected.size() == 1 || !source.HasFixtures()) &&
        std::any_of(selected.begin(), selected.end(), [&](uint16_t t) { return excluded.count(t) != 0; })) {
        // Losers of rule 14 are replaced from the bottom of a league group, the others from the
        // top.
        replacement.rule = rule.rule == 14 ? 4 : 3;
        replacement.x = static_cast<int16_t>(selected.size());
        replace = true;
    } else if (replace) {
        replacement.rule = 31;
        replacement.x = 1;
    }
    if (!replace) {
        teams.insert(teams.end(), selected.begin(), selected.end());
        return;
    }
    // The place passes to the best untaken team of a league, at once.
    if (season == nullptr) return;
    // For rules that can be replaced, x and y name the substitute league and its round; -1 means
    // the source itself and round 0.
    Competition* league = rule.x == -1 ? &source : FindCompetition(gpSeason->GetCompetitions(), static_cast<unsigned>(rule.x));
    if (league == nullptr) return;
    const unsigned leagueRound = rule.y == -1 ? 0u : static_cast<unsigned>(rule.y);
    if (leagueRound >= league->GetDescription()->GetNumRounds()) return;
    ApplyLeagueRules(*season, *league, leagueRound, {&replacement});
}

// Enters the teams first, then for rules 36 and 37 sets the points they bring along, which happens
// only when the target is played out.
void TeamMover::EnterRuleTeams(SeasonAdmin& season, const TeamIdList& teams, const PromotionParams& rule,
                               Competition* source, unsigned round) {
    if (rule.compId == kNoCompetition || rule.roundId == kNoRound) return;
    Competition* target = FindCompetition(season.GetCompetitions(), rule.compId);
    // One bit for each competition id, so the message is printed once per missing competition: id
    // 75 uses byte 9, bit 3.
    if (target == nullptr) {
        // A season without the rule's target: nothing is entered.
        uint8_t& reported = m_reportedMissing[rule.compId / 8];
        const uint8_t bit = static_cast<uint8_t>(1u << (rule.compId % 8));
        if ((reported & bit) == 0) {
            reported = static_cast<uint8_t>(reported | bit);
            platform::Printf("Promotion: the season has no competition %u; its rule enters nobody\n", rule.compId);
        }
        return;
    }
    if (rule.roundId >= target->GetDescription()->GetNumRounds()) return;
    target->AddTeams(teams, rule.roundId);
    if ((rule.rule != 36 && rule.rule != 37) || !target->HasFixtures()) return;
    std::vector<TableTeam> rows;
    // Rule 36 carries half the points of the source's table, rounded down: 33 points become 16.
    // Without a played-out source the rows stay empty and nothing is carried.
    if (rule.rule == 36 && source != nullptr && source->HasFixtures()) {
        auto& human = static_cast<CompHuman&>(*source);
        human.GetRound(round).GetTable(rows, human, 0);
    }
    for (uint16_t team : teams) {
        if (rule.rule == 37) {
            // Rule 37 ignores earlier results and gives each team the same points, the low byte of
            // y.
            season.SetCarriedPoints(static_cast<int16_t>(team), static_cast<uint8_t>(rule.y & 0xFF));
            continue;
        }
        // A team outside the source's table carries nothing.
        for (const TableTeam& row : rows)
            if (row.teamId == team) season.SetCarriedPoints(static_cast<int16_t>(team), static_cast<uint8_t>(row.points / 2));
    }
}
