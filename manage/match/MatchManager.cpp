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

PlayerMatchStats* TeamManager::GetPlayerMatchStats(int16_t playerId) {
    if (playerId < 0) return nullptr;
    for (int32_t slot = 0; slot < kMaxSlots && slot < kNumSquadSlots; ++slot) {
        if (GetPlayer(slot) != playerId) continue;
        if (!m_started[slot]) {
            m_stats[slot] = PlayerMatchStats(playerId);
            m_stats[slot].SetTeamId(m_side == 0 ? gMatchAdmin.m_homeTeamId : gMatchAdmin.m_awayTeamId);
            m_started[slot] = true;
        }
        return &m_stats[slot];
    }
    return nullptr;
}

void TeamManager::ResetMatchStats() {
    for (bool& started : m_started) started = false;
    m_substitutionsMade = 0;
    m_sendingOffs = 0;
}

uint32_t TeamManager::GetStatTotal(int32_t type) const {
    uint32_t total = 0;
    for (int32_t slot = 0; slot < kMaxSlots; ++slot)
        if (m_started[slot]) total += m_stats[slot].GetStat(type);
    return total;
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
