#pragma once
// A bid judged in full for the season tool: the selling club's decision in
// explain mode (accepted or not, score, reason rule), the bidding club's
// desire for the player and its price factor.
#include <cstdint>

class TransfersManager;

// `amount` 0 with `percent` > 0 offers that percentage of the player's
// value. `listed` puts the player on the transfer list first. Returns
// false, having printed why, when the player or club does not exist.
bool PrintBidJudgement(TransfersManager& manager, int16_t player, int16_t bidder, uint32_t amount, unsigned percent,
                       bool listed);
