// When a round ends: which of its promotion rules apply at once and which
// wait for the season change, how each round type finds the teams of a
// rule, and the news and bookkeeping after the moves.
#include <algorithm>

#include "manage/competitions/Competition.h"
#include "manage/season/TeamMover.h"
#include "manage/transfers/TransfersMarket.h"

namespace {

// An unknown competition or round ranks 0 here, while an unknown target in DeferredRuleBefore
// ranks 1.
int RoundPriority(unsigned compId, unsigned round) {
    Competition* competition = compId == kNoCompetition ? nullptr : gpSeason->GetCompetition(compId);
    if (competition == nullptr || round >= competition->GetDescription()->GetNumRounds()) return 0;
    return competition->GetDescription()->GetRound(round)->priority;
}

}  // namespace

bool TeamMover::SeasonHasEnded() {
    return gpSeason->GetCurrentDayIndex() == gpSeason->GetLastDayIndex() && gpSeason->GetNextHumanMatchId() == -1;
}

void TeamMover::ResetDeferredRules() {
    m_count = 0;
    for (DeferredRule& entry : m_queue) entry = DeferredRule{};
}

void TeamMover::PushDeferredRule(const DeferredRule& entry) {
    // A full queue gives its last entry to the newcomer.
    if (m_count >= kMaxDeferredRules) m_count = kMaxDeferredRules - 1;
    m_queue[m_count++] = entry;
}

// Searches the list handed in, which may be that of the next season, whereas
// gpSeason->GetCompetition looks in the current one.
Competition* TeamMover::FindCompetition(const std::vector<Competition*>& competitions, unsigned id) {
    for (Competition* competition : competitions)
        if (competition->GetCompId() == id) return competition;
    return nullptr;
}

void TeamMover::ProcessRoundEnd(Competition& competition, unsigned round) {
    const CompDesc& desc = *competition.GetDescription();
    if (round >= desc.GetNumRounds()) return;
    // A tie-break round still has to settle this round's table.
    if (round + 1 < desc.GetNumRounds()) {
        const RoundDesc* next = desc.GetRound(round + 1);
        if (next->IsLeague() && static_cast<const LeagueRoundDesc*>(next)->isTieBreakRound) {
            // The order is computed and thrown away. No rule runs yet, because the rules of this
            // round wait until the tie-break round has ended.
            std::vector<TeamIdList> discarded;
            competition.GetGroupOrders(discarded, round);
            return;
        }
    }
    unsigned ruleRound = round;
    const RoundDesc* ended = desc.GetRound(round);
    // After a tie-break round the rules of the round before it apply: if round 3 is the tie-break,
    // the rules of round 2 run now.
    if (round > 0 && ended->IsLeague() && static_cast<const LeagueRoundDesc*>(ended)->isTieBreakRound) ruleRound = round - 1;

    RuleList now;
    for (const PromotionParams* rule : desc.GetRound(ruleRound)->promotionRules) {
        DeferredRule entry;
        entry.compId = competition.GetCompId();
        entry.roundIndex = static_cast<uint16_t>(ruleRound);
        entry.rule = *rule;
        if (rule->promotionType == 26 || rule->promotionType == 27) {
            PushDeferredRule(entry);
            continue;
        }
        if (rule->compId == kNoCompetition || rule->roundId == kNoRound) {
            now.push_back(rule);
            continue;
        }
        // A round already under way takes no new teams, so its rule waits for the season change. A
        // target that is not found is no reason to wait and goes on to the check below.
        Competition* target = gpSeason->GetCompetition(rule->compId);
        if (target != nullptr && rule->roundId < target->GetDescription()->GetNumRounds() &&
            target->HasRoundStarted(rule->roundId)) {
            PushDeferredRule(entry);
            continue;
        }
        // A competition that is not played out does not promote within itself.
        if (competition.HasFixtures() || rule->compId != competition.GetCompId()) now.push_back(rule);
    }
    ApplyRules(*gpSeason, competition, ruleRound, now);
}

// The season is where the teams are entered, the competition is where they come from. At a round's
// end both belong to the current season; from the queue, the season is the next one. A round type
// without a case below moves nobody.
void TeamMover::ApplyRules(SeasonAdmin& season, Competition& competition, unsigned round, const RuleList& rules) {
    if (rules.empty() || round >= competition.GetDescription()->GetNumRounds()) return;
    switch (competition.GetDescription()->GetRound(round)->roundType) {
    case RoundDesc::kLeague:
        ApplyLeagueRules(season, competition, round, rules);
        break;
    case RoundDesc::kKnockout:
    case RoundDesc::kKnockoutReplays:
        ApplyKnockoutRules(season, competition, round, rules);
        break;
    default:
        break;
    }
}

void TeamMover::ApplyLeagueRules(SeasonAdmin& season, Competition& competition, unsigned round, const RuleList& rules) {
    std::vector<TeamIdList> orders;
    competition.GetGroupOrders(orders, round);
    for (const PromotionParams* rule : rules) {
        TeamIdList teams;
        // The group orders are read once, but the exclusions are gathered anew for each rule,
        // after the previous rule's teams were entered, so the order of the rules matters.
        GetLeagueRuleTeams(teams, orders, competition, round, season, *rule);
        EnterRuleTeams(season, teams, *rule, &competition, round);
        PostRuleUpdates(teams, *rule, competition, round);
    }
}

void TeamMover::ApplyKnockoutRules(SeasonAdmin& season, Competition& competition, unsigned round, const RuleList& rules) {
    for (const PromotionParams* rule : rules) {
        TeamIdList teams;
        GetKnockoutRoundPromotionRuleTeams(teams, &season, competition, round, *rule);
        EnterRuleTeams(season, teams, *rule, nullptr, kNoRound);
        PostRuleUpdates(teams, *rule, competition, round);
    }
}

