/*
 * Moves a marking player to the point his defensive cover gives him and decides how he gets there.
 * Each update refreshes the cover, sets the target, then lets Decide work out closeness, state and
 * nearness before a movement is requested. The thresholds depend on the previous results, so a
 * player on a boundary does not flip between movements. The three roles share this path and differ
 * in constructor settings and in class checks inside it. Records at the end tie each class id to
 * its factory.
 */
#include "ai/teamplay/MarkerRoles.h"

#include <cmath>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/teamplay/DefensiveCover.h"
#include "ai/teamplay/FormationQueries.h"
#include "ai/teamplay/TeamFormation.h"
#include "anim/motion/ServerSidePlan.h"

namespace Ai {

namespace {

// Seconds between goal-side tests while close, and between repeats of the shadow motion.
constexpr float kRedecide = 0.5f;
constexpr float kMotionRepeat = 0.25f;
// The point in front of the ball the close test measures from.
constexpr float kGoalSideOfBall = 7.5f;
constexpr int32_t kFollowMotion = 0;
constexpr int32_t kShadowMotion = 7;
constexpr int32_t kMarkerShadowMotion = 8;

Vector3 Flat(const Vector3& v) { return Vector3(v.x, 0.0f, v.z, 0.0f); }

// The role a still-moving player takes afterwards: he carries on and looks
// for a support place.
constexpr int32_t kFollowOnRole = CLASS_PRTRANSITIONARYSUPPORT;

}  // namespace

// ---- Pure rules ----

bool PrMarker::TestClose(const Vector3& markingPoint, const Vector3& goalSidePoint, bool wasClose) {
    // The wider radius for leaving stops flicker: at 17 m a close marker stays close, while one
    // who was not close does not become so.
    const float radius = wasClose ? 20.0f : 15.0f;
    return Flat(markingPoint - goalSidePoint).LengthSquared() <= radius * radius;
}

// Checks that the player stands on the opponent's side towards the marking point, inside both a
// cone and a corridor. Limits are strictest while following and loosest once goal-side. For an
// opponent at the origin, the point at (10, 0) and the player at (3, 1.8), the squared offset is
// 3.24: it fails against 2.25 when following but passes against 4 when already goal-side.
bool PrMarker::TestGoalSide(const Vector3& opponent, const Vector3& markingPoint, const Vector3& player,
                            int32_t state) {
    float cosine = 0.704416f, e2 = 3.125f;
    if (state == kFollowing)
        cosine = 0.766044f, e2 = 2.25f;
    else if (state == kGoalSide)
        cosine = 0.642788f, e2 = 4.0f;
    const Vector3 axis = Flat(markingPoint - opponent).Normalised();
    const Vector3 toPlayer = Flat(player - opponent);
    const float along = toPlayer.Dot(axis);
    // Pythagoras gives the squared distance from the axis, compared with a squared limit, so no
    // root is needed.
    const float off2 = toPlayer.LengthSquared() - along * along;
    if (off2 > e2) return false;
    const float length = toPlayer.Length();
    // A player exactly on the opponent fails, which also avoids dividing by zero; one on the far
    // side has a negative cosine and fails.
    return length > 0.0f && along / length >= cosine;
}

float PrMarker::TargetTolerance(bool close, int32_t mode) {
    // As these are squares, 4 means 2 m, 1 means 1 m and 0.16 means 0.4 m.
    if (!close) return 4.0f;
    return mode == DefensiveCover::kModeOther ? 1.0f : 0.16f;
}

float PrMarker::NearRadius(bool close, bool nearBefore) {
    // Another band against flicker: at 4 m a close marker stays near but would not newly become
    // so.
    if (close) return nearBefore ? 5.0f : 3.0f;
    return nearBefore ? 6.0f : 4.0f;
}

// ---- Roles ----

PrMarker::PrMarker(Player* player) : PrMarker(player, CLASS_PRMARKER) {}

PrMarker::PrMarker(Player* player, int32_t classId) : PlayerRole(player) {
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
    const bool plain = classId == CLASS_PRMARKER;
    SetTackleBrainMode(plain ? kComputerOnlyBrain : 0);
    SetSuggestedRoleId(kFollowOnRole);
    SetAvoidancePriority(plain ? 1 : 2);
    SetRotationValue(plain ? 0.5f : 0.9f);
}

PrPwbMarker::PrPwbMarker(Player* player) : PrPwbMarker(player, CLASS_PRPWBMARKER) {}

PrPwbMarker::PrPwbMarker(Player* player, int32_t classId) : PrMarker(player, classId) {
    SetSwitchable(GetMatchSkillLevel() != 3);
}

void PrPwbMarker::Enter() {
    PrMarker::Enter();
    // A new close marker shows his attacker afresh.
    ShowASide::ClearSharedAttacker();
}

PrDefensiveAssister::PrDefensiveAssister(Player* player) : PrPwbMarker(player, CLASS_PRDEFENSIVEASSISTER) {
    // Runs after the base constructor and so overrides its choice by skill level.
    SetSwitchable(false);
}

int32_t PrMarker::UpdateUserControlled() {
    GetPlayer()->RefreshRole();
    return 1;
}

// Nonzero only for the normal-play defending team role; null gives 0.
int32_t PrMarker::OnTeamRoleChange(TeamRole* teamRole) { return teamRole && teamRole->IsA(CLASS_TRNORMALPLAYDEF); }

int32_t PrMarker::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    (void)classId, (void)handOverTime;
    Game* game = Game::m_pInstance;
    const GameState* state = game ? game->GetCurrentState() : nullptr;
    if (state && (state->IsA(CLASS_GSDEADBALL) || state->IsA(CLASS_GSCUTSCENE))) return 1;
    Player* player = GetPlayer();
    Team* team = player->GetTeam();
    const DefensiveCover* cover = player->GetDefensiveCover();
    const FormationPosition* position = player->GetFormationPos();
    Player* target = cover ? cover->GetMarkTarget() : nullptr;
    // Without a target, a defending-shape position or the right possession state there is no duty
    // to protect, so he may go.
    if (!team || team->GetPossessionState() == Team::kDefending || !target || !position ||
        position->GetShape() != kShapeDefending)
        return 1;
    // A dangerous man near goal stays marked while the ball changes hands.
    const float goalLine = formation::SideSign(team) * 0.5f * formation::PitchLength();
    // On a 100 m pitch with the own goal at x = 50, a target at 30 is 20 m away, under the 25 m
    // limit, and holds him; one at 20 lets him go.
    return std::fabs(target->GetPosition().x - goalLine) < 0.25f * formation::PitchLength() ? 0 : 1;
}

