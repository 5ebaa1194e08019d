#pragma once
// A team formation's re-seater. Stand-in until the re-seating rules land:
// it keeps the changed flag and moves players between lines on request.
#include <cstdint>

namespace Ai {

class Player;
class TeamFormation;

class FormationReseater {
public:
    explicit FormationReseater(TeamFormation* owner) : m_pOwner(owner) {}
    // Normal play: swap pass and rebuild check.
    void Update() {}
    void SetChanged() { m_changed = true; }
    void ClearChanged() { m_changed = false; }
    bool IsChanged() const { return m_changed; }
    float GetNextSwapTime() const { return m_nextSwapTime; }
    void SetNextSwapTime(float time) { m_nextSwapTime = time; }
    // False when the target line is full.
    bool MoveToLine(Player* player, int32_t line);

private:
    TeamFormation* m_pOwner;
    bool m_changed = false;
    float m_nextSwapTime = -9e20f;
};

}  // namespace Ai
