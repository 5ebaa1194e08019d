/*
 * Answers the stats database from the current season, the season statistics and the transfer
 * market. The class adds no fields: its calls read those globals afresh, so pointing gpSeason at
 * another season changes the answers at once. The calls that go through the market's manager test
 * it for null first and then do nothing or fall back on the base class.
 */
#include "manage/season/SeasonLink.h"

#include "manage/season/SeasonAdmin.h"
#include "core/MathUtil.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/transfers/TransfersManager.h"

uint16_t SeasonLink::CurrentDay() const { return gpSeason->GetCurrentDate(); }

int SeasonLink::SeasonState() const { return static_cast<int>(gpSeason->GetMode()); }

int16_t SeasonLink::HumanTeamId() const {
    const TeamIdList& humans = gpSeason->GetHumanTeamIds();
    return humans.empty() ? -1 : static_cast<int16_t>(humans.front());
}

int SeasonLink::GetPlayerForm(int16_t player) const {
    const BasicPlayerMatchStats* basic = gSeasonStatistics.GetBasicPlayerMatchStats(player);
    return basic ? basic->form : 0;
}

// The form is held in a signed byte, so it is limited first: 200 is stored as 127 and -300 as -128
// where a bare cast would wrap. A player without an entry is ignored.
void SeasonLink::SetPlayerForm(int16_t player, int form) {
    if (BasicPlayerMatchStats* basic = gSeasonStatistics.GetBasicPlayerMatchStats(player))
        basic->form = static_cast<int8_t>(form < -128 ? -128 : form > 127 ? 127 : form);
}

// The old records go before the new one is added, since the removal is by player and would take
// the new one too. A negative target team leaves him without a record.
void SeasonLink::PlayerMoved(int16_t player, int16_t /*from*/, int16_t to) {
    gSeasonStatistics.RemovePlayerStatsRecords(player);
    if (to >= 0) gSeasonStatistics.AddPlayerStatsRecord(player, static_cast<uint16_t>(to));
}

bool SeasonLink::IsTransferMarketActive() const { return TransfersMarket::m_transfersMarketState != 0; }

int SeasonLink::GetPlayerTransferStatus(int16_t player) const {
    if (TransfersManager* manager = TransfersMarket::m_manager) return manager->GetPlayerTransferStatus(player);
    return ManagementLink::GetPlayerTransferStatus(player);
}

void SeasonLink::SetPlayerTransferStatus(int16_t player, int status) {
    if (TransfersManager* manager = TransfersMarket::m_manager) manager->SetPlayerTransferStatus(player, status);
}

void SeasonLink::RemoveFromShortList(int16_t player) {
    if (TransfersManager* manager = TransfersMarket::m_manager) manager->SetPlayerShortListed(player, false);
}

void SeasonLink::RecordTransfer(int16_t player, int16_t otherTeam, bool bought, uint32_t fee) {
    if (TransfersManager* manager = TransfersMarket::m_manager)
        manager->AddTransferHistoryItem(player, otherTeam, bought, fee);
    // The money totals are static and sit outside the manager, so the fee is counted even when
    // there is no manager to keep the history item.
    if (bought) TransfersManager::m_financialInfo.AddTransferSpending(fee);
    else TransfersManager::m_financialInfo.AddTransferIncome(fee);
}

void SeasonLink::RemoveFromTransferLists(int16_t player) {
    TransfersManager* manager = TransfersMarket::m_manager;
    if (manager == nullptr) return;
    // The id passes to a new young player: nothing of the old one stays.
    manager->RemovePlayerTransferHistory(player);
    manager->RemovePlayerTransferInfo(player);
    manager->RemovePlayerFromBidList(player);
}

uint32_t SeasonLink::GetTeamWages(int16_t team) const { return TransfersManager::GetTeamWages(team); }

void SeasonLink::RecordFixtureFinances(uint32_t income, uint32_t wages) {
    TransfersManager::m_financialInfo.AddFixtureFinances(income, wages);
}

uint32_t& SeasonLink::TransferMarketSeed() { return MathUtil::gLastSeed; }

SeasonLink& SeasonLink::Instance() {
    static SeasonLink link;
    return link;
}
