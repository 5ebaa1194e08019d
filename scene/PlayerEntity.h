#pragma once
// The scene entity of an AI player: where he stands in the world and the
// flag that exempts him from the player switcher's set-piece adjustment.
// Stand-in until the scene lands: no model, no animation; a hidden entity
// stands at x = 9e20.
#include <cstddef>
#include <cstdint>

#include "core/Vector3.h"

class PlayerEntity {
public:
    static constexpr float kHiddenX = 9e20f;

    PlayerEntity(int32_t side, int32_t index) : m_side(side), m_index(index) {}

    const Vector3& GetPosition() const { return m_position; }
    void SetPosition(const Vector3& position) { m_position = position; }
    void Hide() { m_position.x = kHiddenX; }
    bool IsHidden() const { return m_position.x >= kHiddenX; }

    bool IsSwitchExempt() const { return m_switchExempt; }
    void SetSwitchExempt(bool exempt) { m_switchExempt = exempt; }

    // The entity's end of the match.
    void Shutdown() { m_shutDown = true; }
    bool IsShutDown() const { return m_shutDown; }

    int32_t GetSide() const { return m_side; }
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }

private:
    Vector3 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_side;
    int32_t m_index;
    bool m_switchExempt = false;
    bool m_shutDown = false;
};

// Moves the captain armband to the side's current captain.
void ResetCaptain(int32_t side, int16_t captainId);
