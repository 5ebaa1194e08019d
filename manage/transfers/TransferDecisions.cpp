// The judgements: need, desire, price factor, acceptance of a bid, listing
// and the choice of a player to buy, each a fuzzy evaluation over inputs
// read from the club in the home-team slot.
#include <algorithm>
#include <cmath>

#include "core/CrashScreen.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "data/Currency.h"
#include "data/MatchData.h"
#include "data/StatsDatabase.h"
#include "manage/transfers/TransfersManager.h"

namespace {

// Slots 0 to 10 of a squad are the starting side, with the keeper in slot 0. Slots 11 to 25 are
// the substitutes, which is why the per-substitute arrays are indexed by slot - kStarters.
constexpr int kStarters = 11;
constexpr int kSlots = 26;

// One step of the generator the market shares with retirement.
uint32_t SharedSeedStep() {
    // The new state is written back to the shared seed, so one step more or less here shifts the
    // numbers that later users of gLastSeed get. The product wraps at 32 bits, as unsigned
    // arithmetic allows.
    MathUtil::gLastSeed = MathUtil::gLastSeed * 1664525u + 1013904223u;
    return MathUtil::gLastSeed;
}

// The division comes before the cast and drops the fraction, so a stored 7899 counts as 78.0 and
// not 78.99.
float RatingOf(const StaticPlayerData& p) { return static_cast<float>(p.ability.rating / 100); }

int AgeOf(int16_t player) {
    return gStatsDatabase.GetPlayerStats(player).GetAge(gStatsDatabase.Link().CurrentDay());
}

// Today as AgeOf turns it into a date, for a squad's ages asked together.
CalendarDate AgeDay() {
    // A current day before kEarliestDay is raised to it, so the conversion starts from that day at
    // the earliest.
    const uint16_t day = gStatsDatabase.Link().CurrentDay();
    return DayNumberToDate(day < PlayerStats::kEarliestDay ? PlayerStats::kEarliestDay : day);
}

int AgeOf(int16_t player, const CalendarDate& today) { return gStatsDatabase.GetPlayerStats(player).GetAge(today); }

// A negative id or 0x7FFF marks an empty slot. An id should pass this test before it is used for a
// look-up such as AgeOf.
bool Occupied(const StaticPlayerData& p) { return p.playerId >= 0 && p.playerId != 0x7FFF; }

}  // namespace

// Although const, this replaces the global home-team slot. A reference taken earlier from
// gMatchData.HomeTeam() shows the new club afterwards, so a caller must finish with one club
// before loading the next.
void TransfersManager::LoadClub(int16_t club) const {
    gMatchData.LoadHomeTeamBasicData(club);
    gMatchData.matchType = 2;
}

// ---- Squads -------------------------------------------------------------------

int TransfersManager::GetGeneralPos(int positionCode) {
    switch (positionCode) {
        case 1: case 2: return 1;
        case 3: case 4: return 2;
        case 5: return 3;
        default: return 0;
    }
}

int TransfersManager::GetLineOfSlot(const SquadAnalysis& a, int slot) const {
    if (slot == 0) return 0;
    int end = 1;
    for (int line = 1; line <= 3; ++line) {
        end += a.formation[line];
        if (slot < end) return line;
    }
    return 255;
}

// Fills the analysis that the need, desire, bid and listing code works from. The substitute counts
// are added to and not reset, so pass a newly made SquadAnalysis for each squad.
void TransfersManager::AnalyseSquad(const StaticTeamData& squad, SquadAnalysis& a) const {
    a.formation[0] = 1;
    a.formation[1] = squad.numDefenders;
    a.formation[2] = squad.numMidfielders;
    a.formation[3] = squad.numForwards;
    const CalendarDate today = AgeDay();
    const StaticPlayerData& keeper = squad.players[0];
    a.keeperRating = a.rating[0] = RatingOf(keeper);
    a.age[0] = Occupied(keeper) ? AgeOf(keeper.playerId, today) : 0;
    float outfield = 0.0f;
    int slot = 1;
    for (int line = 0; line < 3; ++line) {
        float sum = 0.0f;
        const int count = a.formation[line + 1];
        // The slot test stops the walk at the eleventh starter even if the three line counts add
        // up to more than ten.
        for (int i = 0; i < count && slot < kStarters; ++i, ++slot) {
            const StaticPlayerData& p = squad.players[slot];
            // An empty starting slot counts as rating 0 and still takes its share of the line's
            // divisor, so a hole in the side lowers both the line average and the outfield
            // average.
            a.rating[slot] = Occupied(p) ? RatingOf(p) : 0.0f;
            a.age[slot] = Occupied(p) ? AgeOf(p.playerId, today) : 0;
            sum += a.rating[slot];
        }
        a.lineAverage[line] = count > 0 ? sum / static_cast<float>(count) : 0.0f;
        outfield += sum;
    }
    // Divided by the ten outfield places whatever the formation adds up to.
    a.outfieldAverage = outfield / 10.0f;
    for (slot = kStarters; slot < kSlots; ++slot) {
        const StaticPlayerData& p = squad.players[slot];
        if (!Occupied(p)) {
            // A rating of -1 marks an empty substitute slot. No line is stored for it and it is
            // not counted as cover.
            a.rating[slot] = -1.0f;
            a.age[slot] = 0;
            continue;
        }
        a.rating[slot] = RatingOf(p);
        a.age[slot] = AgeOf(p.playerId, today);
        // A substitute's line comes from his own position, while a starter's comes from the slot
        // he fills.
        const int g = GetGeneralPos(p.ability.position);
        a.subGeneralPos[slot - kStarters] = static_cast<uint8_t>(g);
        ++a.subsPerGeneralPos[g];
    }
}

