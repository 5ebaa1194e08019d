// What a team's move means, by the rule's promotion type: a competition news
// story, prize or entry money, and an entry in the season's honours list.
#include "data/Currency.h"
#include "data/StatsDatabase.h"
#include "manage/competitions/Competition.h"
#include "manage/season/News.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/season/TeamMover.h"
#include "manage/transfers/TransfersManager.h"

namespace {

// The lookup goes to the season that gpSeason points to, even when the move being described leads
// into the next one. kNoCompetition answers null without a lookup, so callers need a single null
// test.
Competition* Find(unsigned id) { return id == kNoCompetition ? nullptr : gpSeason->GetCompetition(id); }

// Answers 0 for a competition that is not found and for a round past its last one, so a rule may
// be asked about before its ids have been checked.
int RoundType(unsigned compId, unsigned round) {
    Competition* c = Find(compId);
    if (c == nullptr || round >= c->GetDescription()->GetNumRounds()) return 0;
    return c->GetDescription()->GetRound(round)->roundType;
}
bool IsLeagueRound(unsigned compId, unsigned round) { return RoundType(compId, round) == RoundDesc::kLeague; }
bool IsKnockoutRound(unsigned compId, unsigned round) { return RoundType(compId, round) == RoundDesc::kKnockout; }

bool HasFixtures(unsigned compId) {
    Competition* c = Find(compId);
    return c != nullptr && c->HasFixtures();
}

// One-based place in the source round's standing; 100 when absent.
int TeamPosition(unsigned compId, unsigned round, uint16_t team) {
    Competition* c = Find(compId);
    // 99 is the zero-based index kept when the order list does not hold the team; the closing plus
    // one turns it into 100, just as index 0 becomes place 1.
    unsigned position = 99;
    if (c != nullptr && round < c->GetDescription()->GetNumRounds()) {
        // The cast relies on a competition with fixtures being a CompHuman, whose round can answer
        // the place itself. One without fixtures only gives an order, which is searched.
        if (c->HasFixtures()) {
            auto& human = static_cast<CompHuman&>(*c);
            position = human.GetRound(round).GetTeamPosition(team, human);
        } else {
            TeamIdList order;
            c->GetRoundOrder(order, round);
            for (size_t i = 0; i < order.size(); ++i)
                if (order[i] == team) position = static_cast<unsigned>(i);
        }
    }
    return static_cast<int>(position) + 1;
}

// One-based place in the first group order of the source round; 0 when
// absent.
int GroupPlace(unsigned compId, unsigned round, uint16_t team) {
    // Only the first group is searched, so a team of a second group also gets 0. Unlike
    // TeamPosition, absence is 0 here and not 100.
    Competition* c = Find(compId);
    if (c == nullptr || round >= c->GetDescription()->GetNumRounds()) return 0;
    std::vector<TeamIdList> orders;
    c->GetGroupOrders(orders, round);
    if (orders.empty()) return 0;
    for (size_t i = 0; i < orders[0].size(); ++i)
        if (orders[0][i] == team) return static_cast<int>(i) + 1;
    return 0;
}

bool IsInCompetition(unsigned compId, uint16_t team) {
    Competition* c = Find(compId);
    if (c == nullptr) return false;
    TeamIdSet teams;
    c->GetAllTeams(teams);
    return teams.count(team) != 0;
}

// A team of the first human team's country.
bool IsCompatriot(uint16_t team) {
    // Without a first human team the id is negative and no team counts as a compatriot, which
    // leaves out the honours that depend on the country.
    const int16_t first = TransfersMarket::GetPlayer1TeamId();
    if (first < 0) return false;
    return gStatsDatabase.GetTeamStats(static_cast<int16_t>(team)).countryId ==
           gStatsDatabase.GetTeamStats(first).countryId;
}

// The world-club title: the winner of competition 6's table for 91, of
// competition 70's round 3 for 89.
bool IsSpecialWinner(unsigned sourceId, uint16_t team) {
    if (sourceId == 91) {
        Competition* c = Find(6);
        if (c == nullptr) return false;
        std::vector<TeamIdList> orders;
        c->GetGroupOrders(orders, 0);
        return !orders.empty() && !orders[0].empty() && orders[0][0] == team;
    }
    if (sourceId == 89) {
        Competition* c = Find(70);
        // Round 3 is the fourth round, so the competition needs at least four. An empty winners
        // list, like an empty table above, answers false instead of being read.
        if (c == nullptr || c->GetDescription()->GetNumRounds() <= 3) return false;
        TeamIdList winners;
        c->GetRoundWinners(winners, 3);
        return !winners.empty() && winners[0] == team;
    }
    return false;
}

// The amounts are in thousands, since PayMoveMoney multiplies them by 1000. A competition that is
// not found gives 0, which there means that nothing is paid.
uint32_t EntryMoney(unsigned compId) {
    Competition* c = Find(compId);
    return c != nullptr ? c->GetDescription()->entryMoney : 0;
}
uint32_t WinMoney(unsigned compId) {
    Competition* c = Find(compId);
    return c != nullptr ? c->GetDescription()->winMoney : 0;
}

}  // namespace

