#pragma once
// The goal kick: the ball on the front line of the taking team's goal area,
// the keeper as taker, everybody else kept out of the taking team's penalty
// area. A computer taker kicks a long goal-kick pass up the pitch 1.5 s in;
// a human one aims with the arrow (the icons with the goal-kick zones a
// button away).
#include <cstdint>

#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/SetPieceRoles.h"
#include "ai/setpieces/SetPieceTakers.h"

namespace Ai {

class GsGoalKick : public GsSetPiece {
public:
    explicit GsGoalKick(Game* owner);
    void PlaceBallAtSpot() override;
    // The spot on the goal area's front line (x frontLineX), w - 1 m across
    // on the side of the spot's z (0 counts as positive), at ball height;
    // each coordinate is moved only when it lies more than 0.1 m off.
    static Vector3 GoalKickSpot(const Vector3& spot, float frontLineX, float halfWidth);

protected:
    int32_t GetTeamRoleId() const override { return CLASS_TRGOALKICK; }
};

class TrGoalKick : public TrSetPiece {
public:
    // How far outside the penalty area's inner line a player is kept.
    static constexpr float kAreaClearance = 0.2f;

    explicit TrGoalKick(Team* team) : TrSetPiece(team, CLASS_TRGOALKICK) {}
    // A new goal kick has not been taken yet.
    void Enter() override;
    // The taker his taker role until the kick; keepers the set-piece
    // keeper's; the others the goal kick's.
    int32_t SelectPlayerRole(Player* player) override;
    int32_t GetDefaultPlayerRoleId() override { return CLASS_PRGOALKICK; }
    int32_t GetTakerRoleId() const override { return CLASS_PRGOALKICKTAKER; }
    void SetSpotPosition(Player* player, const Vector3& position) override;
    // On the pitch, and out of the taking team's penalty area.
    bool KeepOnPitch(Vector3& position, bool clamp) const override;
    // The keeper (player 0) when he may take part, else the first in team
    // order who may; the keeper when nobody may.
    Player* ChooseTaker() const override;
};

class PrGoalKickTaker : public PrRunUpTaker {
public:
    static constexpr int32_t kPlaceMotion = 13;
    // The arrow turns this far either side of straight up the pitch.
    static constexpr float kArrowHalfAngle = 0.8727f;

    explicit PrGoalKickTaker(Player* player);
    int32_t GetChoiceCount() const override { return 2; }
    // Past his wait: the game's goal kick counts as taken.
    void TakeKick(int32_t computer) override;
    void StartRunUp() override;

    // 3.5 to 5.5 m behind the ball, 25 to 45 degrees off the line to the
    // centre spot (drawn once on entry).
    Vector3 GetTargetPosition() const { return m_target; }
    Vector3 DrawTargetPosition() const;
    void GetArrowLimits(Vector3& left, Vector3& right) const override;

protected:
    Vector3 TakeStandSpot() override;
    // From the ball towards the centre of the goal his team attacks.
    Vector3 KickDirection() const override;

private:
    Vector3 m_target{0.0f, 0.0f, 0.0f, 1.0f};
};

class PrGoalKick : public PrSetPiece {
public:
    explicit PrGoalKick(Player* player) : PrSetPiece(player, CLASS_PRGOALKICK) {}
};

}  // namespace Ai