// Sets the fuzzy inputs for one slot and evaluates the module for starters or the one for
// substitutes. The inputs are shared by the modules and keep their values after the return, so a
// caller that needs RelativeRating or Cover measured differently must set it after this call.
float TransfersManager::EvaluateSlotNeed(const SquadAnalysis& a, int slot) {
    int line;
    const bool starter = slot < kStarters;
    if (starter) {
        RelativeRating.Set(a.rating[slot] - a.outfieldAverage);
        line = GetLineOfSlot(a, slot);
    } else {
        // Substitutes are measured against nine tenths of the outfield average. With an average of
        // 70 the mark is 63, so a substitute rated 60 gets -3 where a starter would get -10.
        RelativeRating.Set(a.rating[slot] - 0.9f * a.outfieldAverage);
        line = a.subGeneralPos[slot - kStarters];
        Cover.Set(a.subsPerGeneralPos[line & 3]);
    }
    // A line of 255 has no average and takes 0 here, which keeps the index inside lineAverage.
    const float lineRating = line == 0 ? a.keeperRating : (line >= 1 && line <= 3 ? a.lineAverage[line - 1] : 0.0f);
    LineStrength.Set(lineRating - a.outfieldAverage);
    Age.Set(static_cast<float>(a.age[slot]));
    float need = starter ? m_modules[kNeed]->DefuzzifyWeightedAverage()
                         : 0.86f * m_modules[kSubNeed]->DefuzzifyWeightedAverage();
    // The keeper's line is scaled down after the substitute factor, so a reserve keeper's need is
    // multiplied by 0.86 and then by 0.74, about 0.64 in total.
    if (line == 0) need *= 0.74f;
    return need;
}

// Expects the club to be in the home-team slot and the analysis to come from that same squad. It
// leaves behind the highest need together with the line, the kind of slot and the rating to look
// for, which the desire evaluation and the search then use.
void TransfersManager::FindMostNeededSlot(SquadAnalysis& a) {
    a.bestNeed = 0.0f;
    const StaticTeamData& squad = gMatchData.HomeTeam();
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!Occupied(squad.players[slot])) continue;
        const float need = EvaluateSlotNeed(a, slot);
        // The first slot wins a tie. If no slot has a need above 0, the line and wanted rating
        // keep the values they had on entry.
        if (need <= a.bestNeed) continue;
        a.bestNeed = need;
        if (slot < kStarters) {
            a.mostNeededIsStarter = true;
            const int line = GetLineOfSlot(a, slot);
            a.mostNeededLine = static_cast<uint8_t>(line);
            // A new keeper should be a tenth better than the outfield average, so 70 asks for 77.
            // For an outfield line the target is the better of the line's average and the outfield
            // average.
            a.wantedRating = line == 0 ? a.outfieldAverage * 1.1f
                                       : std::max(a.outfieldAverage, line <= 3 ? a.lineAverage[line - 1] : 0.0f);
        } else {
            a.mostNeededIsStarter = false;
            const int line = a.subGeneralPos[slot - kStarters] & 3;
            a.mostNeededLine = static_cast<uint8_t>(line);
            // A substitute is sought below the level of the side: an outfield average of 70 asks
            // for 61.6.
            a.wantedRating = a.outfieldAverage * 0.88f;
            // When this draw is 0 the club looks for a substitute of starting quality instead. The
            // draw is made each time a substitute becomes the neediest so far, so the number of
            // draws depends on the squad.
            if (MathUtil::IntFastRand(100) == 0)
                a.wantedRating = std::max(a.outfieldAverage, line == 0 ? a.keeperRating : a.lineAverage[line - 1]);
        }
    }
}

// Gives how far the club's competitions have run, in percent. With a first day of 10, a last day
// of 40 and today at 25, the result is 15 / 30, or 50. It is also 0 once the last day has passed
// or when the club has no span.
float TransfersManager::GetSeasonProgress(int16_t club) const {
    int first = 0, last = 0;
    if (!m_season->CompetitionSpan(club, first, last)) return 0.0f;
    const int today = m_season->TodayIndex();
    // Before the first round the season has not started: 0, not a wrapped
    // difference.
    if (last < today || today <= first || last <= first) return 0.0f;
    return static_cast<float>(today - first) / static_cast<float>(last - first) * 100.0f;
}

// ---- Desire and price ---------------------------------------------------------