// The story is allocated before the type is known, and each case either fills in its text or
// clears posted. A new case must do one of the two, or a story without text is posted. Several
// cases also record a trophy, so the call changes the season's statistics as well as the news.
void TeamMover::AddMoveNews(const PromotionParams& rule, unsigned sourceId, unsigned sourceRound, uint16_t team) {
    const uint16_t source = static_cast<uint16_t>(sourceId), target = rule.compId;
    auto* story = new CompetitionBigNewsStory();
    bool posted = true;
    switch (rule.promotionType) {
    case 1:
        story->SetPositionTwoCompText744(TeamPosition(sourceId, sourceRound, team), source, target);
        break;
    case 2: {
        // A target that is not found takes the league text as well, because the type can only be
        // tested on an existing competition.
        Competition* t = Find(target);
        if (t != nullptr && t->GetDescription()->competitionType == 6) story->SetMoneyText(758, -1, 0);
        else story->SetLeagueText757(target);
        break;
    }
    case 3:
    case 4:
    case 32:
    case 39:
    case 40:
        // After the season's end the text speaks of next season and the source round no longer
        // matters. Before it, only a move out of a league round is told, with the phase of the
        // target round, or 0 if the target lacks that round.
        if (SeasonHasEnded()) {
            story->SetNextSeasonCompText726(target);
        } else if (IsLeagueRound(sourceId, sourceRound)) {
            Competition* t = Find(target);
            const int32_t phase = t != nullptr && rule.roundId < t->GetDescription()->GetNumRounds()
                                      ? t->GetDescription()->GetRound(rule.roundId)->roundPhase
                                      : 0;
            story->SetTeamRoundText(target, phase, team);
        } else {
            posted = false;
        }
        break;
    case 5:
        story->SetTwoCompText725(source, target);
        break;
    case 7:
        // Leaving the switch here skips the trophy too: for a knockout source this type neither
        // posts a story nor records a win.
        if (IsKnockoutRound(sourceId, sourceRound)) {
            posted = false;
            break;
        }
        story->SetCompetitionWonText(source, team);
        gSeasonStatistics.RecordTrophy(source, team);
        break;
    case 11:
        story->SetTwoCompText743(source, target);
        gSeasonStatistics.RecordTrophy(source, team);
        break;
    case 12:
        story->SetPositionCompText745(TeamPosition(sourceId, sourceRound, team), source);
        break;
    case 13:
        if (IsLeagueRound(sourceId, sourceRound)) story->SetSeasonText746(source);
        else posted = false;
        break;
    case 14:
        // PayMoveMoney holds back type 14 under the same condition, a human team coming from a
        // knockout round. For the others only the special winner gets the trophy; the rest get a
        // plain season text.
        if (gpSeason->IsHumanTeam(team) && IsKnockoutRound(sourceId, sourceRound)) {
            posted = false;
        } else if (IsSpecialWinner(sourceId, team)) {
            story->SetSeasonText748(source);
            gSeasonStatistics.RecordTrophy(source, team);
        } else {
            story->SetSeasonText747(source);
        }
        break;
    case 18:
        story->SetMoneyText(751, -1, 0);
        break;
    case 22:
        story->SetMoneyText(759, -1, 0);
        break;
    case 23:
        // A season starting in 2002 gives 2003 and text 760; one starting in 2003 gives 2004 and
        // text 759.
        story->SetMoneyText(gpSeason->GetSeasonStartYear() + 1 < 2004 ? 760 : 759, -1, 0);
        break;
    case 24:
        story->SetMoneyText(761, -1, 0);
        gSeasonStatistics.RecordTrophy(source, team);
        break;
    case 25:
        story->SetMoneyText(762, 742, CurrencyLogic::GetDefaultStartingBalance());
        gSeasonStatistics.RecordTrophy(source, team);
        break;
    case 26:
        story->SetNextSeasonCompText872(target);
        break;
    case 27:
        story->SetMoneyText(763, -1, 0);
        break;
    case 28:
        if (IsKnockoutRound(sourceId, sourceRound)) {
            posted = false;
            break;
        }
        story->SetTwoCompText724(source, target);
        gSeasonStatistics.RecordTrophy(source, team);
        break;
    case 29:
        story->SetMoneyText(755, -1, 0);
        break;
    case 33:
        story->SetTeamPositionText(TeamPosition(sourceId, sourceRound, team), source, team);
        break;
    case 35:
        story->SetQualificationText(source, static_cast<int32_t>(sourceRound), rule, team);
        break;
    case 36:
        story->SetTeamCompText727(source, team);
        break;
    case 37:
        story->SetPositionSeasonText925(GroupPlace(sourceId, sourceRound, team), source);
        break;
    case 38:
        story->SetPositionSeasonText926(GroupPlace(sourceId, sourceRound, team), source);
        break;
    default:
        posted = false;
        break;
    }
    // AddStory receives the pointer, so only a story that is not posted is deleted here.
    if (posted) NewsManager::AddStory(story);
    else delete story;
}

