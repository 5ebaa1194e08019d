/*
 * Runs the life of a player's current activity and turns a human's stick into movement. Enter and
 * Exit add and remove the input sets; in between, DoUpdate gives a human-controlled player his own
 * update before the computer's. ApplyUserControl asks for a standing motion, shifts the player's
 * target or submits a movement plan, with hooks a concrete activity may override. Roles add
 * record, cover and tackle setup on entry, while actions start with user control and switching
 * turned off.
 */
#include "ai/framework/PlayerBehaviour.h"

#include <cmath>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/PlayerDefence.h"
#include "ai/teamplay/TeamFormation.h"
#include "anim/motion/ServerSidePlan.h"
#include "core/CrashScreen.h"

namespace Ai {

namespace {
constexpr float kStickScale = 0.65f;
constexpr float kHurtSpeed = 0.15f;
constexpr int32_t kStandMotion = 0;
constexpr int32_t kStanceMotion = 7;
constexpr int32_t kLimpMotion = 21;
}  // namespace

// The handler is built before m_pPlayer is set, following the declaration order, so its
// constructor must not read the player through this.
PlayerBehaviour::PlayerBehaviour(Player* player) : m_inputHandler(this), m_pPlayer(player) {}

PlayerBehaviour::~PlayerBehaviour() = default;

void PlayerBehaviour::Enter() {
    // The Enter of roles and actions calls this first and then uses the player unchecked, so a
    // missing one has to stop here.
    if (!m_pPlayer) FatalErrorScreen("AI: a player behaviour has no player");
    m_inputHandler.AddInputSets(GetAiTime());
}

void PlayerBehaviour::Exit() { m_inputHandler.RemoveInputSets(); }

void PlayerBehaviour::OnControllerAttached() {
    // Enter has already added the sets, so they come out before going in again with the current
    // time.
    m_inputHandler.RemoveInputSets();
    m_inputHandler.AddInputSets(GetAiTime());
}

void PlayerBehaviour::OnControllerDetached() { m_inputHandler.RemoveInputSets(); }

int32_t PlayerBehaviour::OnCharacterCollision(Character* other) {
    (void)other;
    return 0;
}

void PlayerBehaviour::OnPossessionChanged(bool gained) {
    if (!m_pPlayer) return;
    if (!gained) {
        m_pPlayer->RefreshRole();
        return;
    }
    if (IsA(CLASS_PRPOSSESSOR)) return;
    m_pPlayer->ChangeRole(CLASS_PRPOSSESSOR);
}

void PlayerBehaviour::DoUpdate() {
    // Without a controller the user's update is not asked at all. PlayerRole answers 1 by default,
    // so under a human its Update is skipped.
    if (m_pPlayer && m_pPlayer->GetController() && UpdateUserControlled() != 0) return;
    Update();
}

float PlayerBehaviour::GetStickSpeedFactor(float x, float z, bool sprint) {
    if (sprint) return 1.0f;
    // A stick at (0.3, 0.4) has length 0.5 and gives 0.325; a reading of (1, 1) would give 0.92
    // and is held to 0.65.
    const float factor = kStickScale * std::sqrt(x * x + z * z);
    return factor < kStickScale ? factor : kStickScale;
}

void PlayerBehaviour::ApplyUserControl() {
    Player* player = m_pPlayer;
    if (!player || player->IsMotionLocked() || !IsUserControlEnabled()) return;
    const Controller* controller = player->GetController();
    if (!controller) return;
    const float x = controller->m_adjustedLeft[0];
    const float z = controller->m_adjustedLeft[1];
    if (x == 0.0f && z == 0.0f) {
        // A one-off motion plays on after the stick is released, so no standing motion is asked
        // for.
        if (player->GetPlanType() == MotionUnit::kPlanOneOffMotion) return;
        // The default defending role's stance is its own standing motion.
        if (IsA(CLASS_PRDEFAULTDEF) && GetFourthFlag())
            player->RequestMotion(kStanceMotion, 1, 1);
        else
            player->RequestMotion(kStandMotion, 0);
        return;
    }
    const Vector3 d = Vector3(x, 0.0f, z, 0.0f).Normalised();
    const float speed = GetStickSpeedFactor(x, z, player->IsSprintFlagSet());
    float distance = 0.0f;
    // The base hook answers 1, which leads on to the plan below. An override answering 0 shifts
    // the target by its distance along the stick instead; up to 0.1 either way counts as standing
    // still.
    if (!player->IsPlanMovementFlagSet() && GetMovementFactor(distance) == 0) {
        if (std::fabs(distance) > 0.1f) {
            if (player->SetTargetPosition(player->GetTargetPosition() + d * distance, 0.66f))
                player->RequestMovement(speed, kStandMotion, 3, 2);
        } else {
            player->RequestMotion(kStandMotion, 0);
        }
        return;
    }
    MotionUnit::CServerSidePlan* running = player->GetMotionHandle();
    // Keeps the running plan while sprint state, speed and direction still fit, so that small
    // stick changes don't submit a new one. A dot product of 0.99 is about 8 degrees; a running
    // speed of 0.60 still serves a wanted 0.64, but not 0.50.
    if (running && running->GetType() == MotionUnit::kPlanUserMovement &&
        player->IsSprintFlagSet() == player->IsSecondSprintFlagSet() && CheckMovementPlan(*running) != 0) {
        float planSpeed = 0.0f;
        Vector3 pointing;
        running->GetFloatParam(MotionUnit::kParamSpeedFactor, planSpeed);
        if (std::fabs(planSpeed - speed) <= 0.05f && running->GetVectorParam(MotionUnit::kParamBallFirst, pointing) &&
            pointing.Dot(d) >= 0.99f)
            return;
    }
    MotionUnit::CServerSidePlan* plan = MotionUnit::CreateServerSidePlan();
    plan->SetParam(MotionUnit::kParamPlanType, MotionUnit::kPlanUserMovement);
    plan->SetCharacterParam(MotionUnit::kParamCharacter, player);
    // A movement without a target moves in place along this direction.
    plan->SetVectorParam(MotionUnit::kParamBallFirst, d);
    // A hurt player limps at 0.15 whatever the stick or sprint says, and the OnMovementPlan hook
    // is not called for him.
    if (player->IsHurt()) {
        plan->SetParam(MotionUnit::kParamMotionId, kLimpMotion);
        plan->SetFloatParam(MotionUnit::kParamSpeedFactor, kHurtSpeed);
    } else {
        plan->SetParam(MotionUnit::kParamMotionId, kStandMotion);
        plan->SetFloatParam(MotionUnit::kParamSpeedFactor, speed);
        // Comes after the motion id and speed are set, so an override can replace them.
        OnMovementPlan(*plan);
    }
    player->PlanAndSubmit(plan);
}

// ---- Roles ----

void PlayerRole::Enter() {
    PlayerBehaviour::Enter();
    Player* player = GetPlayer();
    player->GetRoleRecord() = PlayerRoleRecord{};
    if (DefensiveCover* cover = player->GetDefensiveCover()) cover->OnRoleChange(this);
    player->SetUpTackleBrain(m_tackleBrainMode);
}

void PlayerRole::InheritFrom(PlayerRole* old) {
    if (old) GetInputHandler().InheritFrom(old->GetInputHandler());
}

Vector3 PlayerRole::GetHoldPoint() const {
    const FormationPosition* position = GetPlayer()->GetFormationPos();
    return position ? position->GetTarget() : GetPlayer()->GetPosition();
}

int32_t PlayerRole::RequestSprint() {
    GetPlayer()->SetSprint();
    return 0;
}

void PlayerRole::Assign() { GetPlayer()->SetRole(this); }

void PlayerRole::ClaimController() {
    Player* player = GetPlayer();
    Team* team = player->GetTeam();
    if (!team || !team->HasHumanControllers() || player->GetController()) return;
    if (Controller* controller = team->PickControllerFor(player, 0, nullptr, 0)) player->AttachController(controller);
}

int32_t PlayerRole::GetAvoidancePriority() const {
    // A human-driven player counts for at least 3: a stored 1 reads as 3, a 5 stays 5, and the
    // stored value is left alone.
    if (GetPlayer()->GetController() && m_avoidancePriority < 3) return 3;
    return m_avoidancePriority;
}

// ---- Actions ----

PlayerAction::PlayerAction(Player* player) : PlayerBehaviour(player) {
    // Turns off three flags that the base class starts switched on.
    SetUserControlEnabled(false);
    SetSwitchable(false);
    SetHalfRate(false);
}

PlayerAction::~PlayerAction() {
    // A follow-up that never started has no other holder.
    if (m_pFollowUp && m_pFollowUp->GetReferenceCount() <= 0) delete m_pFollowUp;
}

void PlayerAction::Enter() {
    PlayerBehaviour::Enter();
    SetUserControlEnabled(false);
    if (DefensiveCover* cover = GetPlayer()->GetDefensiveCover()) cover->OnActionStart(this);
}

void PlayerAction::Exit() {
    PlayerBehaviour::Exit();
    // The tackle record the action may hold comes with the tackles.
    SetSwitchable(true);
}

void PlayerAction::Start() { GetPlayer()->StartAction(this); }

void PlayerAction::Finish() {
    // An action that has already been replaced must not end its successor.
    if (GetPlayer()->GetCurrentAction() == this) GetPlayer()->FinishAction();
}

}  // namespace Ai
