#pragma once
// The pass action of a player. Stand-in until ball play's passes land: it
// keeps what the player switcher reads of a pass, the receiver (a player,
// or none) and the target position.
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/PlayerAction.h"
#include "core/Vector3.h"

namespace Ai {

class PaPass : public PlayerAction {
public:
    explicit PaPass(Player* player, int32_t classId = CLASS_PAPASS) : PlayerAction(player) {
        if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
    }
    Player* GetReceiver() const { return m_pReceiver; }
    const Vector3& GetTarget() const { return m_target; }
    void SetReceiver(Player* receiver) { m_pReceiver = receiver; }
    void SetTarget(const Vector3& target) { m_target = target; }

private:
    Player* m_pReceiver = nullptr;
    Vector3 m_target{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace Ai
