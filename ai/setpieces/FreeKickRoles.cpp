/*
 * Puts the players other than the taker through a free kick: where each stands when his role
 * starts, when he must hold still and when he may return to open play. Wall members are moved by
 * the wall, so the plain and the involved role skip their own updates for them. IsWallReleased is
 * the gate on both exits of a wall member, to another team role and to another player role. The
 * keeper is placed on entry, and after that this role moves him only through Step, whose last
 * direction is shared by the whole program.
 */
#include "ai/setpieces/FreeKickRoles.h"

#include <cmath>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MotionLink.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/FreeKick.h"
#include "ai/setpieces/FreeKickWall.h"
#include "ai/setpieces/RestartGeometry.h"
#include "anim/motion/ServerSidePlan.h"

namespace Ai {

namespace {

constexpr float kHalfTurn = 3.14159265f;
constexpr int32_t kKeeperReadyMotion = 1;

// One last keeper step direction for the whole program; it is forgotten
// whenever a free-kick keeper role begins.
int32_t gLastKeeperStep = -1;

float FrameTime() { return GameServices::Program().GetSecondsPerFrame(); }

// Gives null unless the player's team is in its free-kick role, so callers use it both as the cast
// and as the test for a free kick.
TrFreeKick* FreeKickRoleOf(const Player* player) {
    TeamRole* role = player ? player->GetTeamRole() : nullptr;
    return role && role->IsA(CLASS_TRFREEKICK) ? static_cast<TrFreeKick*>(role) : nullptr;
}

int32_t CurrentStateId() {
    Game* game = Game::m_pInstance;
    const GameState* state = game ? game->GetCurrentState() : nullptr;
    return state ? state->GetClassRecord().GetId() : -1;
}

float HalfLength() { return Pitch::m_pInstance ? 0.5f * Pitch::m_pInstance->GetLength() : 52.5f; }

// Depth of the player's own penalty area; 16.5 m stands in when the player, his team or the area
// is missing.
float PenaltyDepth(const Player* player) {
    const Team* team = player ? player->GetTeam() : nullptr;
    const PitchPenaltyArea* area = team ? team->GetOwnPenaltyArea() : nullptr;
    return area ? area->GetDepth() : 16.5f;
}

}  // namespace

// ---- The plain free-kick role ----

PrFreeKick::PrFreeKick(Player* player) : PrSetPiece(player, CLASS_PRFREEKICK) {}

bool PrFreeKick::IsWallReleased() {
    Game* game = Game::m_pInstance;
    if (!game) return true;
    const GameState* state = game->GetCurrentState();
    const Ball& ball = game->GetBall();
    // Once kicked (the set piece is over or its phase is 2): 0.3 s after the
    // ball's last launch, 0.4 s for a lofted one.
    const bool freeKick = state && state->IsA(CLASS_GSFREEKICK);
    bool kicked = !freeKick;
    // The method is static and knows no team, so a phase of 2 on either side's front role counts
    // as the kick.
    for (int32_t side = 0; side < 2 && !kicked; ++side) {
        const Team* team = game->GetTeam(side);
        const TeamRole* role = team ? team->GetFrontRole() : nullptr;
        if (role && role->IsA(CLASS_TRSETPIECE) && static_cast<const TrSetPiece*>(role)->GetPhase() == 2) kicked = true;
    }
    if (kicked) {
        const BallVec v = ball.GetPhysics().GetVelocity();
        // The speed read is the ball's present one, not that of the launch, so the wait can change
        // in flight: rising at 3 it is 0.4 s, at 1 it is 0.3 s.
        const float wait = v.y > 2.0f ? kWallReleaseLofted : kWallRelease;
        return GetAiTime() - ball.GetReleaseTime() > wait;
    }
    // The state cannot be null here, since without one kicked was already true. The small margin
    // keeps rounding from losing the first frame.
    return state->GetElapsedTime(GetAiTime()) <= FrameTime() + 1e-5f;
}

// A wall place is taken only while the team role is younger than kPlaceFrames frames. A player
// given this role later goes through the ordinary set-piece entry, even if the wall has a place
// for him.
void PrFreeKick::Enter() {
    Player* player = GetPlayer();
    TrFreeKick* role = FreeKickRoleOf(player);
    Vector3 place;
    const bool young = role && role->GetElapsedTime(GetAiTime()) < float(kPlaceFrames) * FrameTime();
    if (young && role->GetWallPlace(player, place)) {
        // Enters the root role directly, which skips the set-piece role's own entry for a wall
        // member.
        PlayerRole::Enter();
        player->PlaceWithMotion(place, Restart::GroundDirection(place, Restart::BallPosition()), FreeKickWall::kWallMotion);
        player->SetTargetPosition(place, kTargetTolerance);
        SetInWall(true);
        return;
    }
    PrSetPiece::Enter();
}

void PrFreeKick::Exit() {
    // The flag is read before it is cleared: cleared first, he would leave the role but stay
    // listed in the wall.
    if (IsInWall())
        if (TrFreeKick* role = FreeKickRoleOf(GetPlayer())) role->RemoveFromWall(GetPlayer());
    SetInWall(false);
    PrSetPiece::Exit();
}

int32_t PrFreeKick::UpdateUserControlled() {
    if (IsInWall()) return 1;
    return PrSetPiece::UpdateUserControlled();
}

void PrFreeKick::Update() {
    // The wall moves its members.
    if (IsInWall()) return;
    PrSetPiece::Update();
}

int32_t PrFreeKick::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    (void)handOverTime;
    // Until the release a member may go only to a cut-scene or dead-ball team role; a player
    // outside the wall is always let go.
    if (!IsInWall() || IsWallReleased()) return 1;
    return classId == CLASS_TRCUTSCENE || classId == CLASS_TRDEADBALL ? 1 : 0;
}

