#pragma once
// The two teams' squads during a match. Stand-in until squads land: each
// side's line-up comes from the next match's data, the score from the match
// administration, and the manager listens for squad changes.
#include <cstdint>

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

private:
    int32_t m_side;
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
