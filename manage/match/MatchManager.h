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
    // Substitutions: requested (by the in-game menus once they exist, by
    // tests now), carried out on the pitch by the substitution presentation,
    // then completed in the squad list. A side makes three at most.
    struct Substitution {
        int16_t playerOff = -1;
        int16_t playerOn = -1;
        bool carriedOut = false;
    };
    static constexpr int32_t kMaxRequests = 5;
    bool CanMakeSubstitution() const { return m_substitutionsMade < kMaxSubstitutions; }
    void ClearCompletedSubstitutions() {}
    // False when the side cannot make another or the request list is full.
    bool RequestSubstitution(int16_t playerOff, int16_t playerOn);
    int32_t GetRequestCount() const { return m_requestCount; }
    const Substitution& GetRequest(int32_t index) const { return m_requests[index]; }
    // Requested and not yet carried out.
    bool HasPendingSubstitutions() const;
    // Swaps each pending pair's squad slots: the player coming on takes the
    // leaving player's place in the line-up.
    void PerformSubstitutions();
    // Forgets the substitutions carried out and counts them as made.
    void CompleteSubstitutions();
    // Whether a substitution changed the line-up since the last asking.
    bool TakeLineupChange() {
        const bool changed = m_lineupChanged;
        m_lineupChanged = false;
        return changed;
    }
    // The id named for a set-piece role (0 free kicks, 1 penalties, 2 and 3
    // corners, 4 captain): the captain, else fixed places of the line-up
    // until the squad screens choose them.
    int16_t GetSetPieceTaker(int32_t role) const;
    // The sending-off notice.
    // A player sent off leaves the line-up for good.
    void OnSendingOff(int16_t playerId) {
        if (m_sendingOffs < kMaxSlots) m_sentOff[m_sendingOffs] = playerId;
        ++m_sendingOffs;
    }
    bool IsSentOff(int16_t playerId) const;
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
    // The id of the player at an on-pitch index, -1 for none (or one sent
    // off).
    int16_t GetOnPitchPlayerId(int32_t index) const;

    // The formations a match may step through.
    static constexpr int32_t kFormationCount = 5;
    static const int32_t kFormations[kFormationCount][3];

private:
    int32_t m_side;
    int32_t m_strategy = -1;
    int32_t m_substitutionsMade = 0;
    int32_t m_sendingOffs = 0;
    int16_t m_sentOff[kMaxSlots] = {};
    Substitution m_requests[kMaxRequests];
    int32_t m_requestCount = 0;
    bool m_lineupChanged = false;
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
    bool HasPendingSubstitutions() const {
        return m_teams[0].HasPendingSubstitutions() || m_teams[1].HasPendingSubstitutions();
    }
    // Whether either side's line-up changed since the last asking.
    bool TakeLineupChange() {
        const bool home = m_teams[0].TakeLineupChange();
        const bool away = m_teams[1].TakeLineupChange();
        return home || away;
    }

private:
    TeamManager m_teams[2];
    bool m_connected = false;
    int32_t m_squadChanges = 0;
};

extern MatchManager gMatchManager;