int32_t PrFreeKick::CanChangeRole(int32_t roleId) {
    (void)roleId;
    return !IsInWall() || IsWallReleased() ? 1 : 0;
}

// ---- The involved role ----

PrFreeKickInvolved::PrFreeKickInvolved(Player* player) : PrSetPieceInvolved(player, CLASS_PRFREEKICKINVOLVED) {}

void PrFreeKickInvolved::Update() {
    TrFreeKick* role = FreeKickRoleOf(GetPlayer());
    // The team role's wall is asked here rather than the in-wall flag, which this role does not
    // set itself.
    if (role && role->IsInWall(GetPlayer())) return;
    PrSetPieceInvolved::Update();
}

// The tests run in order and the first that fits decides. The ones after the 25 m test matter only
// for a spot up to 25 m inside the half the taking team attacks.
int32_t PrFreeKickInvolved::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    (void)classId, (void)handOverTime;
    Player* player = GetPlayer();
    TrSetPiece* role = GetSetPieceRole();
    Game* game = Game::m_pInstance;
    if (!player || !role || !game) return 1;
    const int32_t state = CurrentStateId();
    // Every presentation (a goal's, a booking's) is a cut-scene: a player held
    // back from one would keep it from ever finishing.
    const GameState* current = game->GetCurrentState();
    if (state == CLASS_GSDEADBALL || (current && current->IsA(CLASS_GSCUTSCENE))) return 1;
    // The spot in the taking team's frame.
    const GsSetPiece* setPiece = role->GetSetPiece();
    const Team* taking = setPiece ? setPiece->GetTakingTeam() : (role->IsDefending() ? player->GetTeam()->GetOpponent()
                                                                                      : player->GetTeam());
    const float s = taking && taking->GetPitchEnd() == 1 ? -1.0f : 1.0f;
    const Vector3 spot = role->GetSpot();
    // 49 is 7 squared: a player within 7 m of the spot may go at once.
    if (Restart::GroundDistanceSquared(player->GetPosition(), spot) < 49.0f) return 1;
    const float spotX = spot.x * s;
    // On a 105 m pitch with a 16.5 m area the distance passed on is 52.5 - 1.2 * 16.5 = 32.7 m.
    if (spotX > 25.0f) return ShouldReturnToPlay(HalfLength() - 1.2f * PenaltyDepth(player)) ? 1 : 0;
    if (spotX <= 0.0f) return 1;
    if (state == CLASS_GSNORMALPLAY && current && current->GetElapsedTime(GetAiTime()) > 5.0f) return 1;
    const Team* team = player->GetTeam();
    const int32_t possession = team ? team->GetPossessionState() : 0;
    if (role->IsDefending() && (possession == 0 || possession == 2)) return 1;
    if (!role->IsDefending() && possession == 1) return 1;
    if (player->IsInOffsidePosition()) return 1;
    const float ballX = Restart::BallPosition().x;
    const bool flipped = team && team->GetPitchEnd() == 1;
    // The last reason to go is a ball on his own goal's side of the spot, which is the smaller x
    // for a team attacking +x.
    return (!flipped && ballX < spot.x) || (flipped && ballX > spot.x) ? 1 : 0;
}

