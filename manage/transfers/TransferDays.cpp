// One transfer day of the market: yesterday's bids resolved, computer clubs
// bidding for short-listed, listed and human players and strengthening
// their own squads, today's bids decided and the transfer list refilled.
// Every draw advances the one shared seed; every search is bounded.
#include <algorithm>
#include <cstdint>

#include "core/MathUtil.h"
#include "data/Currency.h"
#include "data/MatchData.h"
#include "data/StatsDatabase.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/transfers/TransfersManager.h"

namespace {

// Squad slots per team, and also the range of slots used to index m_playerPrevBidInfo.
constexpr int kSlots = 26;
// Draws of an open search for a bidding club before it gives up.
constexpr int kOpenDraws = 1000;

// Writes the new seed back before returning it, so successive calls give successive draws. Callers
// reduce the value with a mask or a remainder.
uint32_t SharedSeedStep() {
    MathUtil::gLastSeed = MathUtil::NextSeed(MathUtil::gLastSeed);
    return MathUtil::gLastSeed;
}

// A negative count becomes 0 here, as the cast to unsigned would otherwise turn it into a huge
// drawing range.
unsigned NumClubs() {
    const int n = gStatsDatabase.Header()[StatsHeader::NUM_CLUB_TEAMS];
    return n > 0 ? static_cast<unsigned>(n) : 0u;
}

// Whether a club other than the human one can be drawn at all.
bool OtherClubsExist(int16_t human) {
    // With a single club, id 0, another club exists only if the human one is not club 0. The loops
    // that redraw whenever they hit the human club need this to be true, or they would never end.
    const unsigned n = NumClubs();
    return n > 1 || (n == 1 && human != 0);
}

// 0x7FFF is positive as an int16_t, so the sign test alone would take that empty slot for a
// player.
bool Occupied(int16_t id) { return id >= 0 && id != 0x7FFF; }

// The club of the player's first season-statistics record, -1 without one.
int RecordClub(int16_t player) {
    const PlayerMatchStats* record = gSeasonStatistics.GetPlayerMatchStatsPtr(player, 0xFFFF);
    return record ? static_cast<int>(record->GetTeamId()) : -1;
}

// The club that sells him. The database's own answer looks first at the
// last search's teams, which may name his national side: a national side
// never sells, so his club is then found among the club squads.
int16_t OwnerOf(int16_t player) {
    // The season record takes precedence over the squads; the database is asked only for a player
    // without one.
    const int club = RecordClub(player);
    if (club >= 0) return static_cast<int16_t>(club);
    const int16_t team = gStatsDatabase.GetPlayersTeam(player);
    if (team < 0 || gStatsDatabase.IsClubTeam(team)) return team;
    for (unsigned c = 0; c < NumClubs(); ++c)
        for (int16_t id : gStatsDatabase.GetTeamStats(static_cast<int16_t>(c)).squad)
            if (id == player) return static_cast<int16_t>(c);
    // Still a national side when no club squad holds him, so a caller that needs a club has to
    // test the result.
    return team;
}

// Clubs of the given club's country, followed by those of the player's nationality when a player
// is given. Duplicates are kept: if both countries are the same, each of those clubs appears
// twice, and the human club may be among them too. SelectBiddingTeam filters what it draws.
TeamIdList Candidates(int16_t club, int16_t player) {
    TeamIdList list = gpSeason->GetAllTeamsInTeamsCountry(club);
    if (player >= 0) {
        const TeamIdList more = gpSeason->GetAllTeamsInCountry(
            static_cast<uint16_t>(gStatsDatabase.GetPlayerLikenessStats(player).Nationality()));
        list.insert(list.end(), more.begin(), more.end());
    }
    return list;
}

int SlotInSquad(int16_t team, int16_t player) {
    if (team < 0) return -1;
    const TeamStats stats = gStatsDatabase.GetTeamStats(team);
    for (int s = 0; s < kSlots; ++s)
        if (stats.squad[s] == player) return s;
    return -1;
}

// The premium a club will add over the value: B is the smaller of the offer
// o and v x (1 + x / 100), x = K / o x t - 1 with t drawn 2-13. Signed, so
// an offer below the value earns no premium.
int64_t WithPremium(int64_t o, int64_t v) {
    const int64_t t = static_cast<int64_t>(MathUtil::IntFastRand(12)) + 2;
    const double k = CurrencyLogic::ConvertToGameCurrency(60000000, true);
    const double x = k / static_cast<double>(o) * static_cast<double>(t) - 1.0;
    // With v = 1000 and o = 1100 the premium is 10. If k / o * t comes to 6, x is 5 and the result
    // is 1050; if it comes to 13, x is 12 and the offer of 1100 stands. Both o and v must be above
    // 0, as both are divisors; the callers return before this otherwise.
    const double premium = static_cast<double>(o - v) / static_cast<double>(v) * 100.0;
    if (x > premium) return o;
    return v + static_cast<int64_t>(static_cast<double>(v) / 100.0 * x);
}

// Clamps instead of wrapping: a negative amount becomes 0 and one beyond 32 bits becomes the
// largest uint32_t.
uint32_t ToAmount(int64_t amount) { return static_cast<uint32_t>(std::clamp<int64_t>(amount, 0, 0xFFFFFFFFll)); }

}  // namespace

