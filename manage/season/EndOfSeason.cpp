// The end of a season: whether the career goes on, the prize money for the
// final league positions, the awards, and the players who retire (two of
// the human club's announce it during the season).
#include <algorithm>
#include <set>

#include "core/MathUtil.h"
#include "data/Currency.h"
#include "data/StatsDatabase.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"
#include "manage/season/News.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/season/TeamMover.h"
#include "manage/transfers/TransfersManager.h"

namespace {

// Settles the close of a season: whether another one follows, the prizes for final league places,
// and who retires. HasNextSeason keeps its decision in nextSeasonState, and the prize money is
// paid only if it says yes. Retirement works through two pairs of slots: retirementDays, drawn by
// ChooseRetirementDays, and announcedRetirements, filled by CheckRetirementDay as those days come
// and emptied when RetirePlayers collects its list for all teams.
constexpr uint32_t kNoNextSeason = 1;
constexpr uint32_t kNextSeason = 2;

bool Contains(const TeamIdList& teams, uint16_t team) { return std::find(teams.begin(), teams.end(), team) != teams.end(); }

void PostBigNews(int32_t textId, int64_t amount, bool append) {
    auto* story = new CompetitionBigNewsStory();
    if (append) story->AppendMoneyText(textId, amount);
    else story->SetMoneyText(textId, 0, amount);  // no second text
    NewsManager::AddStory(story);
}

}  // namespace

bool SeasonAdmin::HasNextSeason() {
    // A stored decision is returned as it is, so later calls neither repeat the checks nor post
    // the news again.
    if (nextSeasonState == kNoNextSeason) return false;
    if (nextSeasonState == kNextSeason) return true;
    // With several human clubs, the one with the lowest team id decides for all.
    const uint16_t h = m_humanTeams.empty() ? kNoTeam : *std::min_element(m_humanTeams.begin(), m_humanTeams.end());
    auto decide = [this](bool next) {
        nextSeasonState = next ? kNextSeason : kNoNextSeason;
        return next;
    };
    switch (m_mode) {
    case 1: {
        // 2068 is the first start year that ends a career: 2068 + 2 reaches 2070, while 2067 + 2
        // does not.
        if (GetSeasonStartYear() + 2 >= 2070) {
            PostBigNews(928, 0, false);
            return decide(false);
        }
        Competition* league = GetHumansLeagueDivision();
        if (league == nullptr) return decide(true);
        if (league->GetCompId() == 66) {
            TeamIdList order;
            league->GetLeagueOrder(order);
            const auto at = std::find(order.begin(), order.end(), h);
            const long place = at - order.begin();
            // Places count from 0, so these are 17th and 18th. For them the losers of the first
            // round of competition 88 settle the matter; other places go on to the rules below,
            // read from competition 87 if it exists.
            if (at != order.end() && (place == 16 || place == 17)) {
                TeamIdList losers;
                if (Competition* playOff = GetCompetition(88)) playOff->GetRoundLosers(losers, 0);
                const bool relegated = (!losers.empty() && losers[0] == h) || (losers.size() > 1 && losers[1] == h);
                return decide(!relegated);
            }
            if (Competition* other = GetCompetition(87)) league = other;
        }
        if (league->GetCompId() == 6) {
            if (Competition* c = GetCompetition(91)) league = c;
        } else if (league->GetCompId() == 70) {
            if (Competition* c = GetCompetition(89)) league = c;
        }
        const CompDesc* desc = league->GetDescription();
        if (desc->relegationCompId != kNoCompetition) {
            if (Competition* lower = GetCompetition(desc->relegationCompId)) {
                TeamIdSet teams;
                lower->GetAllTeams(teams);
                // A club already among the teams of the lower competition is judged by that
                // competition's rules.
                if (teams.count(h) != 0) {
                    league = lower;
                    desc = lower->GetDescription();
                }
            }
        }
        // A rule that takes the team out of the career's competitions.
        for (unsigned i = 0; i < desc->GetNumRounds(); ++i) {
            const RoundDesc* round = desc->GetRound(i);
            for (const PromotionParams* rule : round->promotionRules) {
                if (rule->compId == kNoCompetition) continue;
                Competition* target = GetCompetition(rule->compId);
                if (target == nullptr || target->GetDescription()->competitionType != 6) continue;
                TeamIdList moved;
                // A round that is neither league nor knockout leaves the moved list empty and so
                // cannot end the career.
                if (round->roundType == RoundDesc::kLeague) {
                    std::vector<TeamIdList> orders;
                    league->GetGroupOrders(orders, i);
                    m_teamMover->GetLeagueRoundPromotionRuleTeams(moved, orders, {}, target, *league, i, *rule);
                } else if (round->roundType == RoundDesc::kKnockout) {
                    m_teamMover->GetKnockoutRoundPromotionRuleTeams(moved, nullptr, *league, i, *rule);
                }
                if (Contains(moved, h)) return decide(false);
            }
        }
        return decide(true);
    }
    case 2:
        return decide(false);
    case 3:
    case 4: {
        TeamIdList winners;
        Competition* league = GetHumansLeagueDivision();
        // Rounds count from 0. A missing league or round leaves no winners, which is treated as
        // not having won.
        const unsigned round = m_mode == 3 ? 2 : 3;
        if (league != nullptr && round < league->GetDescription()->GetNumRounds()) league->GetRoundWinners(winners, round);
        // Mode 4 goes on whoever wins while the start year is 2002 or earlier; from 2003 the human
        // club must have won.
        if (m_mode == 4 && GetSeasonStartYear() + 1 < 2004) return decide(true);
        return decide(!winners.empty() && winners[0] == h);
    }
    case 5:
    case 6:
    case 7:
        // Returned without being stored, so nextSeasonState stays undecided in these modes.
        return false;
    default:
        return decide(false);
    }
}