float TransfersManager::EvaluateDesire(const SquadAnalysis& a, int16_t player, float rating) {
    // Sets just the inputs that differ between players. SeasonProgress, TeamRating and the shape
    // of m_wantedRating must already be set for the buying club, as GetDesire does before it calls
    // this.
    RatingFit.Set(rating);
    Age.Set(static_cast<float>(AgeOf(player)));
    Need.Set(a.bestNeed);
    return m_modules[kDesire]->DefuzzifyFunctionWeighted(m_desireHigh);
}

// The order matters: the club is loaded before its squad is analysed, the analysis feeds the
// search for the neediest slot, and that slot gives the wanted rating around which the shape is
// set.
float TransfersManager::GetDesire(int16_t player, int16_t club) {
    LoadClub(club);
    SeasonProgress.Set(GetSeasonProgress(club));
    TeamRating.Set(gStatsDatabase.GetTeamRating(club));
    SquadAnalysis a;
    AnalyseSquad(gMatchData.HomeTeam(), a);
    FindMostNeededSlot(a);
    // The shape is centred on the wanted rating and reaches 8 points to each side, so a wanted 70
    // spans 62 to 78.
    m_wantedRating->SetShape(a.wantedRating, a.wantedRating - 8.0f, a.wantedRating + 8.0f);
    return EvaluateDesire(a, player, static_cast<float>(gStatsDatabase.GetPlayerAbilityStats(player).rating / 100));
}

// The slot indexes the stored previous bids. A slot outside 0 to 25 means there is no such record,
// and the bid inputs are then derived from the kind of slot the buyer needs to fill.
float TransfersManager::EvaluatePriceFactor(const SquadAnalysis& a, int16_t player, int slot, int16_t buyer) {
    const uint32_t v = gStatsDatabase.GetPlayerValue(player);
    if (slot < 0 || slot >= kSlots) {
        BidCount.Set(1);
        IsStarter.Set(a.mostNeededIsStarter ? 1.0f : 0.0f);
        PriceHistory.Set(a.mostNeededIsStarter ? 150.0f : 75.0f);
    } else {
        const PlayerPrevBidInfo& prev = m_playerPrevBidInfo[slot];
        BidCount.Set(prev.bidCount);
        if (prev.bidCount > 0) {
            // The last bid as a percentage of the value, plus 3 for each earlier bid. A last bid
            // of 1,200,000 on a value of 1,000,000 after two bids gives 120 + 6 = 126. A value of
            // 0 leaves just the part for the count.
            PriceHistory.Set((v ? static_cast<float>(prev.lastAmount) / static_cast<float>(v) * 100.0f : 0.0f) +
                             3.0f * prev.bidCount);
            IsStarter.Set(slot < kStarters ? 1.0f : 0.0f);
        } else if (slot < kStarters) {
            // Without an earlier bid, a starter's history begins at 85 plus a random part, so
            // equal players need not get equal factors. A substitute's is fixed at 75.
            PriceHistory.Set(85.0f + static_cast<float>(MathUtil::IntFastRand(20)));
            IsStarter.Set(1.0f);
        } else {
            PriceHistory.Set(75.0f);
            IsStarter.Set(0.0f);
        }
    }
    Need.Set(a.bestNeed);
    const uint32_t balance = gStatsDatabase.GetTeamBankBalance(buyer);
    // A buyer without money: the value is a great share of nothing.
    ValueShare.Set(balance ? static_cast<float>(v) / static_cast<float>(balance) * 100.0f : 1000.0f);
    // Status 0 means transfer-listed; a player without a record has status 1.
    IsListed.Set(GetPlayerTransferStatus(player) == 0 ? 1.0f : 0.0f);
    Age.Set(static_cast<float>(AgeOf(player)));
    return m_modules[kPriceFactor]->DefuzzifyWeightedAverage();
}

// ---- Bids ---------------------------------------------------------------------

float TransfersManager::GetFitnessRank(const StaticTeamData& squad, int16_t player) {
    auto fitness = [](const StaticPlayerData& p) {
        return static_cast<uint8_t>(p.ability.abilities[0] + p.ability.abilities[14]);
    };
    // If the player is not in the squad this stays at -1, so each of the others counts as fitter
    // and the rank is 0.
    int own = -1;
    for (int slot = 0; slot < kSlots; ++slot)
        if (squad.players[slot].playerId == player) own = fitness(squad.players[slot]);
    int n = 0, k = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        const StaticPlayerData& p = squad.players[slot];
        if (!Occupied(p) || p.playerId == player) continue;
        ++n;
        k += fitness(p) > own;
    }
    return n ? 100.0f - static_cast<float>(k) / static_cast<float>(n) * 100.0f : 100.0f;
}

int TransfersManager::GetStatsRank(int16_t player, int generalPosition, int16_t club) const {
    return m_season->StatsRank(player, generalPosition, club);
}

// Reads the activations left by the module's last evaluation, so the module has to be defuzzified
// for the case in question first. The earliest reason in the list wins a tie, and `none` is
// returned when no listed rule was active.
int TransfersManager::BestReason(const FuzzyModule& module, const int* reasons, int count, int none) {
    int best = none;
    float top = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float a = module.Rule(reasons[i]).activation;
        if (a > top) {
            top = a;
            best = reasons[i];
        }
    }
    return best;
}