// ---- The day ------------------------------------------------------------------------

void TransfersManager::LookForTransfers(bool batch) {
    MathUtil::SeedIntFastRandFromClock();
    // Counted before any bid is resolved, so that the difference at the end is the number of
    // listings this day used up.
    const int listed = GetNumListedPlayers();
    ResolvePendingBids();
    BidForShortListedPlayer();
    if (batch) ComputerClubsBuy();
    const int16_t human = m_season->HumanClub();
    // When the human squad is too small by this test, the computer clubs make no new approach for
    // its players that day.
    if (human >= 0 && !IsTeamWithTooFewPlayers(human, 18)) {
        BidForListedHumanPlayers();
        ForceBidsForHumanPlayers();
        RenewBids();
    }
    // ForceBidsForHumanPlayers switches the forced search on and RenewBids still runs under it, so
    // it is switched off only here.
    m_forcedSearch = 0;
    ResolveTodaysBids();
    // An int: a day that empties more than 127 listings refills them.
    AddTransferListings(listed - GetNumListedPlayers());
}

// An accepted bid carried out: the squads, balances and records move.
// False when the stats database refuses the move (no room, player gone).
static bool CarryOut(TransfersManager& manager, const Bid& bid) {
    // The move comes first: if it is refused, neither the season statistics nor the onTransfer
    // listener hears of it.
    if (!gStatsDatabase.TransferPlayer(bid.player, bid.sellingClub, bid.biddingClub, bid.fee, -1)) return false;
    gSeasonStatistics.UpdateWithTransfer(bid.player, static_cast<uint16_t>(bid.sellingClub),
                                         static_cast<uint16_t>(bid.biddingClub), bid.fee);
    if (manager.onTransfer) manager.onTransfer(bid.player, bid.sellingClub, bid.biddingClub, bid.fee);
    return true;
}

// Carries the bid out at once and then ends all bids for the player, whether or not the move went
// through.
void TransfersManager::AcceptBid(const Bid& accepted) {
    // The bid goes with the rest of the player's bids: keep a copy.
    const Bid bid = accepted;
    CarryOut(*this, bid);
    RemovePlayerFromBidList(bid.player);
}

// Empties the whole bid list. Each pass removes at least the front bid, which is what ends the
// loop, so a new branch must remove it too. The bid is copied first because the removal destroys
// the entry it came from.
void TransfersManager::ResolvePendingBids() {
    const int16_t human = m_season->HumanClub();
    while (!m_bids.empty()) {
        const Bid bid = *m_bids.front();
        if (human >= 0 && RecordClub(bid.player) == human) {
            // The human manager had a day to answer: the bid lapses.
            for (const auto& message : m_news)
                if (message->kind == 0 && message->player == bid.player && message->biddingClub == bid.biddingClub) {
                    RemoveMessageFromTransferNews(message.get());
                    break;
                }
            DeleteBid(m_bids.front().get());
            continue;
        }
        if (DecideOnBid(bid, nullptr, nullptr, false)) {
            const bool shortListed = IsPlayerShortListed(bid.player);
            // The human manager hears how his own bids ended too.
            const bool humanBid = human >= 0 && bid.biddingClub == human;
            // An accepted bid is news only if the move succeeded and concerns a short-listed
            // player or the human club's own bid.
            if (CarryOut(*this, bid) && (shortListed || humanBid)) {
                AddTransferNews(3, &bid, bid.player);
                if (shortListed) lastShortListedPlayerActedOn = bid.player;
            }
            // Every bid for him ends, this one too, even when the move was
            // refused.
            RemovePlayerFromBidList(bid.player);
        } else {
            AddTransferNews(4, &bid, bid.player);
            DeleteBid(m_bids.front().get());
        }
    }
}