void SeasonAdmin::AwardFinalLeaguePositionMoney() {
    // HasNextSeason stands last because it can post news and store its decision; it is not reached
    // outside a career.
    if (m_mode != 1 || TransfersMarket::m_transfersMarketState != 0 || !HasNextSeason()) return;
    const int16_t first = TransfersMarket::GetPlayer1TeamId();
    for (Competition* competition : m_competitions) {
        const CompDesc* own = competition->GetDescription();
        if (!own->IsLeagueKind() || own->IsFinalisedByCombinedRound()) continue;
        TeamIdList order;
        competition->GetLeagueOrder(order);
        // The teams of every division above, climbing the rules into them;
        // a division counted once stops the climb.
        int above = 0;
        // Starting with the own competition, this set ends the climb even if promotion rules lead
        // round in a circle.
        std::set<uint16_t> counted{competition->GetCompId()};
        for (const CompDesc* desc = own; desc != nullptr;) {
            const PromotionParams* up = nullptr;
            for (unsigned r = 0; r < desc->GetNumRounds() && up == nullptr; ++r)
                for (const PromotionParams* rule : desc->GetRound(r)->promotionRules)
                    if (rule->promotionType == 11 || rule->promotionType == 1) {
                        up = rule;
                        break;
                    }
            Competition* upper = up != nullptr ? GetCompetition(up->compId) : nullptr;
            if (upper == nullptr || !counted.insert(upper->GetCompId()).second) break;
            TeamIdSet teams;
            upper->GetAllTeams(teams);
            teams.erase(kNoTeam);
            above += static_cast<int>(teams.size());
            desc = upper->GetDescription();
        }
        for (size_t i = 0; i < order.size(); ++i) {
            const int p = above + static_cast<int>(i);
            // The overall champion gets 10000000, the next team 9000000, and then 100000 less per
            // place. With 20 teams above, third place in a division is p = 22 and earns 6900000
            // before conversion.
            const int64_t base = p == 0 ? 10000000 : 9100000 - 100000 * static_cast<int64_t>(p);
            // Past 91 teams above the formula turns negative: no prize.
            if (base <= 0) continue;
            const uint32_t amount = CurrencyLogic::ConvertToGameCurrency(static_cast<uint32_t>(base), true);
            gStatsDatabase.AddToTeamBankBalance(static_cast<int16_t>(order[i]), amount);
            // Clubs of every division reached here are paid, but only player 1's team gets the
            // news and the entries in its books.
            if (static_cast<int16_t>(order[i]) != first) continue;
            TransfersManager::m_financialInfo.AddPrizeMoney(amount);
            PostBigNews(own->leagueType == 3 ? 741 : 740, amount, true);
            gSeasonStatistics.AddSeasonIncomings(amount);
        }
    }
}

void SeasonAdmin::ProcessEndOfSeason() {
    gSeasonStatistics.ProcessEndOfSeasonAwards();
    // Leftover match counts must not reach the first career day of the next season.
    m_teamsThatPlayed.reset();
}

bool SeasonAdmin::MeetsRetirementRule(int age, int stamina) {
    if (age < 30) return false;
    if (age >= 49) return true;
    // The limit rises by 7 a year from 7 at age 30 to 42 at 35, then by 2 a year from 49 at 36 to
    // 73 at 48. A player of 33 retires with stamina 28 or less.
    const int threshold = age <= 35 ? 7 * (age - 29) : 2 * age - 23;
    return stamina <= threshold;
}

