#pragma once
// The two teams' squads during a match. Stand-in until squads land: each
// side's line-up comes from the next match's data, the score from the match
// administration, and the manager listens for squad changes.
#include <cstdint>

#include "manage/match/PlayerMatchStats.h"

struct SquadChangeEvent;

class TeamManager {
public:
    explicit TeamManager(int32_t side) : m_side(side) {}

    // The squad entry of a slot (0 to 25) from the match data: the player's
    // id, -1 for an empty or unknown slot.
    int16_t GetPlayer(int32_t slot) const;
    // The team's score in the match.
    int32_t GetScore() const;
    int32_t GetSide() const { return m_side; }

    static constexpr int32_t kMaxSlots = 26;
    static constexpr int32_t kMaxSubstitutions = 3;
    // The record of a player of this side's squad in the current match (the
    // match administration's), added on first use; null when the player is
    // not in the squad.
    PlayerMatchStats* GetPlayerMatchStats(int16_t playerId);
    // The keeper's (squad slot 0) record.
    PlayerMatchStats* GetKeeperMatchStats() { return GetPlayerMatchStats(GetPlayer(0)); }
    // A new match: no substitutions made, nobody sent off.
    void ResetMatchStats();
    // The side's total of one statistic over its records.
    uint32_t GetStatTotal(int32_t type) const;
    // Substitutions are not made yet: none is requested, and a side may
    // make its three.
    bool CanMakeSubstitution() const { return m_substitutionsMade < kMaxSubstitutions; }
    void ClearCompletedSubstitutions() {}
    // The sending-off notice.
    void OnSendingOff(int16_t playerId) {
        (void)playerId;
        ++m_sendingOffs;
    }
    int32_t GetSendingOffCount() const { return m_sendingOffs; }

    // The strategy (0 to 5): the team's own until changed in the match.
    int32_t GetStrategy() const;
    void SetStrategy(int32_t strategy) { m_strategy = strategy; }
    // The captain's player id, -1 when his slot is empty.
    int16_t GetCaptain() const;
    // The formation's three line counts (defenders, midfielders, forwards).
    void GetFormation(int32_t lines[3]) const;
    // Steps to the next (forward) or previous formation of the catalogue,
    // wrapping; false when the current one is not listed.
    bool StepFormation(bool forward, int32_t lines[3]);
    // The id of the player at an on-pitch index, -1 for none.
    int16_t GetOnPitchPlayerId(int32_t index) const;

    // The formations a match may step through.
    static constexpr int32_t kFormationCount = 5;
    static const int32_t kFormations[kFormationCount][3];

private:
    int32_t m_side;
    int32_t m_strategy = -1;
    int32_t m_substitutionsMade = 0;
    int32_t m_sendingOffs = 0;
};

class MatchManager {
public:
    MatchManager() : m_teams{TeamManager(0), TeamManager(1)} {}

    // Connects (false) or disconnects (true) the squad-change handler.
    void ConnectEvents(bool disconnect);
    bool IsConnected() const { return m_connected; }
    void OnSquadChange(const SquadChangeEvent& event);
    int32_t GetSquadChangeCount() const { return m_squadChanges; }

    TeamManager& GetTeamManager(int32_t side) { return m_teams[side ? 1 : 0]; }
    bool HasPendingSubstitutions() const { return false; }

private:
    TeamManager m_teams[2];
    bool m_connected = false;
    int32_t m_squadChanges = 0;
};

extern MatchManager gMatchManager;