// At most one bid a day: half the days are skipped, otherwise one short-listed player is drawn and
// up to 100 attempts are made to find a club that wants and can pay for him.
void TransfersManager::BidForShortListedPlayer() {
    const std::vector<uint16_t>& list = GetAllShortListedPlayers();
    if (list.empty()) return;
    if (SharedSeedStep() & 1u) return;
    const int16_t player = static_cast<int16_t>(list[SharedSeedStep() % list.size()]);
    // Passes over a player who has moved, the one last acted on, so that he is not picked twice
    // running, and one for whom the human manager has used his three bids.
    if (GetPlayerTransferStatus(player) == 2 || player == lastShortListedPlayerActedOn || GetNumHumanBids(player) >= 3)
        return;
    const int16_t owner = OwnerOf(player);
    if (!gStatsDatabase.IsClubTeam(owner)) return;
    const TeamIdList candidates = Candidates(owner, player);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int16_t club = SelectBiddingTeam(owner, candidates, 35, -1, player);
        if (club < 0) continue;
        const uint32_t amount = GetBidForPlayer(club, player, -1, 0.3f);
        if (amount == 0) continue;
        AddBid(player, owner, club, amount, amount);
        lastShortListedPlayerActedOn = player;
        return;
    }
}

// Marks who may be bought: professionals in a club squad at any age, and those in no club squad
// only if younger than 36. Needs to run before the searches of ComputerClubsBuy, which drops the
// flags afterwards.
void TransfersManager::GetAvailablePlayers() {
    StatsDatabase& db = gStatsDatabase;
    // One byte for every player id the search may meet.
    m_availableFlags.assign(static_cast<size_t>(std::max(0, db.NumPlayers())), 0);
    // The smaller of the two counts, so that an id below pros is always inside the flag array.
    const int pros = std::min(db.NumPlayers(), static_cast<int>(db.Header()[StatsHeader::NUM_PROFESSIONAL_PLAYERS]));
    for (unsigned club = 0; club < NumClubs(); ++club)
        for (int16_t id : db.GetTeamStats(static_cast<int16_t>(club)).squad)
            if (Occupied(id) && id < pros) m_availableFlags[size_t(id)] = 1;
    const uint16_t today = db.Link().CurrentDay();
    for (int id = 0; id < pros; ++id)
        if (!m_availableFlags[size_t(id)] && db.GetPlayerStats(static_cast<int16_t>(id)).GetAge(today) < 36)
            m_availableFlags[size_t(id)] = 1;
    // Points into m_availableFlags, so it is valid only until that vector is changed or released.
    availablePlayers = m_availableFlags.data();
}

void TransfersManager::ComputerClubsBuy() {
    m_forcedSearch = 0;
    const int16_t human = m_season->HumanClub();
    if (OtherClubsExist(human)) {
        GetAvailablePlayers();
        m_searchCacheOn = true;
        // Makes 30 or 31 attempts. The first one to return 0 is paid for by the spare; after that
        // every attempt counts, successful or not. Drawing the human club costs nothing, which is
        // why another club must exist.
        for (int counted = 30, spare = 1; counted > 0;) {
            const int16_t club = static_cast<int16_t>(MathUtil::IntFastRand(NumClubs()));
            if (club == human) continue;
            if (TryToBuyForTeam(club) == 1 || spare == 0) --counted;
            else --spare;
        }
    }
    // The cached searches and country teams serve this batch only: bids and moves that follow
    // would make them out of date.
    m_searchCacheOn = false;
    m_searchCache.clear();
    m_countryTeams.clear();
    // Cleared before the vector's memory is released, so that the pointer never outlives the
    // flags.
    availablePlayers = nullptr;
    m_availableFlags.clear();
    m_availableFlags.shrink_to_fit();
}

