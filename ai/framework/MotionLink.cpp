/*
 * Adapts the match AI to the plan manager's world interface. One static PlanWorld answers the
 * queries from the current game, the clock and ball play, and passes collisions on to the current
 * state; ConnectMotionUnit and DisconnectMotionUnit install and remove it. PlanMotion is the
 * separate helper that gets a character's plan planned, with one retry.
 */
#include "ai/framework/MotionLink.h"

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Character.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Player.h"
#include "anim/motion/PlanManager.h"

namespace Ai {

namespace {

class PlanWorld : public MotionUnit::IPlanWorld {
public:
    Vector3 GetBallPosition() const override {
        const Game* game = Game::m_pInstance;
        if (!game) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
        const BallVec b = game->GetBall().GetPhysics().GetPosition();
        return Vector3(b.x, b.y, b.z, 1.0f);
    }
    float GetAiTime() const override { return Ai::GetAiTime(); }
    int32_t GetRandomInt(int32_t n) override { return Random::IntGenerator().GetInt(n); }
    bool IsReceiver(const MotionUnit::CPlanCharacter* character) const override {
        // The casts from CPlanCharacter are unchecked, so a character handed over by the plan
        // manager must be an Ai::Character.
        return GameServices::BallPlay().IsReceiver(static_cast<const Character*>(character)) != 0;
    }
    const MotionUnit::CPlanCharacter* GetReceiverWinner() const override {
        return GameServices::BallPlay().GetReceptionWinner();
    }
    void OnCharacterCollision(MotionUnit::CPlanCharacter* first, MotionUnit::CPlanCharacter* second) override {
        const Game* game = Game::m_pInstance;
        GameState* state = game ? game->GetCurrentState() : nullptr;
        if (!state) return;
        CollisionRecord record;
        record.first = static_cast<Character*>(first);
        record.second = static_cast<Character*>(second);
        state->OnCharacterCollision(record);
    }
    bool GetOwnPenaltyArea(const MotionUnit::CPlanCharacter* character, float out[4]) const override {
        const auto* player = dynamic_cast<const Player*>(static_cast<const Character*>(character));
        const Interface* ai = Interface::m_pInstance;
        if (!player || !ai) return false;
        // A result of zero or less counts as no area, and so does a character that is not a
        // Player, such as an official.
        return ai->GetPlayerOwnPenaltyArea(player, out[0], out[1], out[2], out[3]) > 0.0f;
    }
};

PlanWorld gPlanWorld;

}  // namespace

bool PlanMotion(Character& character, MotionUnit::CServerSidePlan& plan) {
    if (plan.Plan()) return true;
    const MotionUnit::CServerSidePlan* current = character.GetMotionHandle();
    // The second attempt is made only when the character has no motion track to go on from and the
    // caller chose no placement; his present position then serves as one.
    if ((current && current->track) || plan.IsParamPresent(MotionUnit::kParamPlacement)) return false;
    plan.SetVectorParam(MotionUnit::kParamPlacement, character.GetPosition());
    return plan.Plan();
}

void ConnectMotionUnit() {
    if (MotionUnit::CPlanManager* manager = MotionUnit::CPlanManager::m_pInstance) manager->SetWorld(&gPlanWorld);
}

void DisconnectMotionUnit() {
    // Another world installed in the meantime is left in place.
    if (MotionUnit::CPlanManager* manager = MotionUnit::CPlanManager::m_pInstance)
        if (manager->GetWorld() == &gPlanWorld) manager->SetWorld(nullptr);
}

}  // namespace Ai
