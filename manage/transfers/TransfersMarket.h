#pragma once
// The transfer market: its state as the season reads it, the one manager
// the front-end program creates and destroys, the human club's money
// figures and the snapshot that keeps the market while no manager exists.
#include <cstdint>

class TransfersManager;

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
    // A fee received or paid by the human club.
    void AddTransferIncome(uint32_t fee);
    void AddTransferSpending(uint32_t fee);
    // A fixture's gate income (0 away) and wage bill for the human club.
    void AddFixtureFinances(uint32_t gate, uint32_t wages);

    uint32_t fields[kFields] = {};
};

struct TransfersMarket {
    static TransfersMarket& GetInstance();
    static bool IsCreated() { return m_created != 0; }
    // Builds the manager (its rule base read from the disc) and hands it
    // the season's answers; DestroyManager frees it.
    static void CreateManager();
    static void DestroyManager();

    // The manager, null when none exists.
    static TransfersManager* m_manager;
    static uint32_t m_created;
    // 0 while the market is inactive; the season pays money, retires and
    // announces only then. Any other value: active. Initially 2.
    static uint32_t m_transfersMarketState;
    // The human manager's club: the smallest human team id of the season
    // gpSeason points to; -1 without one.
    static int16_t GetPlayer1TeamId();
};