// Refuses the plain cases first, then sets the inputs from the seller's squad, the bid, the funds
// and the league table, and turns the module's score into a yes or no. The call has memory: past
// the squad checks, a second question about the same player counts as a repeated bid. The score is
// written just when the evaluation is reached.
bool TransfersManager::DecideOnBid(const Bid& bid, float* scoreOut, int* reasonOut, bool explain) {
    if (reasonOut) *reasonOut = -1;
    const int16_t seller = bid.sellingClub;
    if (seller == -1) return false;
    const bool club = gStatsDatabase.IsClubTeam(seller);
    // A club with 18 players or fewer does not sell, and a player of status 2 is not for sale. The
    // size test is skipped for teams that are not clubs.
    if ((club && IsTeamWithTooFewPlayers(seller, 18)) || GetPlayerTransferStatus(bid.player) == 2) return false;

    LoadClub(seller);
    TeamRating.Set(gStatsDatabase.GetTeamRating(seller));
    SeasonProgress.Set(GetSeasonProgress(seller));
    const StaticTeamData& squad = gMatchData.HomeTeam();
    const int p = gStatsDatabase.GetPlayerAbilityStats(bid.player).position;
    const int g = GetGeneralPos(p);
    // n counts the whole squad and gSame the player's line, both with him included. same counts
    // the others who share his exact position.
    int n = 0, slot = -1, same = 0, gSame = 0;
    for (int s = 0; s < kSlots; ++s) {
        const StaticPlayerData& q = squad.players[s];
        if (!Occupied(q)) continue;
        ++n;
        if (q.playerId == bid.player) slot = s;
        else same += q.ability.position == p;
        gSame += GetGeneralPos(q.ability.position) == g;
    }
    if (slot < 0) return false;  // not in the seller's squad any more
    // Teams that are not clubs get fixed values for squad size and cover, so their squads do not
    // sway the decision through these inputs.
    SquadSize.Set(club ? static_cast<float>(n) : 22.0f);
    SquadAnalysis a;
    AnalyseSquad(squad, a);
    // Compares the places in the line with the players available for it. Four defenders in the
    // formation and six in the squad give 4 / 6, about 0.67; a higher figure means he is harder to
    // spare.
    const float places = g == 0 ? 1.0f : a.formation[g];
    PositionCover.Set(club ? places / static_cast<float>(std::max(gSame, 1)) : 0.6f);
    SamePosition.Set(club ? static_cast<float>(same) : 1.0f);
    if (slot < kStarters) {
        const int line = GetLineOfSlot(a, slot);
        const int cover = line <= 3 ? a.subsPerGeneralPos[line] : 0;
        // A club does not sell a starter whose line has no substitute. Reason 99 stands for this
        // case, since no rule was evaluated that could supply one.
        if (cover == 0 && club) {
            if (reasonOut && explain) *reasonOut = 99;
            return false;
        }
        Cover.Set(static_cast<float>(cover));
    } else {
        Cover.Set(a.subsPerGeneralPos[a.subGeneralPos[slot - kStarters] & 3]);
    }
    // This must come before RelativeRating is set below, because the evaluation leaves its own
    // value there, which for a substitute is measured against nine tenths of the average. Age and
    // LineStrength are not set again and carry over from here into the decision.
    Need.Set(EvaluateSlotNeed(a, slot));

    // Repeats are counted per player and not per bidder, so a bid from another club for the same
    // player also adds one. A new player starts at 0 with his own bid as the previous amount,
    // which makes the first raise 0.
    if (bid.player == m_lastBidPlayer) {
        ++m_repeatCount;
    } else {
        m_repeatCount = 0;
        m_lastBidPlayer = bid.player;
        m_previousAmount = bid.amount;
    }
    // The old amount is taken before it is replaced, since the raise is measured from it.
    const uint32_t previous = m_previousAmount;
    const uint32_t v = gStatsDatabase.GetPlayerValue(bid.player);
    if (v == 0 || bid.amount == 0) return false;
    // A bid below the value is remembered as the value. With a value of 1,000,000, a bid of
    // 800,000 followed by one of 1,100,000 counts as a raise of 10 percent, not 37.5.
    m_previousAmount = bid.amount < v ? v : bid.amount;

    BidCount.Set(static_cast<float>(m_repeatCount));
    // Both amounts become floats before the subtraction, so a lower second bid gives a negative
    // raise where unsigned numbers would wrap.
    BidRaise.Set(previous ? (static_cast<float>(bid.amount) - static_cast<float>(previous)) /
                                static_cast<float>(previous) * 100.0f
                          : 0.0f);
    BidToValue.Set(static_cast<float>(bid.amount) / static_cast<float>(v) * 100.0f);
    IsStarter.Set(slot < kStarters ? 1.0f : 0.0f);
    RelativeRating.Set(a.rating[slot == 0 ? 1 : slot] - a.outfieldAverage);
    if (club) {
        // Funds compare the balance with the one a club of this rating starts with, capped at
        // twice that. A starting balance of 0 counts as the cap and avoids the division.
        const uint32_t start = CurrencyLogic::GetStartingBankBalance(gStatsDatabase.GetTeamRating(seller));
        const float funds = start ? static_cast<float>(gStatsDatabase.GetTeamBankBalance(seller)) /
                                        static_cast<float>(start)
                                  : 2.0f;
        Funds.Set(std::min(funds, 2.0f));
    } else {
        Funds.Set(1.0f);
    }
    FitnessRank.Set(GetFitnessRank(squad, bid.player));
    IsListed.Set(GetPlayerTransferStatus(bid.player) == 0 ? 1.0f : 0.0f);
    // The statistics rank matters when the bidder is the human club; other bidders get 99. A
    // goalkeeper's rank is stretched by 1.75, so rank 4 becomes 7.
    float rank = 99.0f;
    if (bid.biddingClub == m_season->HumanClub()) {
        rank = static_cast<float>(GetStatsRank(bid.player, g, seller));
        if (g == 0) rank *= 1.75f;
    }
    StatsRank.Set(rank);

    // Both stay at the neutral 50 unless the seller plays in the human's main competition, and the
    // gap also needs the bidder in that league. The test for more than one team keeps teams - 1
    // from being 0.
    float position = 50.0f, gap = 50.0f;
    const int league = m_season->LeagueOf(seller);
    const int teams = league >= 0 ? m_season->LeagueTeams(league) : 0;
    if (league >= 0 && league == m_season->HumanMainCompetition() && teams > 1) {
        const int sellerPos = m_season->LeaguePosition(seller);
        position = static_cast<float>(sellerPos) / static_cast<float>(teams - 1) * 100.0f;
        const int bidderLeague = m_season->LeagueOf(bid.biddingClub);
        if (bidderLeague == league) {
            // A bidder placed level or below is no distance above.
            const int difference = sellerPos - m_season->LeaguePosition(bid.biddingClub);
            // In a league of 20, a seller at position 12 and a bidder at position 2 give 10 / 19,
            // a gap of about 53.
            gap = difference > 0 ? static_cast<float>(difference) / static_cast<float>(teams - 1) * 100.0f : 0.0f;
        }
    }
    LeaguePosition.Set(position);
    LeagueGap.Set(gap);
    const int sellerLeague = m_season->LeagueOf(seller);
    // The stored pair is looked up with the seller first, and a rivalry counts while both clubs
    // are in the same league.
    IsRival.Set(AreRivals(seller, bid.biddingClub) && sellerLeague >= 0 &&
                        sellerLeague == m_season->LeagueOf(bid.biddingClub)
                    ? 1.0f
                    : 0.0f);

    FuzzyModule& module = *m_modules[kBidDecision];
    float score;
    // Asking for an explanation switches to the centroid method, whose rule activations BestReason
    // then reads. The two methods need not give the same score for the same bid.
    if (explain) {
        score = module.DefuzzifyCentroid(1.0f);
        if (reasonOut) *reasonOut = BestReason(module, kBidReasons, 17, -1);
    } else {
        score = module.DefuzzifyWeightedAverage();
    }
    if (scoreOut) *scoreOut = score;

    const double amount = bid.amount, value = v;
    // A willing seller takes 70 percent of the value or more, so 700,000 is enough for a player
    // worth 1,000,000.
    if (score >= 520.0f) return amount >= 0.7 * value;
    const int r = static_cast<int>(MathUtil::IntFastRand(10)) + 1;
    const double k = CurrencyLogic::ConvertToGameCurrency(60000000, true);
    // A less willing seller wants a premium that shrinks as the value grows and varies with r from
    // 1 to 10. If k is three times the value, the bid must exceed the value by 3r - 1 percent: 2
    // for r = 1, 29 for r = 10. The same bid can therefore fail once and pass later.
    return (amount - value) / value * 100.0 >= k / value * r - 1.0;
}

