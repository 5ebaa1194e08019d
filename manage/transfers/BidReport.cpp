/*
 * Judges a single bid and prints the result from both sides. The ids are checked first, then the
 * amount is settled, the seller decides through DecideOnBid, and the bidder's desire and price
 * factor follow. Listing the player is a real change to the transfer status and is not undone at
 * the end.
 */
#include "manage/transfers/BidReport.h"

#include <algorithm>
#include <cstdio>

#include "data/MatchData.h"
#include "data/StatsDatabase.h"
#include "manage/transfers/TransfersManager.h"

bool PrintBidJudgement(TransfersManager& manager, int16_t player, int16_t bidder, uint32_t amount, unsigned percent,
                       bool listed) {
    StatsDatabase& db = gStatsDatabase;
    if (player < 0 || player >= db.NumPlayers() || bidder < 0 || bidder >= db.NumTeams()) {
        std::printf("no player %d or club %d\n", player, bidder);
        return false;
    }
    const int16_t seller = db.GetPlayersTeam(player);
    if (seller < 0) {
        std::printf("player %d plays for no club\n", player);
        return false;
    }
    // With 1001 and 50 percent the sum below is (50050 + 99) / 100 = 501. It is done in 64 bits
    // and capped, so a large percentage cannot wrap the 32-bit amount.
    const uint32_t value = db.GetPlayerValue(player);
    // A share of the value is rounded up, so a bid meant to meet a threshold
    // of the value does.
    if (amount == 0) amount = static_cast<uint32_t>(std::min<uint64_t>((uint64_t(value) * percent + 99) / 100, 0xFFFFFFFFu));
    if (listed) manager.SetPlayerTransferStatus(player, 0);
    // Stays -1, and is printed so, when the seller's squad slots do not hold the player.
    int slot = -1;
    const TeamStats squad = db.GetTeamStats(seller);
    for (int s = 0; s < kNumSquadSlots; ++s)
        if (squad.squad[s] == player) slot = s;
    std::printf("Bid of %u by %d %s for %d %s (slot %d of %d %s, value %u, %s)\n", amount, bidder,
                db.GetTeamTeamName(bidder).Ascii().c_str(), player, db.GetPlayerSurname(player).Ascii().c_str(), slot,
                seller, db.GetTeamTeamName(seller).Ascii().c_str(), value, listed ? "listed" : "not listed");

    Bid bid;
    bid.player = player;
    bid.sellingClub = seller;
    bid.biddingClub = bidder;
    bid.amount = bid.fee = amount;
    float score = 0.0f;
    int reason = -1;
    const bool accepted = manager.DecideOnBid(bid, &score, &reason, true);
    std::printf("  seller: %s, score %.1f, reason rule %d\n", accepted ? "accepted" : "refused", score, reason);

    const float desire = manager.GetDesire(player, bidder);
    SquadAnalysis analysis;
    manager.AnalyseSquad(gMatchData.HomeTeam(), analysis);
    manager.FindMostNeededSlot(analysis);
    const float factor = manager.EvaluatePriceFactor(analysis, player, -1, bidder);
    std::printf("  bidder: desire %.3f, price factor %.1f %%\n", desire, factor);
    // True means that the bid could be judged, not that the seller accepted it.
    return true;
}
