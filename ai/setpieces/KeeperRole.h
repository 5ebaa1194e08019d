#pragma once
// The goalkeeper's role in open play (PRKEEPER) while his team neither has
// the ball nor is about to get it in his hands: each frame he blocks a close
// shot, tackles, decides whether to come off his line and moves to where he
// should stand. What must outlive the role lives in his KeeperData.
#include <cstdint>

#include "ai/framework/PlayerRole.h"

namespace Ai {

class KeeperData;

class PrKeeper : public PlayerRole {
public:
    explicit PrKeeper(Player* player);

    // Starts the keeper action his receiving role left pending.
    void Enter() override;
    // A human keeper hands his controller on at once.
    int32_t UpdateUserControlled() override;
    void Update() override;
    int32_t OnCharacterCollision(Character* other) override;
    int32_t OnMotionEnded() override;
    // Where he stands: his record's target.
    Vector3 GetHoldPoint() const override;
    // Normal play keeps him in this role.
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;
    // He stands on the pitch but outside his penalty area.
    bool IsOutsideArea() const;

private:
    KeeperData* Data() const;
};

}  // namespace Ai
