#pragma once
// A goal net as the match's restarts see it: every net in the program can be
// put back at rest at once, so that a restart never begins with the net still
// swinging from the last goal. Stand-in until the scene's goal nets land: no
// mesh and no simulation; a net only knows whether something has disturbed it.
#include <cstdint>

class GoalNetEntity {
public:
    GoalNetEntity();
    virtual ~GoalNetEntity();
    GoalNetEntity(const GoalNetEntity&) = delete;
    GoalNetEntity& operator=(const GoalNetEntity&) = delete;

    // Puts every net of the program back at rest.
    static void ResetAllNets();
    static int32_t GetNetCount();

    // The ball has pushed the net.
    void Disturb() { m_atRest = false; }
    bool IsAtRest() const { return m_atRest; }
    virtual void Reset() {
        m_atRest = true;
        ++m_resets;
    }
    int32_t GetResetCount() const { return m_resets; }

private:
    GoalNetEntity* m_pNext = nullptr;
    bool m_atRest = true;
    int32_t m_resets = 0;
};