// ---- Buying -------------------------------------------------------------------

int16_t TransfersManager::FindPlayerToBuy(SquadAnalysis& a, int16_t club, const StaticTeamData& squad,
                                          float* bestDesire, bool listedOnly) {
    // The result is -1 when nobody suits. The desire is cleared first so that the early returns
    // report 0. TeamRating and SeasonProgress are not set here, so they must already describe the
    // buying club.
    if (bestDesire) *bestDesire = 0.0f;
    m_wantedRating->SetShape(a.wantedRating, a.wantedRating - 8.0f, a.wantedRating + 8.0f);
    float best = 0.0f;
    int16_t chosen = -1;
    // The forced search looks through the human club's squad alone and tests neither price nor
    // transfer status. It reads the squad from the database, so the home-team slot is left as it
    // is.
    if (m_forcedSearch) {
        const int16_t human = m_season->HumanClub();
        if (human < 0) return -1;
        const TeamStats humanSquad = gStatsDatabase.GetTeamStats(human);
        for (int s = 0; s < kSlots; ++s) {
            const int16_t id = humanSquad.squad[s];
            if (id < 0 || id == 0x7FFF) continue;
            const AbilityStats ability = gStatsDatabase.GetPlayerAbilityStats(id);
            if (GetGeneralPos(ability.position) != a.mostNeededLine) continue;
            const float desire = EvaluateDesire(a, id, static_cast<float>(ability.rating / 100));
            if (desire > best) {
                best = desire;
                chosen = id;
            }
        }
        // The best candidate is dropped below a minimum desire, slightly higher for a keeper. The
        // desire reported to the caller remains the one found.
        if (chosen >= 0 && best < (a.mostNeededLine == 0 ? 0.35f : 0.32f)) chosen = -1;
        if (bestDesire) *bestDesire = best;
        return chosen;
    }

    StatsDatabase& db = gStatsDatabase;
    db.ResetSearchCriteria();
    SearchCriteria& c = db.Criteria();
    c.positionGroup = a.mostNeededLine;
    // RatingBand takes the stored scale, a hundred times the one used here, so a wanted 61.6 is
    // passed as 6160.
    c.ratingBand = static_cast<uint8_t>(StatsDatabase::RatingBand(static_cast<int>(a.wantedRating * 100.0f)));
    c.excludedTeam = club;
    if (listedOnly) c.transferStatus = 1;
    db.SearchTeamList().clear();
    int32_t country = -1;
    // Remainders 21 to 99 keep the search in the squad's own country, about 79 times in 100.
    // Otherwise country stays at -1 and the team list stays empty.
    if (SharedSeedStep() % 100 > 20) {
        country = squad.countryId;
        if (m_searchCacheOn) {
            auto teams = m_countryTeams.find(squad.countryId);
            if (teams == m_countryTeams.end()) {
                teams = m_countryTeams.emplace(squad.countryId, std::vector<int16_t>()).first;
                db.ListTeamsOfCountry(squad.countryId, teams->second);
            }
            db.SearchTeamList() = teams->second;
        } else {
            db.ListTeamsOfCountry(squad.countryId, db.SearchTeamList());
        }
        c.teamScope = 0;
    }
    std::vector<int16_t> found;
    // The cache key has no room for an extra team, so a search that names one goes straight to the
    // database.
    if (m_searchCacheOn && c.extraTeam == -1) {
        found = SearchLessOwnSquad(club, country);
    } else {
        db.Search(availablePlayers);
        found = db.SearchResult();
    }
    // This has to come before the picks, which take a remainder by the size of the list.
    if (found.empty()) return -1;
    if (club == m_season->HumanClub()) return -1;
    const uint32_t balance = db.GetTeamBankBalance(club);
    // Picks are random and may repeat, so a long list is sampled and a good candidate can be
    // missed.
    for (int pick = 0; pick < 101; ++pick) {
        const int16_t id = found[SharedSeedStep() % found.size()];
        const float rating = static_cast<float>(db.GetPlayerAbilityStats(id).rating / 100);
        // Passes over players outside the wanted range, beyond the club's balance or of status 2.
        // A value equal to the whole balance is still affordable.
        if (m_wantedRating->GetMembership(rating) <= 0.001f || balance < db.GetPlayerValue(id) ||
            id >= db.NumPlayers() || GetPlayerTransferStatus(id) == 2)
            continue;
        const float desire = EvaluateDesire(a, id, rating);
        if (desire > best) {
            best = desire;
            chosen = id;
        }
    }
    if (bestDesire) *bestDesire = best;
    return chosen;
}