void TransfersManager::BidForListedHumanPlayers() {
    const int16_t human = m_season->HumanClub();
    const TeamStats squad = gStatsDatabase.GetTeamStats(human);
    for (int slot = 0; slot < kSlots; ++slot) {
        const int16_t player = squad.squad[slot];
        if (!Occupied(player) || GetPlayerTransferStatus(player) != 0) continue;
        // Each listed player has about one chance in four of being offered around on a given day.
        if (SharedSeedStep() % 100 >= 25) continue;
        const TeamIdList candidates = Candidates(human, player);
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int16_t club = SelectBiddingTeam(human, candidates, 35, slot, player);
            if (club < 0) continue;
            // The desire needed is 0.18, against 0.3 for a short-listed player, so a listed player
            // draws bids from less eager clubs. The first bid made ends the attempts for him.
            const uint32_t amount = GetBidForPlayer(club, player, slot, 0.18f);
            if (amount == 0) continue;
            AddBid(player, human, club, amount, amount);
            break;
        }
    }
}

void TransfersManager::ForceBidsForHumanPlayers() {
    int n = 0;
    // No forced bid on about half the days, one on a quarter and two on the other quarter.
    if (MathUtil::IntFastRand(2) != 0) n = MathUtil::IntFastRand(2) != 0 ? 2 : 1;
    // Set even when n is 0, because RenewBids runs next and depends on it.
    m_forcedSearch = 1;
    const int16_t human = m_season->HumanClub();
    const TeamIdList candidates = Candidates(human, -1);
    // Failures are free until the 40 spares are gone; then each attempt counts. With n = 2 that is
    // at most 42 attempts.
    for (int spare = 40; n > 0;) {
        const int16_t club = SelectBiddingTeam(human, candidates, 35, -1, -1);
        if (club == human) continue;
        // No club found counts as a failed attempt.
        const int result = club < 0 ? 0 : TryToBuyForTeam(club);
        if (result == 1 || spare == 0) --n;
        else --spare;
    }
}

void TransfersManager::RenewBids() {
    // Collected before any bid is tried, because TryToBuyForTeam can rewrite the last bidding club
    // of a slot while the loop runs. The club chooses its target afresh, so its new bid may be for
    // another player.
    std::vector<std::pair<int, int16_t>> collected;
    for (int slot = 0; slot < kSlots; ++slot)
        if (m_playerPrevBidInfo[slot].lastBiddingClub != 0)
            collected.emplace_back(slot, m_playerPrevBidInfo[slot].lastBiddingClub);
    for (const auto& [slot, club] : collected) TryToBuyForTeam(club);
    // On about one day in four one of the collected slots, drawn at random, has its bid history
    // cleared.
    if (MathUtil::IntFastRand(4) == 1 && !collected.empty())
        m_playerPrevBidInfo[collected[MathUtil::IntFastRand(static_cast<unsigned>(collected.size()))].first]
            .ClearPlayerHistory();
}

// Bids for short-listed players and for the human club's players are announced and kept, to be
// settled by ResolvePendingBids on the next transfer day. The others are decided now. The index
// advances only past kept bids, since a removal moves the next bid into the same place.
void TransfersManager::ResolveTodaysBids() {
    const int16_t human = m_season->HumanClub();
    for (size_t i = 0; i < m_bids.size();) {
        const Bid bid = *m_bids[i];
        if (IsPlayerShortListed(bid.player)) {
            const bool told = std::any_of(m_news.begin(), m_news.end(), [&](const auto& m) {
                return m->kind == 1 && m->player == bid.player;
            });
            // One message of kind 1 for each player, however many clubs have bid for him.
            if (!told) AddTransferNews(1, &bid, bid.player);
            ++i;
            continue;
        }
        if (human >= 0 && RecordClub(bid.player) == human) {
            AddTransferNews(0, &bid, bid.player);
            ++i;
            continue;
        }
        if (DecideOnBid(bid, nullptr, nullptr, false)) {
            CarryOut(*this, bid);
            RemovePlayerFromBidList(bid.player);
        } else {
            DeleteBid(bid.biddingClub, bid.player);
        }
    }
}

void TransfersManager::AddTransferListings(int n) {
    // Varies the refill by 0 to 3 either way: with n = 5 and c = -2, three listings are added. A
    // total below 0 becomes 0.
    int c = static_cast<int>(SharedSeedStep() & 3u);
    if (SharedSeedStep() & 1u) c = -c;
    int k = std::max(0, n + c);
    const int16_t human = m_season->HumanClub();
    if (!OtherClubsExist(human)) return;
    // Clubs that list nobody use up the failures, so the search stops after 1000 of them even if
    // listings are still wanted.
    for (int failures = 0; k > 0 && failures < 1000;) {
        const int16_t club = static_cast<int16_t>(MathUtil::IntFastRand(NumClubs()));
        if (club == human) continue;
        if (ConsiderTransferListing(club)) --k;
        else ++failures;
    }
}

