#include "manage/match/MatchManager.h"

#include "ai/framework/MatchEvents.h"
#include "core/EventManager.h"
#include "data/MatchData.h"
#include "data/StatsRecords.h"
#include "manage/match/MatchAdmin.h"

MatchManager gMatchManager;

int16_t TeamManager::GetPlayer(int32_t slot) const {
    if (slot < 0 || slot >= kNumSquadSlots) return -1;
    return gMatchData.Team(m_side).players[slot].playerId;
}

int32_t TeamManager::GetScore() const { return m_side == 0 ? gMatchAdmin.m_homeGoals : gMatchAdmin.m_awayGoals; }

void MatchManager::ConnectEvents(bool disconnect) {
    // Connecting twice would deliver every change twice.
    if (disconnect == !m_connected) return;
    if (disconnect)
        EventManager::ms_instance.Disconnect(this, &MatchManager::OnSquadChange);
    else
        EventManager::ms_instance.Connect(this, &MatchManager::OnSquadChange);
    m_connected = !disconnect;
}

void MatchManager::OnSquadChange(const SquadChangeEvent& event) {
    (void)event;
    ++m_squadChanges;
}