void TeamMover::GetLeagueRuleTeams(TeamIdList& teams, const std::vector<TeamIdList>& orders, Competition& competition,
                                   unsigned round, SeasonAdmin& season, const PromotionParams& rule) {
    const TeamIdSet excluded = GetRuleExclusions(season, competition, rule);
    Competition* target = rule.compId != kNoCompetition && rule.roundId != kNoRound
                              ? FindCompetition(season.GetCompetitions(), rule.compId)
                              : nullptr;
    GetLeagueRoundPromotionRuleTeams(teams, orders, excluded, target, competition, round, rule);
}

TeamIdSet TeamMover::GetRuleExclusions(SeasonAdmin& season, Competition& competition, const PromotionParams& rule) const {
    if (rule.compId == kNoCompetition || rule.roundId == kNoRound) return {};
    TeamIdSet teams = GetExcludedTeams(season, competition, rule);
    Competition* target = FindCompetition(season.GetCompetitions(), rule.compId);
    // The target round's own teams are excluded as well, even under rule 15, for which
    // GetExcludedTeams gives nothing. Without this a team could be picked for a round it is
    // already in.
    if (target != nullptr && rule.roundId < target->GetDescription()->GetNumRounds()) target->GetRoundTeams(teams, rule.roundId);
    teams.erase(kNoTeam);
    return teams;
}

TeamIdSet TeamMover::GetExcludedTeams(SeasonAdmin& season, Competition& competition, const PromotionParams& rule) const {
    TeamIdSet teams;
    if (rule.rule == 15) return teams;
    Competition* target = FindCompetition(season.GetCompetitions(), rule.compId);
    if (target == nullptr) return teams;
    const CompDesc& targetDesc = *target->GetDescription();
    // Within the current season a move inside one exclusive set adds no exclusions here, because
    // the set includes the source competition and would shut out the very teams to be moved. For
    // another season, the teams already placed in the set do count.
    if (SameExclusiveSet(targetDesc, *competition.GetDescription()) && &season == gpSeason) return teams;
    for (Competition* other : season.GetCompetitions())
        if (SameExclusiveSet(*other->GetDescription(), targetDesc)) other->GetAllTeams(teams);
    teams.erase(kNoTeam);
    return teams;
}

void TeamMover::PostRuleUpdates(const TeamIdList& teams, const PromotionParams& rule, Competition& competition,
                                unsigned round) {
    if (rule.promotionType == 6) return;
    // Once the season has ended, updates are held back unless m_flag is set. PromoteToNextSeason
    // then posts nothing, while PromoteToNextSeasonDummy does.
    if (m_flag == 0 && SeasonHasEnded()) return;
    for (uint16_t team : teams) {
        if (gpSeason->IsHumanTeam(team)) AddMoveNews(rule, competition.GetCompId(), round, team);
        // News goes to human teams in whatever mode. Money and honours need mode 1 but go to human
        // and other teams alike, and money also needs market state 0.
        if (gpSeason->GetMode() != 1) continue;
        if (TransfersMarket::m_transfersMarketState == 0) PayMoveMoney(rule, competition.GetCompId(), round, team);
        AddMoveHonours(rule, competition.GetCompId(), round, team);
    }
}

bool TeamMover::DeferredRuleBefore(const DeferredRule& a, const DeferredRule& b) {
    auto targetPriority = [](const DeferredRule& e) {
        if (e.rule.compId == kNoCompetition) return 1;
        Competition* target = gpSeason->GetCompetition(e.rule.compId);
        if (target == nullptr || e.rule.roundId >= target->GetDescription()->GetNumRounds()) return 1;
        return static_cast<int>(target->GetDescription()->GetRound(e.rule.roundId)->priority);
    };
    const int ta = targetPriority(a), tb = targetPriority(b);
    // The higher target priority goes first, then the higher source priority. Full ties keep their
    // queue order through the stable sort in ApplyQueue.
    if (ta != tb) return ta > tb;
    return RoundPriority(a.compId, a.roundIndex) > RoundPriority(b.compId, b.roundIndex);
}

void TeamMover::ApplyQueue(SeasonAdmin& next) {
    // Sorting a copy leaves the queue as it was, and the rule pointers collected below stay valid
    // because the copy no longer changes.
    std::vector<DeferredRule> sorted(m_queue, m_queue + m_count);
    std::stable_sort(sorted.begin(), sorted.end(), DeferredRuleBefore);
    for (size_t first = 0; first < sorted.size();) {
        size_t end = first;
        RuleList rules;
        // Just neighbours in the sorted list are joined. If one round has rules with target
        // priorities 5 and 3 and another round has one with 4, the first round is applied twice,
        // with the other in between.
        while (end < sorted.size() && sorted[end].compId == sorted[first].compId &&
               sorted[end].roundIndex == sorted[first].roundIndex)
            rules.push_back(&sorted[end++].rule);
        Competition* competition = gpSeason->GetCompetition(sorted[first].compId);
        if (competition != nullptr) ApplyRules(next, *competition, sorted[first].roundIndex, rules);
        first = end;
    }
}

void TeamMover::PromoteToNextSeason(SeasonAdmin& next) {
    ApplyQueue(next);
    ResetDeferredRules();
}

void TeamMover::PromoteToNextSeasonDummy(SeasonAdmin& next) {
    // The flag lets news and payments through even after the season has ended, and must be cleared
    // again for the real run. The queue is not reset, so PromoteToNextSeason can still apply the
    // same rules.
    m_flag = 1;
    ApplyQueue(next);
    m_flag = 0;
}