std::vector<int16_t> TransfersManager::SearchLessOwnSquad(int16_t club, int32_t country) {
    StatsDatabase& db = gStatsDatabase;
    SearchCriteria& c = db.Criteria();
    // The excluded club only takes its own players out (no country test is
    // asked), so the search without it, less its squad, is the same list in
    // the same order.
    const int32_t key = ((country + 1) << 8) | (c.positionGroup << 4) | (c.ratingBand << 1) | (c.transferStatus ? 1 : 0);
    auto at = m_searchCache.find(key);
    if (at == m_searchCache.end() && !c.countryRefusal && c.ratingBand < 5) {
        // Without the country draw no test has a side effect, and the band
        // is the only test that differs between the bands: one scan of the
        // scope and group, sorted by band in its order, answers every band.
        const uint8_t band = c.ratingBand;
        // These are the database's own criteria, changed in place for the wide scan, so band and
        // excluded club are put back right after it.
        c.excludedTeam = -1;
        c.ratingBand = 5;
        db.Search(availablePlayers);
        c.ratingBand = band;
        c.excludedTeam = club;
        std::vector<int16_t> byBand[5];
        for (int16_t id : db.SearchResult()) byBand[db.SearchRatingBand(id)].push_back(id);
        // The band's bits are taken out of the key and each band's put in: from key 1065 with band
        // 4, the five lists go under 1057, 1059, 1061, 1063 and 1065. Empty bands are stored too,
        // so they need no second scan.
        for (int b = 0; b < 5; ++b) m_searchCache.emplace(key - (band << 1) + (b << 1), std::move(byBand[b]));
        at = m_searchCache.find(key);
    } else if (at == m_searchCache.end()) {
        c.excludedTeam = -1;
        db.Search(availablePlayers);
        c.excludedTeam = club;
        at = m_searchCache.emplace(key, db.SearchResult()).first;
    }
    const TeamStats ownTeam = db.GetTeamStats(club);
    // Marking the squad by id makes the test for each found player a single look-up. The marks
    // persist between calls, so they must be cleared again before returning or a later club would
    // lose these players from its list.
    auto mark = [this](int16_t id, uint8_t value) {
        if (id < 0) return;
        if (static_cast<size_t>(id) >= m_ownSquadMarks.size()) m_ownSquadMarks.resize(static_cast<size_t>(id) + 1, 0);
        m_ownSquadMarks[static_cast<size_t>(id)] = value;
    };
    for (int16_t id : ownTeam.squad) mark(id, 1);
    std::vector<int16_t> found;
    found.reserve(at->second.size());
    for (int16_t id : at->second) {
        // A negative id cannot index the marks and is looked for in the squad itself.
        const bool own = id < 0 ? std::find(std::begin(ownTeam.squad), std::end(ownTeam.squad), id) != std::end(ownTeam.squad)
                                : static_cast<size_t>(id) < m_ownSquadMarks.size() && m_ownSquadMarks[static_cast<size_t>(id)];
        if (!own) found.push_back(id);
    }
    for (int16_t id : ownTeam.squad) mark(id, 0);
    return found;
}