// ---- A computer club's bid ------------------------------------------------------------

int TransfersManager::TryToBuyForTeam(int16_t club) {
    if (IsTeamWithTooManyPlayers(club) || HasPendingBid(club)) return 0;
    // Loads the club into gMatchData.HomeTeam(), which the analysis and the search below read by
    // reference, so no other club may be loaded in between.
    LoadClub(club);
    SeasonProgress.Set(GetSeasonProgress(club));
    TeamRating.Set(gStatsDatabase.GetTeamRating(club));
    const StaticTeamData& squad = gMatchData.HomeTeam();
    SquadAnalysis a;
    AnalyseSquad(squad, a);
    FindMostNeededSlot(a);
    float w = a.wantedRating;
    // Holds the target to ten points above the outfield average: an average of 62 and a wish for
    // 80 give 72.
    if (w > a.outfieldAverage + 10.0f) w = a.outfieldAverage + 10.0f;
    if (w > 100.0f) w = 90.0f;
    a.wantedRating = w;
    if (w <= 8.0f) return 1;
    if (a.bestNeed < 510.0f) return 0;

    float best = 0.0f;
    int16_t player;
    if (m_forcedSearch == 0) {
        player = FindPlayerToBuy(a, club, squad, &best, true);
        // The second search, with the last argument false, runs only when the first found nobody
        // or nobody wanted at 0.3 or more.
        if (player < 0 || best < 0.3f) player = FindPlayerToBuy(a, club, squad, &best, false);
    } else {
        player = FindPlayerToBuy(a, club, squad, &best, false);
    }
    if (player < 0) return 0;
    if (best < 0.3f) return 1;

    const int16_t human = m_season->HumanClub();
    // 0 or more only for a player in the human squad; the bid history below applies to him alone.
    const int slot = SlotInSquad(human, player);
    const int16_t seller = OwnerOf(player);
    // A club does not bid for its own player, and a seller that is short of players is left alone.
    if (seller == -1 || seller == club || IsTeamWithTooFewPlayers(seller, 18)) return 0;

    const float factor = EvaluatePriceFactor(a, player, slot, club);
    // 1.0 to 1.5 in tenths, in floating point.
    const double h = m_forcedSearch ? 1.0 : 1.0 + static_cast<double>(MathUtil::IntFastRand(6)) / 10.0;
    const int64_t v = gStatsDatabase.GetPlayerValue(player);
    // The factor is a percentage of the value: a factor of 120, a value of 1,000,000 and h = 1.5
    // make an offer of 1,800,000.
    int64_t o = static_cast<int64_t>(static_cast<double>(factor) / 100.0 * static_cast<double>(v) * h);
    // A player without value or a factor of nothing: no bid, and no
    // division by 0 below.
    if (v <= 0 || o <= 0) return 1;
    // Added before the balance test, so that a raised offer must be affordable too.
    if (slot >= 0 && m_playerPrevBidInfo[slot].boostNeeded) o += GetBidBoost(ToAmount(o));
    // Signed: no club bids beyond its balance.
    if (static_cast<int64_t>(gStatsDatabase.GetTeamBankBalance(club)) - o < 0) return 1;
    // The result is never above o, so the balance test just made also covers it.
    int64_t b = WithPremium(o, v);
    if (seller == human) b = static_cast<int64_t>(CurrencyLogic::RoundMonetaryValue(ToAmount(b)));
    if (slot >= 0) {
        PlayerPrevBidInfo& prev = m_playerPrevBidInfo[slot];
        // Once the slot's bidCount is above 4 the club gives up, though the attempt still counts.
        if (prev.bidCount > 4) return 1;
        prev.SetLastBid(ToAmount(b));
        // RenewBids reads this club on the same day or a later one to let it try again.
        prev.SetLastTeam(club);
    }
    AddBid(player, seller, club, ToAmount(b), ToAmount(b));
    return 1;
}

int TransfersManager::GetBidBoost(uint32_t amount) {
    const int64_t cap = CurrencyLogic::ConvertToGameCurrency(20000000, false);
    const int64_t o = amount;
    // The boost shrinks as the offer grows: 75 percent near 0 and 10 percent from the cap upwards.
    // At half the cap, 65 * o / cap is 32, so low is 43, and the draw of 0 to 15 makes it 43 to 58
    // percent.
    const int64_t low = (o > cap || cap <= 0) ? 10 : 75 - 65 * o / cap;
    const int64_t p = low + static_cast<int64_t>(SharedSeedStep() % 16u);
    return static_cast<int>(std::min<int64_t>(o * p / 100, 0x7FFFFFFF));
}

