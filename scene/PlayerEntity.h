#pragma once
// The scene entity of an AI player: his animated entity (position, skeleton)
// and the flag that exempts him from the player switcher's set-piece
// adjustment. Stand-in until the scene lands: no model; a hidden entity
// stands at x = 9e20.
#include <cstddef>
#include <cstdint>

#include "scene/AiAnimEntity.h"

class PlayerEntity : public AiAnimEntity {
public:
    // The skeleton is bound to the match's player hierarchy when the motion
    // database holds one.
    PlayerEntity(int32_t side, int32_t index);

    bool IsSwitchExempt() const { return m_switchExempt; }
    void SetSwitchExempt(bool exempt) { m_switchExempt = exempt; }

    // The entity's end of the match.
    void Shutdown() { m_shutDown = true; }
    bool IsShutDown() const { return m_shutDown; }

    int32_t GetSide() const { return m_side; }
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }

private:
    int32_t m_side;
    int32_t m_index;
    bool m_switchExempt = false;
    bool m_shutDown = false;
};

// Moves the captain armband to the side's current captain.
void ResetCaptain(int32_t side, int16_t captainId);