// ---- Listing ------------------------------------------------------------------

void TransfersManager::StoreListInputs(int16_t club, int16_t player, int slot) {
    (void)club;
    // The club is not loaded here: the home-team slot must already hold the squad to which the
    // slot number belongs.
    SquadAnalysis a;
    AnalyseSquad(gMatchData.HomeTeam(), a);
    StoreListInputs(a, slot, AgeOf(player));
}

// Sets the four inputs that differ between the players of one squad. Squad size, squad age, funds,
// SamePosition and SubGap keep the values last given to them, as ConsiderTransferListing does
// before it calls this.
void TransfersManager::StoreListInputs(const SquadAnalysis& a, int slot, int age) {
    IsStarter.Set(slot >= 0 && slot < kStarters ? 1.0f : 0.0f);
    // A slot outside the squad is treated as rating 0.
    const float rating = slot >= 0 && slot < kSlots ? a.rating[slot] : 0.0f;
    RelativeRating.Set(rating - a.outfieldAverage);
    int line = 0;
    if (slot >= kStarters && slot < kSlots) line = a.subGeneralPos[slot - kStarters] & 3;
    else if (slot >= 0) line = GetLineOfSlot(a, slot);
    const float lineRating = line == 0 ? a.keeperRating : (line <= 3 ? a.lineAverage[line - 1] : 0.0f);
    LineStrength.Set(lineRating - a.outfieldAverage);
    Age.Set(static_cast<float>(age));
}

int TransfersManager::GetTransferListScore(int16_t club, int16_t player, int slot) {
    // A player who is already listed, or has status 2, gets -1, which lies below the listing
    // threshold.
    if (GetPlayerTransferStatus(player) != 1) return -1;
    StoreListInputs(club, player, slot);
    return static_cast<int>(m_modules[kTransferList]->DefuzzifyWeightedAverage());
}

int TransfersManager::GetTransferListReason(int16_t club, int16_t player, int slot) {
    StoreListInputs(club, player, slot);
    FuzzyModule& module = *m_modules[kTransferList];
    // The score is not used. The evaluation is run for the rule activations that BestReason reads
    // next.
    module.DefuzzifyCentroid(1.0f);
    return BestReason(module, kListReasons, 11, 255);
}

// Puts at most one player of the club on the list and says whether it did.
// InitialiseTransferMarket counts on that answer to know when enough players are listed.
bool TransfersManager::ConsiderTransferListing(int16_t club) {
    LoadClub(club);
    const StaticTeamData& squad = gMatchData.HomeTeam();
    SquadAnalysis a;
    AnalyseSquad(squad, a);
    int n = 0, ageSum = 0;
    int subsAt[8] = {};
    float bestSubAt[8] = {};
    for (int s = 0; s < kSlots; ++s) {
        const StaticPlayerData& p = squad.players[s];
        // Players already on the list count as gone, both for the squad size and for the cover at
        // their position.
        if (!Occupied(p) || GetPlayerTransferStatus(p.playerId) == 0) continue;
        ++n;
        ageSum += a.age[s];
        if (s >= kStarters) {
            const int pos = p.ability.position & 7;
            ++subsAt[pos];
            bestSubAt[pos] = std::max(bestSubAt[pos], RatingOf(p));
        }
    }
    // At least 19 players must remain unlisted before another one may be listed.
    if (n <= 18) return false;
    SquadSize.Set(static_cast<float>(n));
    SquadAge.Set(static_cast<float>(ageSum) / static_cast<float>(n));
    const uint32_t start = CurrencyLogic::GetStartingBankBalance(gStatsDatabase.GetTeamRating(club));
    const float funds = start ? static_cast<float>(gStatsDatabase.GetTeamBankBalance(club)) / static_cast<float>(start)
                              : 2.0f;
    Funds.Set(std::min(funds, 2.0f));
    // A score has to be above 630 to be chosen, and the earliest slot wins a tie.
    int bestScore = 630, chosen = -1;
    for (int s = 0; s < kSlots; ++s) {
        const StaticPlayerData& p = squad.players[s];
        if (!Occupied(p)) continue;
        const int pos = p.ability.position & 7;
        // Nobody is listed from a position without an unlisted substitute. An unlisted substitute
        // counts as one himself.
        if (subsAt[pos] == 0) continue;
        SamePosition.Set(static_cast<float>(subsAt[pos]));
        // The gap is how much better the starter is than the best substitute at his position. It
        // is not set for substitutes, who are judged with the value left by the last starter.
        if (s < kStarters) SubGap.Set(RatingOf(p) - bestSubAt[pos]);
        // The squad stays loaded while its players are judged: one analysis
        // serves them all.
        int score = -1;
        if (GetPlayerTransferStatus(p.playerId) == 1) {
            StoreListInputs(a, s, a.age[s]);
            score = static_cast<int>(m_modules[kTransferList]->DefuzzifyWeightedAverage());
        }
        if (score > bestScore) {
            bestScore = score;
            chosen = s;
        }
    }
    if (chosen < 0) return false;
    SetPlayerTransferStatus(squad.players[chosen].playerId, 0);
    return true;
}