// Works out what the club would pay for this one player, or 0 for no bid. Unlike TryToBuyForTeam
// it neither adds the bid nor records it in the slot's history; the caller adds it.
uint32_t TransfersManager::GetBidForPlayer(int16_t club, int16_t player, int slot, float minimumDesire) {
    const float rating = static_cast<float>(gStatsDatabase.GetPlayerAbilityStats(player).rating / 100);
    const int64_t v = gStatsDatabase.GetPlayerValue(player);
    TeamRating.Set(gStatsDatabase.GetTeamRating(club));
    const int64_t bank = gStatsDatabase.GetTeamBankBalance(club);
    LoadClub(club);
    SeasonProgress.Set(GetSeasonProgress(club));
    SquadAnalysis a;
    AnalyseSquad(gMatchData.HomeTeam(), a);
    FindMostNeededSlot(a);
    // The wanted rating and eight points either side: a wish for 70 spans 62 to 78.
    m_wantedRating->SetShape(a.wantedRating, a.wantedRating - 8.0f, a.wantedRating + 8.0f);
    // Desire is evaluated only for a player who fits that range and whose value the bank can
    // cover; otherwise it is 0 and falls below the minimum.
    const float desire =
        m_wantedRating->GetMembership(rating) > 0.001f && v <= bank ? EvaluateDesire(a, player, rating) : 0.0f;
    if (desire < minimumDesire) return 0;
    const float factor = EvaluatePriceFactor(a, player, slot, club);
    const double h = 1.0 + static_cast<double>(MathUtil::IntFastRand(6)) / 10.0;
    int64_t o = static_cast<int64_t>(static_cast<double>(factor) / 100.0 * static_cast<double>(v) * h);
    if (v <= 0 || o <= 0) return 0;
    if (bank - o < 0) return 0;
    o = WithPremium(o, v);
    return ToAmount(static_cast<int64_t>(CurrencyLogic::RoundMonetaryValue(ToAmount(o))));
}

// Draws a club that may bid, or returns -1. It starts among the candidates or, by chance, among
// all clubs, and turns to all clubs when 100 candidate picks have failed. That makes at most 100
// picks and kOpenDraws open draws, so callers must be ready for -1.
int16_t TransfersManager::SelectBiddingTeam(int16_t owner, const std::vector<uint16_t>& candidates,
                                            unsigned percentage, int slot, int16_t player) {
    const int16_t human = m_season->HumanClub();
    // The seed is stepped before the empty test, so it advances once here whatever the list holds.
    bool open = SharedSeedStep() % 100 < percentage || candidates.empty();
    const int humanCountry = human >= 0 ? gStatsDatabase.GetTeamStats(human).countryId : -1;
    int picks = 0, draws = 0;
    for (;;) {
        int16_t club;
        if (open) {
            if (++draws > kOpenDraws || NumClubs() == 0) return -1;
            club = static_cast<int16_t>(MathUtil::IntFastRand(NumClubs()));
            // Without a player the human club's country is tested in place of his, as for the
            // forced bids.
            const bool blocked = player != -1 ? IsBlockedByCountry(club, player)
                                              : humanCountry >= 0 && IsBlockedByCountryCode(club, humanCountry);
            if (blocked) continue;
            // The open search is for clubs outside the list; one found in it is drawn again, at
            // the cost of one draw.
            if (std::find(candidates.begin(), candidates.end(), static_cast<uint16_t>(club)) != candidates.end())
                continue;
        } else {
            if (picks >= 100) {
                open = true;
                continue;
            }
            ++picks;
            club = static_cast<int16_t>(candidates[MathUtil::IntFastRand(static_cast<unsigned>(candidates.size()))]);
        }
        const bool noBidForSlot = slot < 0 || slot >= kSlots || !m_playerPrevBidInfo[slot].HasTeamBid(club);
        // The tests shared by both ways of drawing: not the owner, not the human club, room in the
        // squad and no bid pending. A club already in the slot's bid history is passed over as
        // well.
        if (noBidForSlot && club != owner && club != human && !IsTeamWithTooManyPlayers(club) && !HasPendingBid(club))
            return club;
    }
}
