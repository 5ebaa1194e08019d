#pragma once
// Keeps a formation's seating honest in open play. Every normal-play frame
// it swaps players whose actual positions have crossed a neighbour's, and at
// least every half second it rebuilds the seating so that players back on
// formation duty return to their default slots. The line balancer moves
// players between lines through it.
#include <cstddef>
#include <cstdint>

namespace Ai {

class Player;
class Team;
class TeamFormation;

class FormationReseater {
public:
    static constexpr float kRebuildInterval = 0.5f;

    explicit FormationReseater(TeamFormation* owner) : m_pOwner(owner) {}
    // Normal play only, while the next swap time lies in the past: a swap
    // pass, then the rebuild check.
    void Update();
    // Moves the player into the line (0..2); false when that line is full
    // or he is not seated.
    bool MoveToLine(Player* player, int32_t line);

    void SetChanged() { m_changed = true; }
    void ClearChanged() { m_changed = false; }
    bool IsChanged() const { return m_changed; }
    // The kick-off taker holds the swaps back for a while.
    void SetNextSwapTime(float time) { m_nextSwapTime = time; }
    float GetNextSwapTime() const { return m_nextSwapTime; }
    float GetLastRebuildTime() const { return m_lastRebuildTime; }

    // One swap pass over every player and the rebuild check (tests).
    void SwapPass();
    void CheckRebuild(bool force = false);
    // The code the player's vertical or lateral test finds (-1 none).
    int32_t TestVertical(Player* player) const;
    int32_t TestLateral(Player* player) const;
    // Seats the player at the code: within his line the two swap slots;
    // into another line (not full) both lines are re-packed. Codes are
    // renumbered; false when nothing changed.
    bool ApplyCode(Player* player, int32_t code);

private:
    // Re-packs the line's occupants (plus `extra`) by their actual lateral
    // positions and compacts them into the pattern for their number.
    void Repack(int32_t line, Player* extra);

    Team* GetTeam() const;

    TeamFormation* m_pOwner;
    bool m_changed = false;
    float m_nextSwapTime = -9.0e20f;
    float m_lastRebuildTime = -9.0e20f;
    int32_t m_roundRobin = 0;
};

}  // namespace Ai