bool SeasonAdmin::PlayerMeetsRetirementRule(int16_t player) const {
    return MeetsRetirementRule(gStatsDatabase.GetPlayerStats(player).GetAge(m_currentDate),
                               gStatsDatabase.GetPlayerAbilityStats(player).abilities[0]);
}

// Works in two ways. With team -1 it fills the list for all teams, announced players first and
// then up to two per squad. With a team given it announces at most one further player of that
// squad and leaves the list alone.
void SeasonAdmin::RetirePlayers(std::vector<PlayerToRetire>* list, int16_t team) {
    const int firstTeam = team == -1 ? 0 : team;
    const int endTeam = team == -1 ? gStatsDatabase.NumTeams() : team + 1;
    std::set<int16_t> listed;
    if (team == -1 && list != nullptr) {
        for (int16_t& announced : announcedRetirements) {
            if (announced == -1) continue;
            const PlayerMatchStats* record = gSeasonStatistics.GetPlayerMatchStatsPtr(announced, 0xFFFF);
            // The team in the player's season record is preferred; the current squad is used only
            // when he has no record.
            const int16_t own = record != nullptr ? static_cast<int16_t>(record->GetTeamId())
                                                  : gStatsDatabase.GetPlayersTeam(announced);
            list->push_back({announced, own});
            listed.insert(announced);
            announced = -1;
        }
    }
    for (int t = firstTeam; t < endTeam; ++t) {
        const TeamStats stats = gStatsDatabase.GetTeamStats(static_cast<int16_t>(t));
        int found = 0;
        for (int16_t player : stats.squad) {
            if (player == -1 || player == 0x7FFF || !PlayerMeetsRetirementRule(player)) continue;
            if (team == -1) {
                // An announced player who also meets the rule is listed once
                // (a second entry would retire his successor at once).
                if (list != nullptr && listed.insert(player).second) list->push_back({player, static_cast<int16_t>(t)});
                // An announced player who meets the rule uses up one of the two places, although
                // he is not listed again.
                if (++found == 2) break;
                continue;
            }
            // Passing over a player already announced lets the second retirement day find somebody
            // else.
            if (IsPlayerToRetire(player)) continue;
            AddPlayerToRetire(player);
            auto* story = new TeamAndCompNewsStory();
            story->SetRetirementText(player);
            NewsManager::AddStory(story);
            break;
        }
    }
}

void SeasonAdmin::ClearPlayersToRetire() {
    announcedRetirements[0] = announcedRetirements[1] = -1;
    // New days are drawn together with the cleared slots, so both pairs start the season afresh.
    ChooseRetirementDays();
}

void SeasonAdmin::ChooseRetirementDays() {
    retirementDays[0] = retirementDays[1] = -1;
    const std::vector<uint16_t> fixtures = GetAllHumanMatches();
    // Without human fixtures nobody announces.
    if (fixtures.empty()) return;
    // Taking the first and last entries as the limits relies on the fixtures being in day order.
    const int first = gAllMatches[fixtures.front()].GetDay();
    const int last = gAllMatches[fixtures.back()].GetDay();
    for (int k = 0; k < 2; ++k) {
        // Fixtures under two days apart leave one candidate day: the second
        // announcement is skipped.
        if (k == 1 && last - first < 2) return;
        int day;
        do {
            // The day before the first fixture is the base: with a first day of 30, a draw of 5
            // gives day 34. The second day is drawn again until it differs from the first, which
            // could go on for ever without the check above.
            day = first + static_cast<int>(MathUtil::IntFastRand(static_cast<unsigned>(std::max(last - first, 0)))) - 1;
        } while (k == 1 && day == retirementDays[0]);
        retirementDays[k] = day;
    }
}

void SeasonAdmin::CheckRetirementDay(int day) {
    for (int32_t& retirementDay : retirementDays) {
        if (retirementDay != day) continue;
        RetirePlayers(nullptr, TransfersMarket::GetPlayer1TeamId());
        // Cleared once used, because AdvanceToEndOfDay checks the current day again when an
        // advance resumes on it.
        retirementDay = -1;
    }
}

// Takes the first free slot; with both taken, the player is dropped without notice.
void SeasonAdmin::AddPlayerToRetire(int16_t player) {
    for (int16_t& slot : announcedRetirements)
        if (slot == -1) {
            slot = player;
            return;
        }
}

bool SeasonAdmin::IsPlayerToRetire(int16_t player) const {
    // Free slots hold -1, so without this test -1 would pass for an announced player.
    return player != -1 && (announcedRetirements[0] == player || announcedRetirements[1] == player);
}
