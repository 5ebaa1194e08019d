#pragma once
// The action of a player whose body the ball struck. A light contact only
// records its kind and time; a hard one (a fast ball into a standing player)
// is started and plays out for a moment. Stand-in until ball play lands.
#include <cstdint>

#include "ai/framework/AiClock.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/PlayerAction.h"

namespace Ai {

class PaBallCollision : public PlayerAction {
public:
    static constexpr float kHardContactSeconds = 0.3f;

    explicit PaBallCollision(Player* player) : PlayerAction(player) {
        if (const ClassRecord* record = Ai::GetClassRecord(CLASS_PABALLCOLLISION)) SetClassRecord(*record);
    }
    void SetUpForKind(int32_t kind) {
        m_kind = kind;
        m_hard = 1;
    }
    void StoreLightContact(int32_t kind, float aiTime) {
        m_kind = kind;
        SetStartTime(aiTime);
        SetEndTime(aiTime);
    }
    // A hard contact ends by itself after a moment.
    void Update() override {
        if (GetElapsedTime(GetAiTime()) >= kHardContactSeconds) Finish();
    }
    int32_t GetKind() const { return m_kind; }
    bool IsHard() const { return m_hard != 0; }

private:
    int32_t m_kind = -1;
    int32_t m_hard = 0;
};

}  // namespace Ai
