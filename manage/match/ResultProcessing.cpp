// After a simulated fixture: the tie is completed, the season statistics get
// the players' records, and a decided knockout round's rules become news,
// trophies and prize money for the human team; the result goes into the
// fixture last.
#include <cmath>

#include "data/Currency.h"
#include "data/MatchData.h"
#include "data/StatsDatabase.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"
#include "manage/match/MatchAdmin.h"
#include "manage/season/News.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/transfers/TransfersManager.h"
#include "manage/transfers/TransfersMarket.h"

namespace {

// Gives null for kNoCompetition, for an id the season does not hold, and when the object found
// carries a different id. Callers therefore need only a null check before using the result.
Competition* SeasonCompetition(unsigned id) {
    if (id == kNoCompetition) return nullptr;
    Competition* competition = gpSeason->GetCompetition(id);
    return competition != nullptr && competition->GetCompId() == id ? competition : nullptr;
}

// A null competition counts as not holding the team, so callers can pass a target that was not
// found.
bool HasTeam(Competition* competition, uint16_t team) {
    if (competition == nullptr) return false;
    TeamIdSet teams;
    competition->GetAllTeams(teams);
    return teams.count(team) != 0;
}

// Prize (WINMONEY) or entry (ENTRYMONEY) money of a competition to the first
// human team, told in the story; only while the market is inactive.
void PayMoney(NewsStory& story, unsigned compId, bool prize, uint16_t team) {
    if (TransfersMarket::m_transfersMarketState != 0) return;
    Competition* competition = SeasonCompetition(compId);
    if (competition == nullptr) return;
    const CompDesc& desc = *competition->GetDescription();
    const uint32_t money = prize ? desc.winMoney : desc.entryMoney;
    // Only a zero prize ends here. Zero entry money carries on, so the story still gets its money
    // text and the books an amount converted from 0.
    if (prize && money == 0) return;
    // The description holds money in thousands: a winMoney of 250 becomes 250000 before the
    // currency conversion. The one converted amount is then used for the story, the bank balance,
    // the transfer finances and the season's income, so the four agree.
    const uint32_t amount = CurrencyLogic::ConvertToGameCurrency(money * 1000u, true);
    story.AppendMoneyText(739, amount);
    gStatsDatabase.AddToTeamBankBalance(int16_t(team), amount);
    TransfersManager::m_financialInfo.AddPrizeMoney(amount);
    gSeasonStatistics.AddSeasonIncomings(amount);
}

}  // namespace

// A needed replay takes precedence over a next leg, so at most one further match is created here.
// With matchMode 1 the human tallies and the knockout news are left out, but the season statistics
// and the stored result still follow.
void MatchAdmin::ProcessMatchResult() {
    // 1. The tie goes on.
    if (m_replayNeeded) CreateReplay();
    else if (m_anotherLegNeeded) CreateNextLeg();
    // 2. The human teams' own tallies.
    if (gMatchData.matchMode != 1) RecordHumanTeamStatistics();
    // 3. The season statistics.
    gSeasonStatistics.ProcessRecoveries(m_homeTeamId);
    gSeasonStatistics.ProcessRecoveries(m_awayTeamId);
    // Suspensions are served before ProcessBookings handles this match's cards further down. In
    // the other order the serving step would run on records that already include those cards.
    gSeasonStatistics.ServeSuspensions(m_homeTeamId, m_compId);
    gSeasonStatistics.ServeSuspensions(m_awayTeamId, m_compId);
    gSeasonStatistics.ExpirePlayerNotices(0, m_compId);
    gSeasonStatistics.ExpirePlayerNotices(1, m_compId);
    // When both sides have the same id, injuries and bookings are skipped for both, while the
    // match statistics below are still added for each side.
    const bool twoTeams = m_homeTeamId != m_awayTeamId;
    if (twoTeams) {
        gSeasonStatistics.ProcessInjuries(m_players[0], 0);
        gSeasonStatistics.ProcessInjuries(m_players[1], 1);
    }
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t i = 0; i < m_numPlayers[side]; ++i) gSeasonStatistics.AddMatchStats(m_players[side][i]);
    if (twoTeams) {
        gSeasonStatistics.ProcessBookings(m_players[0], m_compId, 0);
        gSeasonStatistics.ProcessBookings(m_players[1], m_compId, 1);
    }
    const bool homeHuman = gpSeason->IsHumanTeam(m_homeTeamId), awayHuman = gpSeason->IsHumanTeam(m_awayTeamId);
    // 4.-6. The human teams' competitions.
    if ((homeHuman || awayHuman) && gMatchData.matchMode != 1) {
        Competition* c = SeasonCompetition(m_compId);
        // The static_cast makes no check at run time, so it relies on a competition with fixtures
        // being a CompHuman here.
        if (!m_simulated && c != nullptr && c->HasFixtures())
            static_cast<CompHuman*>(c)->SetCompetitionWinHandled(m_competitionWinHandled != 0);
        // Rounds count from 0, so with three rounds the last accepted m_round is 2.
        // AnnounceKnockoutRules calls GetRound and uses the result without another check, so it
        // depends on this bound.
        if (IsKnockoutMatchDecided() && c != nullptr && m_round < c->GetDescription()->GetNumRounds())
            AnnounceKnockoutRules(*c, homeHuman);
    }
    // 8. The result into the fixture.
    StoreResultInFixture();
}

