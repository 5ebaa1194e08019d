#pragma once
// The transfer market's state as the season reads it, and the human club's
// money figures. The market itself (bids, lists, transfer days) comes later
// in place; until then the state is what the front end (or the season tool)
// sets.
#include <cstdint>

// The human club's money figures, in the game currency
// (TransfersManager::m_financialInfo).
struct FinancialInfo {
    static constexpr int kFields = 14;
    enum Field {
        kLatestBonus,
        kLatestGateIncome,
        kLatestPrizeMoney,
        kTransferIncome,
        kLatestWages,
        kTransferSpending,
        kSeasonBonus,
        kSeasonGateIncome,
        kSeasonPrizeMoney,
        kSeasonTransferIncome,
        kSeasonWages,
        kSeasonTransferSpending,
        kIncomeTotal,
        kExpenditureTotal,
    };

    // Fields 1-6 (the latest figures); every field when all is true.
    void ClearFinancialInfo(bool all);
    // A prize, entry or move payment: the latest prize money, its season
    // total and the income total.
    void AddPrizeMoney(uint32_t amount);

    uint32_t fields[kFields] = {};
};

struct TransfersMarket {
    // 0 while the market is inactive; the season pays money, retires and
    // announces only then. Any other value: active.
    static uint32_t m_transfersMarketState;
    // The human manager's club: the smallest human team id of the season
    // gpSeason points to; -1 without one.
    static int16_t GetPlayer1TeamId();
};