void PrMarker::Update() {
    Player* player = GetPlayer();
    DefensiveCover* cover = player->GetDefensiveCover();
    if (!cover) {
        player->RefreshRole();
        return;
    }
    if (cover->Update()) return;
    // The cover's update may have left the player with another activity; this role must then stop
    // directing him.
    if (player->GetActivity() != this) return;
    Game* game = Game::m_pInstance;
    if ((game && game->GetBall().IsOutOfPlay()) || !cover->GetMarkTarget()) {
        player->RefreshRole();
        return;
    }
    // Uses the closeness of the last decision. It starts as close, so the first update takes a
    // tight tolerance.
    const float tolerance = TargetTolerance(m_close != 0, cover->GetMarkingMode());
    const bool changed = player->SetTargetPosition(cover->GetMarkingPoint(), tolerance) != 0;
    const float now = GetAiTime();
    // While a one-off motion plays and the target holds, the motion is repeated at intervals and
    // no decision is taken.
    if (!changed && player->GetPlanType() == MotionUnit::kPlanOneOffMotion) {
        if (now - m_motionTime >= kMotionRepeat) RepeatShadowMotion(cover->IsMarkingKeyAttacker());
        return;
    }
    Decide(*cover, changed);
}

void PrMarker::RepeatShadowMotion(bool key) {
    // Undecided makes the next Decide run the goal-side test at once, with the middle limits, and
    // request a movement afresh.
    m_state = kUndecided;
    m_key = key ? 1 : 0;
    GetPlayer()->RequestMotion(kShadowMotion, m_key);
    m_motionTime = GetAiTime();
}