// The type chooses a base amount in thousands, and 0 ends the call. Every team that is paid gets
// the money in its bank balance; a human team also gets a news story and entries in the season's
// income and the financial records.
void TeamMover::PayMoveMoney(const PromotionParams& rule, unsigned sourceId, unsigned sourceRound, uint16_t team) {
    const bool human = gpSeason->IsHumanTeam(team);
    const bool humanInKnockout = human && IsKnockoutRound(sourceId, sourceRound);
    uint32_t base = 0;
    switch (rule.promotionType) {
    case 1:
    case 11:
        base = EntryMoney(rule.compId);
        break;
    case 3:
    case 4:
    case 26:
    case 32:
        // These types pay entry money only for moves made once the season has ended; the same move
        // during the season pays nothing.
        if (SeasonHasEnded()) base = EntryMoney(rule.compId);
        break;
    case 7:
    case 15:
    case 16:
        if (!humanInKnockout) base = WinMoney(sourceId);
        break;
    case 8:
        // A computer team already in the target competition gets no second entry fee. The question
        // goes to the current season's competition.
        if (!human && !IsInCompetition(rule.compId, team)) base = EntryMoney(rule.compId);
        break;
    case 14:
        // The sign is tested before the cast, because a negative number would become a huge
        // competition id. The prize is that competition's win money, not the source's.
        if (!humanInKnockout && rule.x >= 0 && IsSpecialWinner(sourceId, team)) base = WinMoney(static_cast<unsigned>(rule.x));
        break;
    case 21:
        if (!human) base = EntryMoney(rule.compId);
        break;
    case 27:
        // A fixed 100, which makes 100 * 1000 = 100000 before the currency conversion.
        base = 100;
        break;
    default:
        break;
    }
    if (base == 0) return;
    const uint32_t amount = CurrencyLogic::ConvertToGameCurrency(base * 1000u, true);
    gStatsDatabase.AddToTeamBankBalance(static_cast<int16_t>(team), amount);
    // Computer teams are done once their balance is raised; the story and the records below
    // describe the user's own finances.
    if (!human) return;
    auto* story = new FinancialNewsStory();
    story->SetMoneyText(739, -1, amount);
    NewsManager::AddStory(story);
    gSeasonStatistics.AddSeasonIncomings(amount);
    TransfersManager::m_financialInfo.AddPrizeMoney(amount);
}

