/*
 * Runs the goalkeeper frame by frame as a chain of priorities: a handling action under way, a
 * close-shot block, a tackle, a request to stay or come out, and last his movement. The role has
 * no fields of its own. Target, stance, pending action and the log flag sit in KeeperData, which
 * Data() fetches from the player afresh. Enter stamps the entry time there and starts an action
 * left pending. The record at the end ties the class id to the factory.
 */
#include "ai/setpieces/KeeperRole.h"

#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/setpieces/KeeperActions.h"
#include "ai/setpieces/KeeperData.h"
#include "ai/teamplay/TackleBrain.h"
#include "ai/setpieces/RestartGeometry.h"
#include "platform/Print.h"

namespace Ai {

namespace {
// Team-mates give way to the keeper.
constexpr int32_t kKeeperAvoidance = 3;
// A strict bound: a player of priority 3 is tested for running into the keeper, one of priority 4
// is not.
constexpr int32_t kPushableBelow = 4;
}  // namespace

PrKeeper::PrKeeper(Player* player) : PlayerRole(player) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_PRKEEPER)) SetClassRecord(*record);
    SetAvoidancePriority(kKeeperAvoidance);
    SetTackleBrainMode(TackleBrain::kModeKeeper);
}

// Null without a player or without a record; the callers here test for it.
KeeperData* PrKeeper::Data() const { return GetPlayer() ? GetPlayer()->GetKeeperData() : nullptr; }

void PrKeeper::Enter() {
    PlayerRole::Enter();
    KeeperData* data = Data();
    if (!data) return;
    data->m_fRoleEnterTime = GetAiTime();
    // The action comes with a reference that this role must give back. It is released after Start,
    // so the action can't vanish during the call.
    if (PlayerAction* pending = data->TakePendingAction()) {
        pending->Start();
        pending->ReleaseReference();
    }
}

int32_t PrKeeper::UpdateUserControlled() {
    Player* keeper = GetPlayer();
    Controller* controller = keeper ? keeper->GetController() : nullptr;
    TeamRole* teamRole = keeper ? keeper->GetTeamRole() : nullptr;
    if (!controller || !teamRole) return 1;
    Player* next = teamRole->SelectPlayerToControl(controller, 0, 0.0f, 0.0f);
    if (next && next != keeper) next->AttachController(controller);
    return 1;
}

void PrKeeper::Update() {
    Player* keeper = GetPlayer();
    KeeperData* data = Data();
    if (!keeper || !data) return;
    // 1. A block plays to its end.
    if (keeper->GetPlanType() == MotionUnit::kPlanKeeperHandling) return;
    // 2. A close shot.
    if (PaKeeperBlock* block = data->CheckCloseShotBlock()) {
        block->Start();
        return;
    }
    // 3. A tackle.
    if (data->CheckTackle()) return;
    // 4. Requests: the computer decides; a human side only stays while it
    // has or contests the ball, and comes out by its panic input.
    const Team* team = keeper->GetTeam();
    // One human controller anywhere on the team switches this branch off, even when the keeper
    // himself has none.
    if (team && !team->HasHumanControllers()) {
        data->PostRequest(data->ShouldComeOut() ? KeeperData::kRequestComeOut : KeeperData::kRequestStay);
    } else if (team) {
        const int32_t state = team->GetPossessionState();
        if (state == Team::kInPossession || state == Team::kContested) data->PostRequest(KeeperData::kRequestStay);
    }
    // 5. Move.
    data->UpdateMovement(data->GetTargetPosition());
    // The log tells once a match when he first stands where he guards.
    if (!data->m_bGuardReached && data->GetMode(false) == KeeperData::kModeGuard) {
        const Vector3 guard = data->GetGuardPosition(false);
        // The distance is squared, so the bound of 1.0 means within one metre. The flag lives in
        // the record, so entering the role again doesn't print the line twice.
        if (Restart::GroundDistanceSquared(keeper->GetPosition(), guard) < 1.0f) {
            data->m_bGuardReached = 1;
            platform::Printf("AI: keeper %d (team %d) at his guard position (%.1f, %.1f) at %.2f s\n",
                             int(keeper->GetPlayerId()), int(keeper->GetTeamIndex()), double(guard.x),
                             double(guard.z), double(GetAiTime()));
        }
    }
}

int32_t PrKeeper::OnCharacterCollision(Character* other) {
    if (other && !other->IsOfficial()) {
        // Officials are characters but not players, so they must be ruled out before this
        // unchecked cast.
        auto* player = static_cast<Player*>(other);
        if (player->GetCollisionPriority() < kPushableBelow) Player::CheckRunIntoPlayer(GetPlayer(), player);
    }
    return 0;
}

int32_t PrKeeper::OnMotionEnded() {
    if (KeeperData* data = Data()) data->RefreshStance();
    return 1;
}

Vector3 PrKeeper::GetHoldPoint() const {
    KeeperData* data = Data();
    return data ? data->GetTargetPosition() : PlayerRole::GetHoldPoint();
}

int32_t PrKeeper::OnTeamRoleChange(TeamRole* teamRole) {
    return teamRole && teamRole->IsA(CLASS_TRNORMALPLAY) ? 1 : 0;
}

bool PrKeeper::IsOutsideArea() const {
    const Player* keeper = GetPlayer();
    const Team* team = keeper ? keeper->GetTeam() : nullptr;
    const PitchPenaltyArea* area = team ? team->GetOwnPenaltyArea() : nullptr;
    if (!area || !Pitch::m_pInstance) return false;
    const Vector3 k = keeper->GetPosition();
    // Both tests count: behind his goal line he is outside the area but off the pitch too, and the
    // answer is false.
    return Pitch::m_pInstance->Contains(k, 0.0f, true) && !area->Contains(k, 0.0f, true);
}

namespace {

Object* MakeKeeper(void* owner) { return new PrKeeper(static_cast<Player*>(owner)); }

ClassRecord gKeeperRecord(CLASS_PRKEEPER, &MakeKeeper);

}  // namespace

}  // namespace Ai