void PrMarker::Decide(DefensiveCover& cover, bool targetChanged) {
    Player* player = GetPlayer();
    const float now = GetAiTime();
    const Vector3 point = cover.GetMarkingPoint();
    // Saved before anything changes: these feed the thresholds below and show at the end whether a
    // new request is due.
    const uint8_t wasClose = m_close, wasNear = m_near, wasKey = m_key;
    const int32_t wasState = m_state, wasOption = m_movementOption;
    // 1. Close to the ball: near the point 7.5 m goal-side of it.
    const float s = formation::SideSign(player->GetTeam());
    const Vector3 ball = formation::BallPosition();
    const Vector3 goal(s * 0.5f * formation::PitchLength(), 0.0f, 0.0f, 1.0f);
    // With the ball at x = 20 on the centre axis and the goal at 50, the point is at 27.5. Near
    // the goal line the step can overshoot the pitch, hence the clamp.
    Vector3 goalSide = Vector3(ball.x, 0.0f, ball.z, 1.0f) + Flat(goal - ball).Normalised() * kGoalSideOfBall;
    formation::ClampOntoPitch(goalSide);
    m_close = TestClose(point, goalSide, wasClose != 0) ? 1 : 0;
    // Without the reset a marker who has just come close could keep his plain state until the
    // redecide time had passed.
    if (m_close && !wasClose) m_state = kUndecided;
    // 2. The state.
    if (IsA(CLASS_PRDEFENSIVEASSISTER)) {
        m_state = kFollowing;
    } else if (m_close) {
        if (m_state == kUndecided || now - m_decisionTime >= kRedecide) {
            const Player* target = cover.GetMarkTarget();
            const bool passed = target && TestGoalSide(target->GetPosition(), point, player->GetPosition(), m_state);
            m_state = passed ? kGoalSide : kFollowing;
            m_decisionTime = now;
        }
    } else {
        m_state = kPlain;
    }
    // 3. Key flag, option and near flag.
    m_key = cover.IsMarkingKeyAttacker() ? 1 : 0;
    // The member starts as 1, so the first decision always sees a change and issues a request.
    m_movementOption = 2;
    if (IsA(CLASS_PRPWBMARKER)) {
        m_near = 0;
    } else {
        // Takes the closeness of the previous pass, so a change in it reaches this radius one
        // decision later.
        const float r = NearRadius(wasClose != 0, wasNear != 0);
        m_near = Flat(player->GetPosition() - point).LengthSquared() <= r * r ? 1 : 0;
    }
    // 4. A new request only when something changed.
    if (targetChanged || m_close != wasClose || m_near != wasNear || m_state != wasState || m_key != wasKey ||
        m_movementOption != wasOption) {
        RequestMovementForState(cover);
        m_motionTime = now;
    }
}

void PrMarker::RequestMovementForState(DefensiveCover& cover) {
    Player* player = GetPlayer();
    const float v = cover.GetMarkingSpeed();
    const int32_t shadow = IsA(CLASS_PRPWBMARKER) ? kShadowMotion : kMarkerShadowMotion;
    MovementRequest request;
    // Update has to set the player's target before this point, since the request copies it from
    // him.
    request.target = player->GetTargetPosition();
    request.speedFactor = v;
    request.motionId = kFollowMotion;
    request.key = m_key;
    request.gait = m_movementOption;
    // Near his point, or shadowing, he keeps the ball in view; running to a
    // far point he looks where he goes.
    request.facingMode = MovementRequest::kFaceBall;
    if (m_state == kPlain) {
        if (m_near || v <= 0.5f)
            request.motionId = m_close ? shadow : kFollowMotion;
        else
            request.facingMode = MovementRequest::kNoFacing;
    } else if (m_state == kGoalSide) {
        request.motionId = m_close ? shadow : kFollowMotion;
        // Goal-side he is already placed, so he moves at half the marking speed: 0.8 becomes 0.4.
        request.speedFactor = 0.5f * v;
    } else if (!m_near) {
        request.facingMode = MovementRequest::kNoFacing;
    }
    player->RequestMovement(request);
}

namespace {

// The owner must really be a Player, as the cast from void pointer checks nothing.
Object* MakeMarker(void* owner) { return new PrMarker(static_cast<Player*>(owner)); }
Object* MakePwbMarker(void* owner) { return new PrPwbMarker(static_cast<Player*>(owner)); }
Object* MakeAssister(void* owner) { return new PrDefensiveAssister(static_cast<Player*>(owner)); }

// The PrMarker constructor looks these records up by class id.
ClassRecord gMarkerRecord(CLASS_PRMARKER, &MakeMarker);
ClassRecord gPwbMarkerRecord(CLASS_PRPWBMARKER, &MakePwbMarker);
ClassRecord gAssisterRecord(CLASS_PRDEFENSIVEASSISTER, &MakeAssister);

}  // namespace

}  // namespace Ai