// ---- The marker ----

PrFreeKickMarker::PrFreeKickMarker(Player* player) : PrSetPieceMarker(player, CLASS_PRFREEKICKMARKER) {}

// Only the return-to-play test counts for a marker, with 52.5 - 1.5 * 16.5 = 27.75 m on a 105 m
// pitch against the involved role's 32.7 m.
int32_t PrFreeKickMarker::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    (void)classId, (void)handOverTime;
    return ShouldReturnToPlay(HalfLength() - 1.5f * PenaltyDepth(GetPlayer())) ? 1 : 0;
}

// ---- The keeper ----

PrFreeKickKeeper::PrFreeKickKeeper(Player* player) : PrSetPieceKeeper(player, CLASS_PRFREEKICKKEEPER) {}

int32_t PrFreeKickKeeper::GetLastStepDirection() { return gLastKeeperStep; }
void PrFreeKickKeeper::ResetLastStepDirection() { gLastKeeperStep = -1; }

// The angle at his goal between the far goal and the ball gives f, 1 for straight on; 0.7 lies at
// 54 degrees. With a 7.32 m goal, a ball 25 m out and 10 m to +z gives f = 0.88 and z = -0.51. A
// ball 10 m out and 20 m to +z gives f = 0.65 and z = 3.66 - 1.7 = 1.96.
Vector3 PrFreeKickKeeper::KeeperPlace(const Vector3& ball, float goalLineX, float otherGoalX, float goalWidth) {
    const float x = goalLineX > 0.0f ? goalLineX - 1.0f : goalLineX + 1.0f;
    const float ax = otherGoalX - goalLineX, az = 0.0f;
    const float bx = ball.x - goalLineX, bz = ball.z;
    const float a = std::atan2(ax * bz - az * bx, ax * bx + az * bz);
    const float f = 1.0f - std::fabs(a) / kHalfTurn;
    float z;
    if (f > 0.7f)
        z = 0.08f * goalWidth * f * (ball.z > 0.0f ? -1.0f : 1.0f);
    else
        z = (0.5f * goalWidth - 1.7f) * (ball.z > 0.0f ? 1.0f : -1.0f);
    return Vector3(x, 0.0f, z, 1.0f);
}

