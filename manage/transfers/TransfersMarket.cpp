/*
 * Keeps the market's shared state, creates and destroys its one manager, and does the human club's
 * bookkeeping. The money figures and the snapshot are statics outside the manager, so destroying
 * it leaves them intact. Each payment is posted to a current figure, a season total and the income
 * or expenditure total.
 */
#include "manage/transfers/TransfersMarket.h"

#include <algorithm>

#include "manage/season/SeasonAdmin.h"
#include "manage/transfers/SeasonTransferQueries.h"
#include "manage/transfers/TransfersManager.h"
#include "manage/transfers/TransfersSnapshot.h"

TransfersManager* TransfersMarket::m_manager = nullptr;
uint32_t TransfersMarket::m_created = 0;
uint32_t TransfersMarket::m_transfersMarketState = 2;
FinancialInfo TransfersManager::m_financialInfo;
TransfersSnapshot gTransfersSnapshot;

namespace {

// Built on first use and kept until the program ends, because the manager holds only a pointer to
// it.
const SeasonTransferQueries& SeasonAnswers() {
    static const SeasonTransferQueries answers;
    return answers;
}

}  // namespace

TransfersMarket& TransfersMarket::GetInstance() {
    static TransfersMarket market;
    return market;
}

void TransfersMarket::CreateManager() {
    // A second call keeps the existing manager and its records.
    if (m_manager != nullptr) return;
    m_manager = new TransfersManager();
    m_manager->SetSeasonQueries(&SeasonAnswers());
    m_created = 1;
}

void TransfersMarket::DestroyManager() {
    delete m_manager;
    m_manager = nullptr;
    m_created = 0;
}

int16_t TransfersMarket::GetPlayer1TeamId() {
    const TeamIdList& humans = gpSeason->GetHumanTeamIds();
    if (humans.empty()) return -1;
    return static_cast<int16_t>(*std::min_element(humans.begin(), humans.end()));
}

void FinancialInfo::ClearFinancialInfo(bool all) {
    // Relies on the enum order: kTransferSpending is 5, so fields 0 to 5 are cleared and the
    // season figures from 6 on stay.
    std::fill(fields, fields + (all ? kFields : kTransferSpending + 1), 0u);
}

void FinancialInfo::AddPrizeMoney(uint32_t amount) {
    // Overwritten, not summed: prizes of 100 then 50 leave 50 here and 150 in the season total.
    fields[kLatestPrizeMoney] = amount;
    fields[kSeasonPrizeMoney] += amount;
    fields[kIncomeTotal] += amount;
}

void FinancialInfo::AddTransferIncome(uint32_t fee) {
    fields[kTransferIncome] += fee;
    fields[kSeasonTransferIncome] += fee;
    fields[kIncomeTotal] += fee;
}

void FinancialInfo::AddTransferSpending(uint32_t fee) {
    fields[kTransferSpending] += fee;
    fields[kSeasonTransferSpending] += fee;
    fields[kExpenditureTotal] += fee;
}

void FinancialInfo::AddFixtureFinances(uint32_t gate, uint32_t wages) {
    // An away fixture passes 0, which keeps the last home gate on show.
    if (gate > 0) {
        fields[kLatestGateIncome] = gate;
        fields[kSeasonGateIncome] += gate;
        fields[kIncomeTotal] += gate;
    }
    fields[kLatestWages] = wages;
    fields[kSeasonWages] += wages;
    fields[kExpenditureTotal] += wages;
}

void TransfersSnapshot::Clear() {
    financialInfo = FinancialInfo{};
    for (PrevBid& p : prevBids) p = PrevBid{};
    for (auto& clubs : clubsThatBid) std::fill(std::begin(clubs), std::end(clubs), int16_t(-1));
    // Only the counts are reset; old records stay in the arrays, so readers must go by the counts.
    newsCount = historyCount = 0;
    transferInfoCount = bidCount = 0;
    announcedRetirements[0] = announcedRetirements[1] = -1;
    retirementDays[0] = retirementDays[1] = 0;
    std::fill(std::begin(balances), std::end(balances), 0u);
    frontEndWord = 0;
    lastShortListedPlayerActedOn = -1;
}
