// The goalkeeper's role in normal play (PRKEEPER), made by class id.
// Stand-in until goalkeeping lands: like the outfield default roles the
// keeper makes for his place and stands there - his formation place, or
// without one a spot in front of the middle of his goal - and a new team
// role gives him his role afresh.
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/DefaultRoles.h"

namespace Ai {

namespace {

// How far in front of his goal line a keeper without a formation place stands.
constexpr float kGoalLineDepth = 2.5f;

class PrKeeperPlace : public PrPlaceRole {
public:
    explicit PrKeeperPlace(Player* player) : PrPlaceRole(player, CLASS_PRKEEPER) {}

    Vector3 GetHoldPoint() const override {
        const Player* player = GetPlayer();
        if (player->GetFormationPos() != nullptr) return PrPlaceRole::GetHoldPoint();
        const Team* team = player->GetTeam();
        const PitchGoal* goal = team != nullptr ? team->GetOwnGoal() : nullptr;
        if (goal == nullptr) return player->GetPosition();
        const Vector3& n = goal->GetNormal();
        return Vector3(goal->GetGoalLineX() + kGoalLineDepth * n.x, 0.0f, kGoalLineDepth * n.z, 1.0f);
    }
};

Object* MakeKeeper(void* owner) { return new PrKeeperPlace(static_cast<Player*>(owner)); }

ClassRecord gKeeperRecord(CLASS_PRKEEPER, &MakeKeeper);

}  // namespace

}  // namespace Ai