// ---- Countries and rivals -----------------------------------------------------

bool TransfersManager::IsBlockedByCountryCode(int16_t club, int countryCode) {
    return Refuses(countryCode, gStatsDatabase.GetTeamStats(club).countryId);
}

// Decides by chance whether a player of one country refuses another. The same country is accepted
// without a draw, so the shared seed moves on just when the two differ.
bool TransfersManager::Refuses(int countryCode, int country) {
    if (country == countryCode) return false;
    int relation = 5;
    // The loop runs to the end, so the last matching entry counts if a pair appears twice. A pair
    // without an entry keeps the relation of 5.
    for (const CountryRelationship& r : m_relationships)
        if (r.countryA == countryCode && r.countryB == country) relation = r.relation;
    // The draw is from 0 to 99, so a relation of 100 does not refuse, while the default of 5
    // refuses for 6 to 99, or 94 times in 100.
    return static_cast<uint32_t>(relation) < SharedSeedStep() % 100u;
}

bool TransfersManager::IsBlockedByCountry(int16_t club, int16_t player) {
    if (player == -1) return false;
    return IsBlockedByCountryCode(club, gStatsDatabase.GetPlayerLikenessStats(player).Nationality());
}

// The order of the clubs matters: a pair stored as A and B does not answer for B and A unless that
// is stored as well.
bool TransfersManager::AreRivals(int16_t clubA, int16_t clubB) const {
    for (const ClubRivalry& r : m_rivalries)
        if (r.teamA == clubA && r.teamB == clubB) return true;
    return false;
}

namespace {

// An element's whole number within [lowest, highest]; `absent` when the
// element is missing.
int RangedValue(const XmlNode* node, const char* element, int absent, int lowest, int highest, const char* file) {
    const XmlNode* child = node->SelectSingleNode(element);
    if (child == nullptr) return absent;
    const int value = child->NodeIntValue();
    // The limits passed by the callers fit the types they cast to, so a number too large is
    // reported with its file and element and not cut short. The `absent` value is returned
    // untested and may lie outside the limits.
    if (value < lowest || value > highest)
        FatalErrorf("%s: %s %d is not from %d to %d", file, element, value, lowest, highest);
    return value;
}

}  // namespace

std::vector<CountryRelationship> TransfersManager::ReadCountryRelationships(const XmlNode* root, const char* file) {
    std::vector<CountryRelationship> out;
    XmlNodeList list;
    root->SelectNodes("RELATIONSHIP", list);
    for (XmlNode* node = list.NextNode(); node != nullptr; node = list.NextNode()) {
        CountryRelationship r;
        r.countryA = static_cast<uint8_t>(RangedValue(node, "TEAM_A", 0, 0, 255, file));
        r.countryB = static_cast<uint8_t>(RangedValue(node, "TEAM_B", 0, 0, 255, file));
        // The relation is later compared with a draw from 0 to 99, hence the limit of 100.
        r.relation = static_cast<int16_t>(RangedValue(node, "RELATION", 0, 0, 100, file));
        out.push_back(r);
    }
    return out;
}

std::vector<ClubRivalry> TransfersManager::ReadClubRivalries(const XmlNode* root, const char* file) {
    std::vector<ClubRivalry> out;
    XmlNodeList list;
    root->SelectNodes("RIVALRY", list);
    // A missing club becomes -1, which is outside the range accepted from the file.
    for (XmlNode* node = list.NextNode(); node != nullptr; node = list.NextNode())
        out.push_back({static_cast<int16_t>(RangedValue(node, "TEAM_A", -1, 0, 32767, file)),
                       static_cast<int16_t>(RangedValue(node, "TEAM_B", -1, 0, 32767, file))});
    return out;
}