void PrFreeKickKeeper::Enter() {
    PlayerRole::Enter();
    // The step direction of an earlier free kick must not swallow this
    // one's first step.
    ResetLastStepDirection();
    // 9e20 means that no step has been made: it passes Step's ten-frame wait at once, and the two
    // updates leave it alone.
    m_stepTimer = 9e20f;
    Player* player = GetPlayer();
    const Team* team = player ? player->GetTeam() : nullptr;
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    const Team* other = team ? team->GetOpponent() : nullptr;
    const PitchGoal* otherGoal = other ? other->GetOwnGoal() : nullptr;
    if (!goal) return;
    const float width = goal->GetMouthWidth() > 0.0f ? goal->GetMouthWidth() : 7.32f;
    const float otherX = otherGoal ? otherGoal->GetGoalLineX() : -goal->GetGoalLineX();
    m_place = KeeperPlace(Restart::BallPosition(), goal->GetGoalLineX(), otherX, width);
    const TrSetPiece* role = GetSetPieceRole();
    // He is set on his place only in the team role's first three frames; later the place is still
    // worked out, but he is not moved to it here.
    if (role && role->GetElapsedTime(GetAiTime()) < 3.0f * FrameTime())
        player->PlaceWithMotion(m_place, Restart::GroundDirection(m_place, Restart::BallPosition()), kKeeperReadyMotion);
}

int32_t PrFreeKickKeeper::UpdateUserControlled() {
    if (m_stepTimer < 9e20f) m_stepTimer += FrameTime();
    return 0;
}

void PrFreeKickKeeper::Update() {
    // The base update is not called, so between steps this role only runs the timer.
    if (m_stepTimer < 9e20f) m_stepTimer += FrameTime();
}

void PrFreeKickKeeper::Step(int32_t direction) {
    // Steps are at least ten frames apart, and a repeated direction is dropped, so one call per
    // change of direction is enough. A call that comes too early leaves the recorded direction
    // alone and can be made again.
    if (m_stepTimer < 10.0f * FrameTime() - 1e-5f || direction == gLastKeeperStep) return;
    gLastKeeperStep = direction;
    Player* player = GetPlayer();
    if (!player) return;
    if (direction == -1) {
        player->RequestMotion(-1, 0);
        m_stepTimer = 0.0f;
        return;
    }
    // The sign turns with the goal, so that a direction means the same hand for a keeper facing
    // the pitch: direction 1 is +z in the goal at negative x and -z in the other.
    const bool negativeX = player->GetPosition().x < 0.0f;
    float z = negativeX ? -1.0f : 1.0f;
    if (direction == 1) z = -z;
    MotionUnit::CServerSidePlan* plan = MotionUnit::CreateServerSidePlan();
    plan->SetParam(MotionUnit::kParamPlanType, MotionUnit::kPlanUserMovement);
    plan->SetCharacterParam(MotionUnit::kParamCharacter, player);
    plan->SetFloatParam(MotionUnit::kParamSpeedFactor, 0.15f);
    plan->SetParam(MotionUnit::kParamFacingMode, MotionUnit::kFaceBall);
    plan->SetParam(MotionUnit::kParamMoveFlag, 2 | 64);
    plan->SetVectorParam(MotionUnit::kParamBallFirst, Vector3(0.0f, 0.0f, z, 0.0f));
    plan->SetParam(MotionUnit::kParamMotionId, kKeeperReadyMotion);
    // Submitted whatever its check answers: the motion unit ends a plan it
    // cannot play.
    plan->AddReference();
    player->ConfinePlan(*plan);
    PlanMotion(*player, *plan);
    plan->Submit();
    // Gives back the reference taken above, and only after the last use of the plan.
    plan->Release();
    m_stepTimer = 0.0f;
}

namespace {

template <typename T>
Object* MakeRole(void* owner) {
    // The cast is unchecked, so the owner handed to these factories must be a Player.
    return new T(static_cast<Player*>(owner));
}

ClassRecord gPrFreeKickRecord(CLASS_PRFREEKICK, &MakeRole<PrFreeKick>);
ClassRecord gPrFreeKickInvolvedRecord(CLASS_PRFREEKICKINVOLVED, &MakeRole<PrFreeKickInvolved>);
ClassRecord gPrFreeKickMarkerRecord(CLASS_PRFREEKICKMARKER, &MakeRole<PrFreeKickMarker>);
ClassRecord gPrFreeKickKeeperRecord(CLASS_PRFREEKICKKEEPER, &MakeRole<PrFreeKickKeeper>);

}  // namespace

}  // namespace Ai