// Needs at least one human team in the match. h1 is the home team if that is human, otherwise the
// away team; h2 exists only when both are human and is then the away team. With home 10 human and
// away 20 not, h1 is 10 and h2 is kNoTeam, and w != h1 means that the human team lost.
void MatchAdmin::AnnounceKnockoutRules(Competition& c, bool homeHuman) {
    const uint16_t h1 = homeHuman ? m_homeTeamId : m_awayTeamId;
    const bool hasH2 = homeHuman && gpSeason->IsHumanTeam(m_awayTeamId);
    const uint16_t h2 = hasH2 ? m_awayTeamId : kNoTeam;
    const uint16_t w = uint16_t(GetWinningTeamId());
    const CompDesc& desc = *c.GetDescription();
    const RoundDesc& round = *desc.GetRound(m_round);
    for (const PromotionParams* rule : round.promotionRules) {
        Competition* target = SeasonCompetition(rule->compId);
        // A target that cannot be found counts as not started, so the rules that test this flag
        // still tell their story, with phase 0.
        const bool targetStarted = target != nullptr && target->HasRoundStarted(rule->roundId);
        int32_t targetPhase = 0;
        // A rule may name a round the target does not have; the phase then stays 0 and GetRound is
        // not called.
        if (target != nullptr && rule->roundId < target->GetDescription()->GetNumRounds())
            targetPhase = target->GetDescription()->GetRound(rule->roundId)->roundPhase;
        const uint16_t targetId = rule->compId;
        NewsStory* story = nullptr;
        // Hands the story in progress to NewsManager and starts a new one, so one rule can tell
        // several. The last one is added after the switch. PayMoney writes into *story, so it has
        // to follow the next() whose story it belongs to.
        const auto next = [&story]() {
            if (story != nullptr) NewsManager::AddStory(story);
            story = new CompetitionBigNewsStory();
            return story;
        };
        switch (rule->promotionType) {
            // With two human teams both get a story, the winner's first. A human team meeting a
            // team that is not human gets just its own: the round reached, or text 727 for the
            // loser.
            case 3:
            case 4:
                if (targetStarted) break;
                if (w == h1) {
                    next()->SetTeamRoundText(targetId, targetPhase, w);
                    if (hasH2) next()->SetTeamCompText727(m_compId, h2);
                } else {
                    if (hasH2 && w == h2) next()->SetTeamRoundText(targetId, targetPhase, w);
                    next()->SetTeamCompText727(m_compId, h1);
                }
                break;
            // A win by h2 records the trophy but pays nothing, as the money is booked for h1
            // alone. If no human team won, h1 gets text 867 when the mode is 1 and the round is 0,
            // and text 736 otherwise.
            case 7:
                if (w == h1) {
                    next()->SetCompetitionWonText(m_compId, w);
                    gSeasonStatistics.RecordTrophy(m_compId, h1);
                    PayMoney(*story, m_compId, true, h1);
                } else if (hasH2 && w == h2) {
                    next()->SetCompetitionWonText(m_compId, w);
                    gSeasonStatistics.RecordTrophy(m_compId, w);
                } else if (gpSeason->GetMode() != 1 || m_round != 0) {
                    next()->SetTeamCompText736(m_compId, h1);
                } else {
                    next()->SetCompText867(m_compId);
                }
                break;
            // A winner already in the target competition gets text 756 and no entry money. A
            // missing target takes the other branch, where PayMoney finds no competition and
            // returns without paying.
            case 8:
                if (w != h1) break;
                if (HasTeam(target, h1)) {
                    next()->SetMoneyText(756, -1, 0);
                } else {
                    next()->SetLeagueText753(targetId);
                    PayMoney(*story, targetId, false, h1);
                }
                break;
            // For a beaten h1 the tests run in order: already in the target, then a target of
            // competitionType 6, then everything else, including a target that was not found.
            case 9:
                if (w == h1) break;
                if (HasTeam(target, h1)) next()->SetLeagueText754(uint16_t(rule->x));
                else if (target != nullptr && target->GetDescription()->competitionType == 6) next()->SetMoneyText(758, -1, 0);
                else next()->SetLeagueText757(targetId);
                break;
            case 10:
                if (w == h1 || (hasH2 && w == h2)) next()->SetTeamCompText732(m_compId, w);
                break;
            case 13:
                if (w == h1) next()->SetSeasonText746(m_compId);
                break;
            // The win is special only for two competitions. In 91, h1 must also stand first in the
            // first group order of competition 6's current round; in 89, it must be the first
            // listed winner of round 3 of competition 70. A missing competition or an empty list
            // leaves the ordinary text 747.
            case 14: {
                if (w != h1) break;
                bool special = false;
                if (m_compId == 91) {
                    if (Competition* six = SeasonCompetition(6)) {
                        std::vector<TeamIdList> orders;
                        six->GetGroupOrders(orders, six->GetCurrentRound());
                        special = !orders.empty() && !orders.front().empty() && orders.front().front() == h1;
                    }
                } else if (m_compId == 89) {
                    if (Competition* seventy = SeasonCompetition(70)) {
                        TeamIdList winners;
                        seventy->GetRoundWinners(winners, 3);
                        special = !winners.empty() && winners.front() == h1;
                    }
                }
                if (special) {
                    next()->SetSeasonText748(m_compId);
                    gSeasonStatistics.RecordTrophy(m_compId, h1);
                    // The trophy is recorded for the competition just played, but the prize is
                    // taken from the one named by the rule's x.
                    PayMoney(*story, uint16_t(rule->x), true, h1);
                } else {
                    next()->SetSeasonText747(m_compId);
                }
                break;
            }
            case 19:
                if (w == h1) next()->SetMoneyText(752, -1, 0);
                break;
            case 20:
                if (w != h1) next()->SetLeagueText754(targetId);
                break;
            case 21:
                if (w != h1) break;
                next()->SetLeagueText753(targetId);
                PayMoney(*story, targetId, false, h1);
                break;
            case 28:
                if (w == h1) {
                    next()->SetTwoCompText724(m_compId, targetId);
                    gSeasonStatistics.RecordTrophy(m_compId, h1);
                } else {
                    next()->SetTeamCompText736(m_compId, h1);
                }
                break;
            // Both types tell of the beaten human team: h2 if h1 won and h2 is human, otherwise
            // h1. They differ only in the text used.
            case 30:
            case 31: {
                const bool position = rule->promotionType == 31;
                const auto tell = [&](uint16_t team) {
                    if (position) next()->SetTeamPosition4Text(m_compId, team);
                    else next()->SetTeamCompText730(m_compId, team);
                };
                if (w == h1) {
                    if (hasH2) tell(h2);
                } else {
                    tell(h1);
                }
                break;
            }
            // The winner's text names the phase of the target round, the other text the phase of
            // the round just played.
            case 32:
                if (targetStarted) break;
                if (w == h1) next()->SetTeamRoundText(targetId, targetPhase, h1);
                else next()->SetRoundCompText819(round.roundPhase, m_compId);
                break;
            // Type 34 tells of a win by either human team, while type 39 below looks at h1 alone.
            case 34:
                if (!targetStarted && (w == h1 || (hasH2 && w == h2))) next()->SetTeamRoundText(targetId, targetPhase, w);
                break;
            case 39:
                if (!targetStarted && w == h1) next()->SetTeamRoundText(targetId, targetPhase, h1);
                break;
            case 40:
                if (!targetStarted && w != h1) next()->SetCompText771(targetId);
                break;
            default: break;
        }
        // The story is still null for types without a case and for rules whose conditions were not
        // met, so nothing is added then.
        if (story != nullptr) NewsManager::AddStory(story);
    }
}
