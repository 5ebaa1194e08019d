#include "manage/transfers/TransfersMarket.h"

#include <algorithm>

#include "manage/season/SeasonAdmin.h"
#include "manage/transfers/TransfersManager.h"

uint32_t TransfersMarket::m_transfersMarketState = 2;
FinancialInfo TransfersManager::m_financialInfo;

int16_t TransfersMarket::GetPlayer1TeamId() {
    const TeamIdList& humans = gpSeason->GetHumanTeamIds();
    if (humans.empty()) return -1;
    return static_cast<int16_t>(*std::min_element(humans.begin(), humans.end()));
}

void FinancialInfo::ClearFinancialInfo(bool all) {
    std::fill(fields, fields + (all ? kFields : kTransferSpending + 1), 0u);
}

void FinancialInfo::AddPrizeMoney(uint32_t amount) {
    fields[kLatestPrizeMoney] = amount;
    fields[kSeasonPrizeMoney] += amount;
    fields[kIncomeTotal] += amount;
}
