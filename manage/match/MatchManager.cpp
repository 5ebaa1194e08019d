#include "manage/match/MatchManager.h"

#include <utility>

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
    if (PlayerMatchStats* record = gMatchAdmin.FindPlayerMatchStats(playerId, m_side)) return record;
    for (int32_t slot = 0; slot < kMaxSlots && slot < kNumSquadSlots; ++slot)
        if (GetPlayer(slot) == playerId) return gMatchAdmin.AddPlayerMatchStats(playerId, m_side);
    return nullptr;
}

void TeamManager::ResetMatchStats() {
    m_substitutionsMade = 0;
    m_sendingOffs = 0;
    m_requestCount = 0;
    m_lineupChanged = false;
}

bool TeamManager::RequestSubstitution(int16_t playerOff, int16_t playerOn) {
    if (!CanMakeSubstitution() || m_requestCount == kMaxRequests || playerOff < 0 || playerOn < 0) return false;
    m_requests[m_requestCount++] = Substitution{playerOff, playerOn, false};
    return true;
}

bool TeamManager::HasPendingSubstitutions() const {
    for (int32_t i = 0; i < m_requestCount; ++i)
        if (!m_requests[i].carriedOut) return true;
    return false;
}

void TeamManager::PerformSubstitutions() {
    StaticTeamData& team = gMatchData.Team(m_side);
    for (int32_t i = 0; i < m_requestCount; ++i) {
        Substitution& request = m_requests[i];
        if (request.carriedOut) continue;
        int32_t off = -1, on = -1;
        for (int32_t slot = 0; slot < kNumSquadSlots; ++slot) {
            if (team.players[slot].playerId == request.playerOff && slot < gMatchData.startingPlayers) off = slot;
            if (team.players[slot].playerId == request.playerOn && slot >= gMatchData.startingPlayers) on = slot;
        }
        request.carriedOut = true;
        // A request whose players are no longer where it expects is dropped.
        if (off < 0 || on < 0) continue;
        std::swap(team.players[off], team.players[on]);
        m_lineupChanged = true;
    }
}

void TeamManager::CompleteSubstitutions() {
    int32_t kept = 0;
    for (int32_t i = 0; i < m_requestCount; ++i) {
        if (m_requests[i].carriedOut)
            ++m_substitutionsMade;
        else
            m_requests[kept++] = m_requests[i];
    }
    m_requestCount = kept;
}

int16_t TeamManager::GetSetPieceTaker(int32_t role) const {
    if (role == 4) return GetCaptain();
    static constexpr int32_t kPlaces[4] = {10, 9, 7, 10};
    if (role < 0 || role > 3) return -1;
    const int32_t last = gMatchData.startingPlayers - 1;
    return GetOnPitchPlayerId(kPlaces[role] < last ? kPlaces[role] : last);
}

uint32_t TeamManager::GetStatTotal(int32_t type) const { return gMatchAdmin.GetTeamStatTotal(m_side, type); }

const int32_t TeamManager::kFormations[kFormationCount][3] = {
    {4, 4, 2}, {4, 3, 3}, {3, 5, 2}, {5, 3, 2}, {4, 5, 1},
};

int32_t TeamManager::GetStrategy() const {
    if (m_strategy >= 0) return m_strategy;
    return gMatchData.Team(m_side).strategy % 6;
}

int16_t TeamManager::GetCaptain() const {
    const StaticTeamData& team = gMatchData.Team(m_side);
    return team.captain < kNumSquadSlots ? team.players[team.captain].playerId : int16_t(-1);
}

void TeamManager::GetFormation(int32_t lines[3]) const {
    const StaticTeamData& team = gMatchData.Team(m_side);
    if (team.numDefenders + team.numMidfielders + team.numForwards == 0) {
        lines[0] = 4, lines[1] = 4, lines[2] = 2;
        return;
    }
    lines[0] = team.numDefenders, lines[1] = team.numMidfielders, lines[2] = team.numForwards;
}

bool TeamManager::StepFormation(bool forward, int32_t lines[3]) {
    int32_t current[3];
    GetFormation(current);
    int32_t at = -1;
    for (int32_t i = 0; i < kFormationCount; ++i)
        if (kFormations[i][0] == current[0] && kFormations[i][1] == current[1] && kFormations[i][2] == current[2])
            at = i;
    if (at < 0) return false;
    const int32_t next = (at + (forward ? 1 : kFormationCount - 1)) % kFormationCount;
    StaticTeamData& team = gMatchData.Team(m_side);
    team.numDefenders = uint8_t(kFormations[next][0]);
    team.numMidfielders = uint8_t(kFormations[next][1]);
    team.numForwards = uint8_t(kFormations[next][2]);
    for (int32_t i = 0; i < 3; ++i) lines[i] = kFormations[next][i];
    return true;
}

int16_t TeamManager::GetOnPitchPlayerId(int32_t index) const {
    if (index < 0 || index >= gMatchData.startingPlayers) return -1;
    const int16_t id = GetPlayer(index);
    return IsSentOff(id) ? int16_t(-1) : id;
}

bool TeamManager::IsSentOff(int16_t playerId) const {
    for (int32_t i = 0; i < m_sendingOffs && i < kMaxSlots; ++i)
        if (m_sentOff[i] == playerId) return true;
    return false;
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
