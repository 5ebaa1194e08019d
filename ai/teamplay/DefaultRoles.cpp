// Normal play's default outfield roles and the place-keeping stand-in they
// share with the keeper's role (DefaultRoles.h).
#include "ai/teamplay/DefaultRoles.h"

#include <cmath>

#include "ai/framework/Player.h"
#include "ai/teamplay/DefensiveCover.h"
#include "anim/motion/ServerSidePlan.h"

namespace Ai {

namespace {

// Closer than this he stands where he is.
constexpr float kArrived = 0.5f;
// Farther than this he runs, nearer he walks.
constexpr float kRunFrom = 6.0f;
constexpr float kRunPace = 1.0f;
constexpr float kWalkPace = 0.3f;
// A new place closer than this (squared metres) to the one he heads for
// keeps the movement he has.
constexpr float kTargetThreshold = 0.25f;
constexpr int32_t kStandMotion = 0;

}  // namespace

PrPlaceRole::PrPlaceRole(Player* player, int32_t classId) : PlayerRole(player) {
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
}

int32_t PrPlaceRole::OnTeamRoleChange(TeamRole* teamRole) {
    (void)teamRole;
    return 0;
}

void PrPlaceRole::Update() {
    Player* player = GetPlayer();
    // A defender's marking decides first: it may hand him a marker's role.
    if (IsA(CLASS_PRDEFAULTDEF) && player)
        if (DefensiveCover* cover = player->GetDefensiveCover(); cover && cover->Update()) return;
    // An action of his own moves him meanwhile.
    if (!player || player->GetActivity() != this || player->IsMotionLocked()) return;
    const Vector3 place = GetHoldPoint();
    const Vector3 here = player->GetPosition();
    const float dx = place.x - here.x, dz = place.z - here.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    const bool moving = player->GetPlanType() == MotionUnit::kPlanMovement;
    if (distance < kArrived) {
        m_pace = 0.0f;
        return;
    }
    const float pace = distance > kRunFrom ? kRunPace : kWalkPace;
    const bool retargeted = player->SetTargetPosition(Vector3(place.x, 0.0f, place.z, 1.0f), kTargetThreshold) != 0;
    if (!retargeted && moving && pace == m_pace) return;
    m_pace = pace;
    player->RequestMovement(pace, kStandMotion, 0, 0);
}

namespace {

Object* MakeDefaultDef(void* owner) { return new PrPlaceRole(static_cast<Player*>(owner), CLASS_PRDEFAULTDEF); }
Object* MakeDefaultAtt(void* owner) { return new PrPlaceRole(static_cast<Player*>(owner), CLASS_PRDEFAULTATT); }

ClassRecord gDefaultDefRecord(CLASS_PRDEFAULTDEF, &MakeDefaultDef);
ClassRecord gDefaultAttRecord(CLASS_PRDEFAULTATT, &MakeDefaultAtt);

}  // namespace

}  // namespace Ai