// The first argument of Add is the kind of honour, the second the competition it is listed under.
// One move can add two entries (types 11 and 26) or none, when the competitions have no fixtures
// or the team is from another country.
void TeamMover::AddMoveHonours(const PromotionParams& rule, unsigned sourceId, unsigned sourceRound, uint16_t team) {
    (void)sourceRound;
    SeasonHonours& honours = gSeasonStatistics.GetSeasonHonours();
    const uint16_t source = static_cast<uint16_t>(sourceId), target = rule.compId;
    const int16_t id = static_cast<int16_t>(team);
    // The source is preferred and the target is the fallback, so the move is listed once even when
    // both have fixtures. With fixtures in neither, nothing is added.
    auto asTypeOne = [&] {
        if (HasFixtures(source)) honours.Add(3, source, id);
        else if (HasFixtures(target)) honours.Add(5, target, id);
    };
    auto asTypeFour = [&] {
        if (IsCompatriot(team)) honours.Add(2, target, id);
    };
    switch (rule.promotionType) {
    case 1:
    case 21:
        asTypeOne();
        break;
    case 2:
        if (HasFixtures(source)) honours.Add(6, source, id);
        else if (HasFixtures(target)) honours.Add(4, target, id);
        break;
    case 3:
        // Type 3 counts only for competition 18 and after the season's end, while type 4 below
        // takes any target at any time.
        if (target == 18 && SeasonHasEnded() && IsCompatriot(team)) honours.Add(2, 18, id);
        break;
    case 4:
        asTypeFour();
        break;
    case 7:
    case 17:
    case 28: {
        Competition* c = Find(source);
        // For competitions of type 4, a foreign winner is listed too when the first human team's
        // country takes part. The id is tested for a negative value before it is cast to unsigned.
        const bool userCountryIn = c != nullptr && c->GetDescription()->competitionType == 4 &&
                                   TransfersMarket::GetPlayer1TeamId() >= 0 &&
                                   gpSeason->IsCountryInCompetition(static_cast<uint16_t>(TransfersMarket::GetPlayer1TeamId()), *c);
        if (source == 18 || IsCompatriot(team) || userCountryIn) honours.Add(1, source, id);
        break;
    }
    case 8:
        // The same two conditions guard the entry money of type 8, so a computer team already in
        // the target gets neither. Type 9 differs in listing the move under the source.
        if (!gpSeason->IsHumanTeam(team) && !IsInCompetition(target, team) && HasFixtures(target)) honours.Add(5, target, id);
        break;
    case 9:
        if (!gpSeason->IsHumanTeam(team) && !IsInCompetition(target, team) && HasFixtures(source)) honours.Add(6, source, id);
        break;
    case 11:
        // A compatriot gets the win as kind 1 and then the move itself through asTypeOne; a
        // foreign team gets only the second.
        if (IsCompatriot(team)) honours.Add(1, source, id);
        asTypeOne();
        break;
    case 14:
        if (HasFixtures(source) && IsSpecialWinner(sourceId, team)) honours.Add(1, source, id);
        break;
    case 26:
        // Kind 7 is stored without a competition. The compatriot entry for the target is added on
        // top of it and does not depend on the source having fixtures.
        if (HasFixtures(source)) honours.Add(7, kNoCompetition, id);
        asTypeFour();
        break;
    case 27:
        if (HasFixtures(source)) honours.Add(7, kNoCompetition, id);
        break;
    default:
        break;
    }
}
