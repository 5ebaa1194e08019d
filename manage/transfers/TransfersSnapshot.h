#pragma once
// The market kept while the front-end program is not running: fixed-size
// copies of the manager's records, the money figures and every club's
// balance in the base currency. It never leaves memory; only the first
// records up to each limit survive.
#include <cstdint>

#include "manage/transfers/TransfersManager.h"

struct TransfersSnapshot {
    static constexpr int kClubsPerRecord = 16;
    static constexpr int kNews = 32;
    static constexpr int kHistory = 100;
    static constexpr int kTransferInfos = 2056;
    static constexpr int kBids = 32;
    static constexpr int kBalances = 935;

    struct PrevBid {
        uint32_t lastAmount;
        int16_t lastBiddingClub;
        uint8_t boostNeeded;
        uint8_t bidCount;
    };
    struct BidContents {
        int16_t player, sellingClub, biddingClub;
        uint32_t amount, fee;
        uint32_t extra[2];
    };

    FinancialInfo financialInfo;
    PrevBid prevBids[26];
    int16_t clubsThatBid[26][kClubsPerRecord];
    TransferNewsMessage news[kNews];
    uint8_t newsCount;
    TransferHistoryItem history[kHistory];
    uint8_t historyCount;
    PlayerTransferInfo transferInfos[kTransferInfos];
    uint16_t transferInfoCount;
    BidContents bids[kBids];
    uint16_t bidCount;
    int16_t announcedRetirements[2];
    int32_t retirementDays[2];
    uint32_t balances[kBalances];
    uint32_t frontEndWord;
    int16_t lastShortListedPlayerActedOn;

    // Empty at start-up: no records, no announcement (-1), every balance 0.
    TransfersSnapshot() { Clear(); }
    void Clear();
};

// The one snapshot, empty at start-up.
extern TransfersSnapshot gTransfersSnapshot;
