#pragma once
// A team formation's phase tracker (phase modes 0 normal attack, 1 full
// attack, 2 normal defend, 3 full defend) and its line balancer. Stand-in
// until the phase rules land: the mode follows possession (in possession 0,
// else 2) and the balancer moves nobody.
#include <cstdint>

namespace Ai {

class TeamFormation;

class TeamPhase {
public:
    explicit TeamPhase(TeamFormation* owner) : m_pOwner(owner) {}
    // Mode -1 until the next update.
    void Reset();
    void Update();
    int32_t GetPhaseMode() const { return m_mode; }
    float GetDecisionTime() const { return m_decisionTime; }
    float GetGroupChangeTime() const { return m_groupChangeTime; }
    // The last group change's transition time D.
    float GetTransitionTime() const { return m_transitionTime; }

private:
    TeamFormation* m_pOwner;
    int32_t m_mode = -1;
    float m_decisionTime = 0.0f;
    float m_groupChangeTime = 0.0f;
    float m_transitionTime = 1.0f;
};

class LineBalancer {
public:
    explicit LineBalancer(TeamFormation* owner) : m_pOwner(owner) {}
    void Step() {}
    TeamFormation* GetOwner() const { return m_pOwner; }

private:
    TeamFormation* m_pOwner;
};

}  // namespace Ai
