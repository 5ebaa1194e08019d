/*
 * Turns what the AI wants of a character into plans for the motion unit, and takes the resulting
 * position, facing and direction back in. A movement request passes the motion lock, avoidance and
 * a comparison with the newest plan before a new plan is built, confined, planned and submitted.
 * The current plan, held by a counted reference in m_pMotion, is where speed is read and where
 * keep-out areas are laid. PreUpdate has to come first in a frame, because it lifts the lock and
 * clears per-frame results; Update lays the goal barriers and PostUpdate watches for turns.
 * Animation events and ball contacts end in hooks that the kind of character fills in.
 */
#include "ai/framework/Character.h"

#include <cmath>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/MotionLink.h"
#include "ai/framework/Pitch.h"
#include "anim/motion/PlanManager.h"
#include "anim/motion/PlanQueries.h"
#include "anim/motion/ServerSidePlanQueries.h"
#include "scene/PlayerEntity.h"

namespace Ai {

namespace {
constexpr float kMinSpeedFactor = 0.15f;
constexpr float kHurtSpeedFactor = 0.15f;
constexpr int32_t kLimpMotion = 21;
// The cosine of about 8 degrees: a running motion facing within that of the wanted direction is
// kept.
constexpr float kSameFacingDot = 0.99f;
constexpr float kGoalBarrierReach = 8.0f;
// The motion value of a plan that is its speed.
constexpr int32_t kSpeedValue = 5;
// The motion unit's test of a plan: a dynamic move under way.
constexpr int32_t kMovementTest = 12;
// The keep-out kind of the goal-frame barriers.
constexpr int32_t kGoalBarrierKind = 1;
constexpr float kReferenceInterval = 0.25f;
constexpr float kLyingHeight = 0.5f;
// A movement request whose target lies this close (squared ground
// distance) to the running movement plan's keeps that plan.
constexpr float kSameTargetSq = 0.33f;
// The one-off stand a player makes instead of a movement while he stands
// aside for somebody.
constexpr int32_t kStandAsideMotion = 0;

float FrameTime() { return GameServices::Program().GetSecondsPerFrame(); }

// A standing figure's joint in world space, until the skeleton has a pose:
// the joints rise with their index from the feet (0) to the head (26).
Vector3 StandingJointPosition(const Vector3& position, const Vector3& facing, int32_t joint) {
    // A figure 1.8 m tall; odd joints a little to the side of the even ones.
    const float height = 0.05f + 1.7f * float(joint < 0 ? 0 : joint > 26 ? 26 : joint) / 26.0f;
    // The side vector is the facing turned a right angle on the ground. Joint 8 comes out at 0.05
    // + 1.7 * 8 / 26, about 0.57 m, which is above kLyingHeight, so a character without a pose
    // does not count as lying down.
    const Vector3 side = Vector3(-facing.z, 0.0f, facing.x).Normalised() * ((joint & 1) ? 0.15f : -0.15f);
    return Vector3(position.x + side.x, height, position.z + side.z, 1.0f);
}
}  // namespace

// The two operators belong together: memory from the AI heap has to go back to it. Derived classes
// inherit both.
void* Character::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void Character::operator delete(void* p) { FreeOnAiHeap(p); }

float Character::GetSharpTurnThreshold() {
    static const float threshold = std::cos(35.0f);
    return threshold;
}

// The record's owner is set before registration, so the motion unit can get from the record to the
// character from the start.
Character::Character() {
    Object::ResetClassRecord(m_pClassRecord);
    m_motionRecord.owner = this;
    MotionUnit::RegisterCharacter(this);
}

// The entity is gone already or handed on (its owner deletes it first or
// takes it away), so the destructor leaves it alone.
Character::~Character() {
    // The entity outlives its character until the match restarts or ends;
    // one the AI has deleted already is not reached.
    if (m_pAnimEntity != nullptr && AiAnimEntity::IsLive(m_pAnimEntity) && m_pAnimEntity->GetSubject() == this)
        m_pAnimEntity->Shutdown();
    MotionUnit::UnregisterCharacter(this);
    // Gives back the reference held on the current plan, which would otherwise keep the plan alive
    // after the character has gone.
    SetMotionHandle(nullptr);
    // Plans still waiting for the character must not outlive it.
    if (MotionUnit::CPlanManager* manager = MotionUnit::CPlanManager::m_pInstance) manager->CancelPlansOf(this);
}

bool Character::IsAiPaused() const { return Ai::IsPaused(); }

// Worked out once per value of the AI clock and kept in mutable members. SetMotionHandle sets the
// stored time to -1 so that a change of plan within the frame is noticed.
float Character::GetSpeed() const {
    if (!m_pMotion) return 0.0f;
    const float now = GetAiTime();
    if (m_speedTime != now) {
        m_speedTime = now;
        // The plan's motion value 5 is its speed; without one, the speed of
        // the track's motion record.
        float speed = 0.0f;
        m_cachedSpeed = m_pMotion->GetMotionValue(kSpeedValue, speed, 0, 0.0f) != 0 ? speed : m_pMotion->GetSpeed();
    }
    return m_cachedSpeed;
}

// Counts from the last PreUpdate that found him moving, so it is as fine as one frame.
float Character::GetStationaryTime() const { return GetAiTime() - m_lastMovedTime; }

// Where the plan will have him face, which can differ from where he faces now. Only a plan with a
// facing point is read; for other facing modes, or a point right where he stands, the present
// orientation is returned.
Vector3 Character::GetPlannedOrientation() const {
    Vector3 point;
    int32_t mode = -1;
    if (m_pMotion && m_pMotion->GetParam(MotionUnit::kParamFacingMode, mode) && mode == MotionUnit::kFacePoint &&
        m_pMotion->GetVectorParam(MotionUnit::kParamFacingPoint, point)) {
        Vector3 facing = point - m_position;
        facing.y = 0.0f;
        if (facing.LengthSquared() > 0.0f) {
            facing = facing.Normalised();
            return Vector3(facing.x, facing.y, facing.z, 1.0f);
        }
    }
    return m_orientation;
}

int32_t Character::GetPlanType() const { return m_pMotion ? m_pMotion->GetType() : -1; }

bool Character::IsOnTheMove() const {
    int32_t value = 0;
    if (!m_pMotion) return false;
    MotionUnit::CServerSidePlanQuery query(*m_pMotion);
    return MotionUnit::TestMotion(query, kMovementTest, value) != 0;
}

// A plan whose endTold is set no longer counts, so the same motion can be asked for again once its
// end has been told.
bool Character::IsPlayingMotion(int32_t motionId) const {
    int32_t id = -1;
    return m_pMotion && m_pMotion->endTold == 0 && m_pMotion->GetParam(MotionUnit::kParamMotionId, id) &&
           id == motionId;
}

// The new plan gains its reference before the old one loses its own. If the old plan held the last
// reference to the new one, say as its successor, releasing first would destroy it. The early
// return keeps the count unchanged when the same plan is set again.
void Character::SetMotionHandle(MotionUnit::CServerSidePlan* plan) {
    if (plan == m_pMotion) return;
    if (plan) plan->AddReference();
    MotionUnit::CServerSidePlan* old = m_pMotion;
    m_pMotion = plan;
    // A new plan reports its own speed.
    m_speedTime = -1.0f;
    if (old) old->Release();
}

// The playing area is laid before planning so that the planner can take it into account. The
// reference taken here keeps the plan alive through planning and submission; after the release it
// lives on only if somebody else holds it.
bool Character::PlanAndSubmit(MotionUnit::CServerSidePlan* plan) {
    ConfinePlan(*plan);
    plan->AddReference();
    const bool planned = PlanMotion(*this, *plan);
    if (planned) plan->Submit();
    plan->Release();
    return planned;
}

namespace {
// A plan of the type for the character with its motion id and speed factor.
MotionUnit::CServerSidePlan* NewPlan(Character* character, int32_t type, int32_t motionId, float speedFactor) {
    MotionUnit::CServerSidePlan* plan = MotionUnit::CreateServerSidePlan();
    plan->SetParam(MotionUnit::kParamPlanType, type);
    plan->SetCharacterParam(MotionUnit::kParamCharacter, character);
    plan->SetParam(MotionUnit::kParamMotionId, motionId);
    plan->SetFloatParam(MotionUnit::kParamSpeedFactor, speedFactor);
    return plan;
}

// Facing mode 1: the point one metre along the direction from the position.
void SetFacingTowards(MotionUnit::CServerSidePlan& plan, const Vector3& from, const Vector3& direction) {
    // A direction without a ground part leaves the facing mode unset. From (3, 0, 4) with
    // direction (0, 5, 2) the height is dropped, the unit is (0, 0, 1) and the point becomes (3,
    // 0, 5).
    Vector3 unit = direction;
    unit.y = 0.0f;
    if (unit.LengthSquared() <= 0.0f) return;
    unit = unit.Normalised();
    plan.SetParam(MotionUnit::kParamFacingMode, MotionUnit::kFacePoint);
    plan.SetVectorParam(MotionUnit::kParamFacingPoint, Vector3(from.x + unit.x, 0.0f, from.z + unit.z, 1.0f));
}
}  // namespace

// The returned pointer carries no reference of its own, so a caller that keeps it beyond the call
// has to add one. Null means that planning failed.
MotionUnit::CServerSidePlan* Character::SubmitPlan(int32_t type, int32_t motionId, float speed,
                                                   const Vector3* facing) {
    MotionUnit::CServerSidePlan* plan = NewPlan(this, type, motionId, speed);
    if (facing) SetFacingTowards(*plan, m_position, *facing);
    return PlanAndSubmit(plan) ? plan : nullptr;
}

// Works on a copy because avoidance may rewrite the request. While the motion is locked the
// request is dropped, not put off, so it has to be made again in a later frame.
void Character::RequestMovement(const MovementRequest& wanted) {
    if (m_motionLocked) return;
    MovementRequest request = wanted;
    if (!SubmitMovement(request)) return;
    // Applied after avoidance and whatever the options say, so a hurt character limps at 0.15 even
    // when asked to sprint.
    if (m_hurt) {
        request.options = 0;
        request.speedFactor = kHurtSpeedFactor;
        request.sprint = 0;
        request.motionId = kLimpMotion;
    } else if (request.options == 0) {
        // Plain requests are held between 0.15 and 1: 0.05 becomes 0.15 and 1.4 becomes 1.
        // Requests with options set keep their factor.
        const float f = request.speedFactor;
        request.speedFactor = f < kMinSpeedFactor ? kMinSpeedFactor : f > 1.0f ? 1.0f : f;
    }
    // The comparison has to follow the clamping, because the plan holds the clamped factor: a
    // request for 1.4 compared unclamped with a plan at 1 would make a new plan at every call. If
    // submission fails, the remembered plan stays as it was and the next request tries again.
    if (!IsMovingAsRequested(request) && SubmitMovementPlan(request)) {
        m_pMovementPlan = NewestPlan();
        m_movementSprint = request.sprint != 0 ? 1 : 0;
    }
    // Renewed even when the plan is kept, since PreUpdate drops m_sprint in a frame whose latch is
    // not set. A full speed factor counts as sprinting too.
    if (request.sprint || request.speedFactor >= 1.0f)
        SetSprint();
    else
        ClearSprintFlags();
}

// A successor, where there is one, is what was asked for last, so it stands for the current wish
// rather than the plan still running.
MotionUnit::CServerSidePlan* Character::NewestPlan() const {
    if (!m_pMotion) return nullptr;
    return m_pMotion->successor ? m_pMotion->successor : m_pMotion;
}

bool Character::IsMovingAsRequested(const MovementRequest& request) const {
    // Only a plan of this character's own movement request knows its sprint;
    // the pointer is compared, never followed.
    const MotionUnit::CServerSidePlan* plan = NewestPlan();
    if (!plan || plan != m_pMovementPlan || plan->IsFinished() || plan->GetType() != MotionUnit::kPlanMovement)
        return false;
    if (m_movementSprint != (request.sprint != 0 ? 1 : 0)) return false;
    float speed = 0.0f;
    Vector3 target;
    if (!plan->GetFloatParam(MotionUnit::kParamSpeedFactor, speed) || speed != request.speedFactor ||
        !plan->GetVectorParam(MotionUnit::kParamTarget, target))
        return false;
    // Measured against the plan's own target, so small shifts add up: with the target moved 0.3 m
    // twice the same way, the first gives 0.09 and keeps the plan, the second 0.36 and asks for a
    // new one. Motion id and facing take no part in the comparison.
    const float dx = target.x - request.target.x;
    const float dz = target.z - request.target.z;
    return dx * dx + dz * dz <= kSameTargetSq;
}

// Heads for the stored m_target, so SetTargetPosition has to come before it.
void Character::RequestMovement(float speedFactor, int32_t motionId, int32_t options, int32_t sprint) {
    MovementRequest request;
    request.target = m_target;
    request.options = options;
    request.speedFactor = speedFactor;
    request.sprint = sprint;
    request.motionId = motionId;
    RequestMovement(request);
}

// Fields left unset or zero are not written, so the plan keeps its own defaults for them. A
// request to face a character without naming one sets no facing mode.
bool Character::SubmitMovementPlan(const MovementRequest& request) {
    MotionUnit::CServerSidePlan* plan = NewPlan(this, MotionUnit::kPlanMovement, request.motionId, request.speedFactor);
    plan->SetVectorParam(MotionUnit::kParamTarget, request.target);
    switch (request.facingMode) {
        case MovementRequest::kFaceCharacter:
            // The plan holds the character, so the facing follows him.
            if (request.facingCharacter) {
                plan->SetParam(MotionUnit::kParamFacingMode, MotionUnit::kFaceCharacter);
                plan->SetCharacterParam(MotionUnit::kParamFacingCharacter, request.facingCharacter);
            }
            break;
        case MovementRequest::kFacePoint:
            plan->SetParam(MotionUnit::kParamFacingMode, MotionUnit::kFacePoint);
            plan->SetVectorParam(MotionUnit::kParamFacingPoint, request.facingPoint);
            break;
        case MovementRequest::kFaceBall: plan->SetParam(MotionUnit::kParamFacingMode, MotionUnit::kFaceBall); break;
        default: break;
    }
    if (request.key) plan->SetParam(MotionUnit::kParamActionFacingMode, MotionUnit::kFaceBall);
    if (request.gait != MovementRequest::kUnset) plan->SetParam(MotionUnit::kParamGait, request.gait);
    // A side-step passes through its point rather than pulling up there.
    if (request.avoiding)
        plan->SetParam(MotionUnit::kParamMoveFlag, 1);
    else if (request.moveFlag != MovementRequest::kUnset)
        plan->SetParam(MotionUnit::kParamMoveFlag, request.moveFlag);
    if (request.arrivalTime > 0.0f) plan->SetFloatParam(MotionUnit::kParamTime, request.arrivalTime);
    return PlanAndSubmit(plan);
}

// True means the caller still has to make the movement plan; false means he stands aside and that
// motion has been requested here already.
bool Character::SubmitMovement(MovementRequest& request) {
    AvoidOthers(request);
    if (!request.stand) return true;
    // Standing aside: turned towards the ball.
    Vector3 toBall(1.0f, 0.0f, 0.0f, 0.0f);
    if (const Game* game = Game::m_pInstance) {
        const BallVec ball = game->GetBall().GetPhysics().GetPosition();
        toBall = Vector3(ball.x - m_position.x, 0.0f, ball.z - m_position.z, 0.0f);
    }
    // With the ball right at his feet there is no direction to turn to, so the plain motion is
    // used.
    if (toBall.LengthSquared() > 1e-6f)
        RequestFacingMotion(kStandAsideMotion, toBall, 0);
    else
        RequestMotion(kStandAsideMotion, 0);
    return false;
}

// With faceBall the motion is planned again even while it runs, because the facing point is fixed
// where the ball lies at the request and does not follow it.
void Character::RequestMotion(int32_t motionId, int32_t key, int32_t faceBall) {
    if (m_motionLocked) return;
    // Any running plan of the motion counts, a movement of motion 0 too:
    // motion 0 asked of a mover leaves him on his way.
    if (!faceBall && IsPlayingMotion(motionId)) return;
    MotionUnit::CServerSidePlan* plan = NewPlan(this, MotionUnit::kPlanOneOffMotion, motionId, 0.0f);
    if (key) plan->SetParam(MotionUnit::kParamActionFacingMode, MotionUnit::kFaceBall);
    if (faceBall) {
        plan->SetParam(MotionUnit::kParamFacingMode, MotionUnit::kFacePoint);
        plan->SetVectorParam(MotionUnit::kParamFacingPoint, BallGroundPosition());
    }
    PlanAndSubmit(plan);
    ClearSprintFlags();
}

Vector3 Character::BallGroundPosition() const {
    const Game* game = Game::m_pInstance;
    // One metre to the side rather than his own spot, so that a facing point always gives a
    // direction.
    if (!game) return Vector3(m_position.x + 1.0f, 0.0f, m_position.z, 1.0f);
    const BallVec ball = game->GetBall().GetPhysics().GetPosition();
    return Vector3(ball.x, 0.0f, ball.z, 1.0f);
}

void Character::RequestMovementLookingAt(float speedFactor, int32_t motionId, const Vector3& lookAt) {
    // Turned towards the look-at point as seen from here, a metre ahead, and
    // never held to the plain limits.
    MovementRequest request;
    request.target = m_target;
    // Non-zero options skip the clamping in RequestMovement; a hurt character is still slowed to a
    // limp there.
    request.options = 1;
    request.speedFactor = speedFactor;
    request.motionId = motionId;
    Vector3 unit = lookAt - m_position;
    unit.y = 0.0f;
    if (unit.LengthSquared() > 0.0f) {
        unit = unit.Normalised();
        request.facingMode = MovementRequest::kFacePoint;
        request.facingPoint = Vector3(m_position.x + unit.x, 0.0f, m_position.z + unit.z, 1.0f);
    }
    RequestMovement(request);
}

void Character::RequestFacingMotion(int32_t motionId, const Vector3& direction, int32_t option) {
    (void)option;
    if (m_motionLocked) return;
    const Vector3 unit = direction.Normalised();
    if (IsPlayingMotion(motionId)) {
        // Compared with the planned facing, not the present one: during a turn the present facing
        // still lags behind, and the same motion would be requested again at each call.
        const Vector3 running = GetPlannedOrientation();
        if (running.x * unit.x + running.y * unit.y + running.z * unit.z >= kSameFacingDot) return;
    }
    MotionUnit::CServerSidePlan* plan = NewPlan(this, MotionUnit::kPlanOneOffMotion, motionId, 0.0f);
    SetFacingTowards(*plan, m_position, unit);
    PlanAndSubmit(plan);
}

// Does not test the motion lock, so a placement goes through where other requests are dropped. It
// then sets the lock itself, which keeps later requests in the same frame from replacing it before
// PreUpdate lifts the lock.
void Character::PlaceWithMotion(const Vector3& position, const Vector3& facing, int32_t motionId) {
    MotionUnit::CServerSidePlan* plan = NewPlan(this, MotionUnit::kPlanOneOffMotion, motionId, 0.0f);
    plan->SetVectorParam(MotionUnit::kParamPlacement, position);
    SetFacingTowards(*plan, position, facing);
    PlanAndSubmit(plan);
    // The AI reads the position at once; the motion unit puts the character
    // there when the placement starts.
    SetPosition(Vector3(position.x, position.y, position.z, 1.0f));
    // The old target would otherwise send him walking back at his next movement request.
    m_target = m_position;
    if (facing.LengthSquared() > 0.0f) {
        const Vector3 unit = facing.Normalised();
        m_orientation = Vector3(unit.x, unit.y, unit.z, 1.0f);
    }
    if (m_pEntity) m_pEntity->SetPosition(m_position);
    m_motionLocked = 1;
}

// The motion record has to be kept in step with the AI's position. Its axes are swapped: (10, 0,
// 100) is stored as (100, 10), and the polar form is then worked out again.
void Character::SetPosition(const Vector3& position) {
    m_position = position;
    // Ground order (z, x).
    m_motionRecord.position = MotionUnit::MotionVector::Cartesian(position.z, position.x);
    m_motionRecord.position.UpdatePolar();
}

void Character::SetOrientation(const Vector3& orientation) {
    m_orientation = orientation;
    const float length = std::sqrt(orientation.x * orientation.x + orientation.z * orientation.z);
    // A direction straight up or down has no ground part to divide by, so the motion record keeps
    // its last facing.
    if (length < 1e-6f) return;
    m_motionRecord.facing = MotionUnit::MotionVector::Cartesian(orientation.z / length, orientation.x / length);
    m_motionRecord.facing.UpdatePolar();
}

void Character::SetMotionResult(const Vector3& position, const Vector3& previous, const Vector3& velocity,
                                const Vector3& facing) {
    (void)previous;
    // The height stays the AI's own; only the ground position comes from the motion unit.
    m_position = Vector3(position.x, m_position.y, position.z, 1.0f);
    Vector3 ground = velocity;
    ground.y = 0.0f;
    // A character who has stopped keeps his last direction, since a velocity near zero points
    // nowhere.
    if (ground.LengthSquared() > 1e-8f) {
        const Vector3 unit = ground.Normalised();
        m_direction = Vector3(unit.x, 0.0f, unit.z, 1.0f);
    }
    if (facing.LengthSquared() > 0.0f) {
        const Vector3 unit = facing.Normalised();
        m_orientation = Vector3(unit.x, unit.y, unit.z, 1.0f);
    }
}

void Character::SetBallExclusion(float radius) {
    // Without a plan the radius is dropped, not remembered for a later one.
    if (m_pMotion) m_pMotion->SetBallExclusionRadius(radius);
}

void Character::ClearBallExclusion() {
    if (m_pMotion) m_pMotion->ClearBallExclusionRadius();
}

void Character::ClearKind2MotionEntries() {
    if (m_pMotion) m_pMotion->ClearKind2Entries();
}

// The threshold is a squared ground distance: 0.25 lets the target move half a metre before it is
// replaced. A change in height alone is ignored. Returns 1 when the target was taken over.
int32_t Character::SetTargetPosition(const Vector3& target, float threshold) {
    const float dx = target.x - m_target.x;
    const float dz = target.z - m_target.z;
    if (dx * dx + dz * dz <= threshold) return 0;
    m_target = Vector3(target.x, target.y, target.z, 1.0f);
    return 1;
}

// A new plan may not be on a track yet; the running plan's track then takes the keep-out entries.
// Null when neither has one, and ConfinePlan then leaves the plan unconfined.
MotionUnit::CServerSidePlan* Character::GetPlanOnTrack(MotionUnit::CServerSidePlan& plan) const {
    if (plan.track) return &plan;
    return m_pMotion && m_pMotion->track ? m_pMotion : nullptr;
}

void Character::ConfinePlan(MotionUnit::CServerSidePlan& plan) {
    const Pitch* pitch = Pitch::m_pInstance;
    MotionUnit::CServerSidePlan* onTrack = GetPlanOnTrack(plan);
    if (!pitch || !onTrack) return;
    // The rectangle goes afresh with every plan, so that the track's eight
    // entries never fill up with it.
    const float halfLength = 0.5f * pitch->GetLength() + kAreaBeyondGoalLines;
    // Length runs along x and width along z, both measured from the centre of the pitch at the
    // origin.
    const float halfWidth = 0.5f * pitch->GetWidth() + kAreaBeyondTouchLines;
    onTrack->ClearEntriesOfKind(kPlayingAreaKind);
    onTrack->AddKeepOutRect(Vector3(-halfLength, 0.0f, -halfWidth), Vector3(halfLength, 0.0f, halfWidth),
                            kPlayingAreaKind);
}

// The plain character does not alter a deflection: with 0 returned, Body::DeflectBall leaves the
// outgoing velocity alone.
int32_t Character::OnBallDeflection(const Vector3& incoming, const Vector3& point, Vector3& outgoing,
                                    int32_t subject) {
    (void)incoming, (void)point, (void)outgoing, (void)subject;
    return 0;
}

void Character::SetEntity(PlayerEntity* entity) {
    m_pEntity = entity;
    SetAnimEntity(entity);
}

void Character::SetAnimEntity(AiAnimEntity* entity) {
    // The old entity may have been handed to another character already, so its subject is cleared
    // only while it is still this one.
    if (m_pAnimEntity && m_pAnimEntity->GetSubject() == this) m_pAnimEntity->SetSubject(nullptr);
    // Events go off while the old entity is still attached, and come back on below only if there
    // is a new one.
    if (m_pAnimEntity != entity) DisableAnimEvents();
    m_pAnimEntity = entity;
    if (entity) {
        entity->SetSubject(this);
        EnableAnimEvents();
    }
}

Vector3 Character::GetJointPosition(int32_t joint) const {
    Vector3 p;
    if (m_pAnimEntity && m_pAnimEntity->GetJointPosition(joint, p)) return p;
    return StandingJointPosition(m_position, m_orientation, joint);
}

float Character::GetReachRadiusSq() const {
    const float now = GetAiTime();
    if (m_reachTime != now) {
        m_reachTime = now;
        // -1 stands for no pose, and the smallest reach is used then. The result holds for one
        // value of the AI clock.
        const float fromPose = m_pAnimEntity ? m_pAnimEntity->GetReachRadiusSq() : -1.0f;
        m_reachSq = fromPose >= 0.0f ? fromPose : AiAnimEntity::kMinReachSq;
    }
    return m_reachSq;
}

void Character::HoldBall() {
    m_holdingBall = 1;
    Game* game = Game::m_pInstance;
    if (!game) return;
    Ball& ball = game->GetBall();
    // The holder is set only when something changes, while the attachment below is renewed at each
    // call, so that the ball follows the current skeleton.
    if (ball.GetHolder() != this || ball.GetPossessionState() != Ball::kHeld) ball.SetHolder(this);
    ball.GetPhysics().AttachToSkeleton(m_pAnimEntity ? m_pAnimEntity->GetSkeleton() : nullptr, 0);
}

bool Character::IsBallInHands() const {
    const Game* game = Game::m_pInstance;
    if (!game) return false;
    const BallVec b = game->GetBall().GetPhysics().GetPosition();
    // The ball is measured from the midpoint between the hands: with the hands at heights of 1.0
    // and 1.4 m the centre lies at 1.2 m.
    const Vector3 hands = (GetJointPosition(kLeftHandJoint) + GetJointPosition(kRightHandJoint)) * 0.5f;
    const float dx = b.x - hands.x, dy = b.y - hands.y, dz = b.z - hands.z;
    return dx * dx + dy * dy + dz * dz <= kHoldReach * kHoldReach;
}

// Only phase 0 counts, except that a strike also answers to phase 4, where the second value
// changes sign: 0.5 reaches the hook as -0.5.
void Character::OnAnimationEvent(int32_t type, int32_t phase, float first, float second) {
    const bool strikePhase4 = type == 1 && phase == 4;
    if (phase != 0 && !strikePhase4) return;
    Game* game = Game::m_pInstance;
    switch (type) {
        case 0:
            if (ShouldHoldBall() == 1 && IsBallInHands())
                HoldBall();
            else
                OnContactFrameWithoutHold();
            break;
        case 1:
            // Possession goes before the hook runs, so that whatever the hook does with the ball
            // is not undone by the loss.
            if (game) game->GetBall().LosePossession(this);
            OnBallStrikeFrame(first, strikePhase4 ? -second : second);
            break;
        case 2:
        case 4:
            if (game) game->GetBall().LosePossession(this);
            OnBallReleaseFrame();
            break;
        default: break;
    }
}

int32_t Character::MapContactType(int32_t kind) {
    // The ball's contact kinds 0 to 9 as the acceptance slot knows them.
    static const int32_t kTable[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    return kind >= 0 && kind < 10 ? kTable[kind] : kind;
}

// The acceptance test gets the mapped kind and the taking the raw one. A refused contact changes
// nothing here, and m_touchedBall lasts until the next PreUpdate.
int32_t Character::HandleBallContact(int32_t kind) {
    if (!AcceptsBallContact(MapContactType(kind))) return 0;
    TakeBallContact(kind);
    m_touchedBall = 1;
    return 1;
}

// Replaces whatever was running and ends a hold. At time 10 with 2 seconds the expiry is 12;
// exactly -1 means that it does not expire.
void Character::ResetTimer(float seconds) {
    m_timerHeld = 0;
    m_timerExpiry = seconds == -1.0f ? kNever : GetAiTime() + seconds;
}

// Ignored while the timer is held, which is also the case once it has expired; ResetTimer is the
// way out. Here -1 holds the timer at once, unlike in ResetTimer.
void Character::SetTimer(float seconds) {
    if (m_timerHeld) return;
    if (seconds == -1.0f) {
        m_timerHeld = 1;
        return;
    }
    ResetTimer(seconds);
}

// Both joints have to be below half a metre. The answer is worked out at the first question in a
// frame and kept until PreUpdate clears it.
bool Character::IsLyingDown() {
    if (!m_lyingDownComputed) {
        m_lyingDownComputed = 1;
        m_lyingDown = GetJointPosition(0).y < kLyingHeight && GetJointPosition(8).y < kLyingHeight;
    }
    return m_lyingDown != 0;
}

void Character::PreUpdate() {
    // 1.
    if (m_pMotion) {
        // While he moves this gives a unit direction. At a speed of about 0.03 or less the squared
        // length is not above 0.001, so the vector stays as short as the speed: 0.02 gives a
        // length of about 0.02.
        Vector3 travel = m_direction * GetSpeed();
        if (travel.LengthSquared() > 0.001f) travel = travel.Normalised();
        m_direction = Vector3(travel.x, travel.y, travel.z, 1.0f);
    }
    // 2.
    m_pNearestContact = nullptr;
    m_motionLocked = 0;
    m_touchedBall = 0;
    m_lyingDownComputed = 0;
    // 3.
    const float now = GetAiTime();
    // Standing still ends a sprint only without a plan or in a one-off motion; in a movement plan
    // he may just be setting off, so the flags stay.
    if (!IsStationary())
        m_lastMovedTime = now;
    else if (!m_pMotion || GetPlanType() == MotionUnit::kPlanOneOffMotion)
        m_sprint = m_sprint2 = 0;
    // 4.
    m_sprint2 = m_sprint;
    // With m_sprint and the latch set, the first PreUpdate uses up the latch, the second clears
    // m_sprint and the third clears m_sprint2, which trails one frame behind.
    if (!m_sprintLatch)
        m_sprint = 0;
    else
        m_sprintLatch = 0;
    // 5.
    if (!m_timerHeld && m_timerExpiry > 0.0f && std::fabs(now - m_timerExpiry) <= FrameTime()) {
        // The hold begins within one frame of the expiry, on either side of it, so at 30 frames a
        // second an expiry of 12.0 can take effect at 11.98.
        m_timerHeld = 1;
        m_timerExpiry = kNever;
    }
}

void Character::Update(int32_t skip) {
    if (skip || !m_pMotion) return;
    const Pitch* pitch = Pitch::m_pInstance;
    if (!pitch) return;
    // The barriers are laid afresh each frame: last frame's go first, so the
    // plan's eight keep-out entries never fill up with them.
    m_pMotion->ClearEntriesOfKind(kGoalBarrierKind);
    for (int32_t side = 0; side < 2; ++side) {
        const float goalX = pitch->GetGoal(side).GetGoalLineX();
        const float dx = m_position.x - goalX;
        const float dz = m_position.z;
        // Barriers are laid only for a goal less than 8 m away, which keeps the entries free for
        // other uses elsewhere on the pitch.
        if (dx * dx + dz * dz >= kGoalBarrierReach * kGoalBarrierReach) continue;
        // Three segments along the frame, 0.2 m outside it, so that nobody
        // runs through the goal.
        const float out = goalX < 0.0f ? -0.2f : 0.2f;
        // With a goal line at x = 52.5 and a mouth of 7.32 m, the two side segments lie at z =
        // -3.86 and 3.86 and run from x = 52.7 to 57.7. For the other goal the sign of out turns
        // them round.
        const float halfWidth = pitch->GetGoal(side).GetMouthWidth() * 0.5f + 0.2f;
        const float x = goalX + out;
        m_pMotion->AddKeepOutRect(Vector3(x, 0.0f, -halfWidth), Vector3(x + out * 25.0f, 0.0f, -halfWidth),
                                  kGoalBarrierKind);
        m_pMotion->AddKeepOutRect(Vector3(x, 0.0f, halfWidth), Vector3(x + out * 25.0f, 0.0f, halfWidth),
                                  kGoalBarrierKind);
        m_pMotion->AddKeepOutRect(Vector3(x - out * 7.5f, 0.0f, -halfWidth), Vector3(x - out * 7.5f, 0.0f, halfWidth),
                                  kGoalBarrierKind);
    }
}

void Character::PostUpdate() {
    const float now = GetAiTime();
    // Tested before the reference is renewed below; the other way round, a frame that renews it
    // would compare the direction with itself and miss the turn. The reference is renewed once it
    // is more than a quarter of a second old.
    if (m_direction.Dot(m_referenceDirection) < GetSharpTurnThreshold()) m_sharpTurnTime = now;
    if (now - m_referenceTime > kReferenceInterval) {
        m_referenceDirection = m_direction;
        m_referenceTime = now;
    }
}

// ---- The body the ball sees ----

BallVec Character::Body::GetPosition() const {
    const Vector3 p = m_pOwner->m_position;
    return BallVec(p.x, p.y, p.z, 1.0f);
}

void Character::Body::GetBallJoints(BallVec joints[kJointCount]) const {
    // The list has to hold kJointCount entries: a shorter one would be filled up with zeros and
    // give the position of joint 0.
    static const int32_t kJoints[kJointCount] = {1, 4, 6, 8, 10, 12, 14, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26};
    for (int32_t i = 0; i < kJointCount; ++i) {
        const Vector3 j = m_pOwner->GetJointPosition(kJoints[i]);
        joints[i] = BallVec(j.x, j.y, j.z, 1.0f);
    }
}

BallVec Character::Body::GetMovementVelocity() const {
    const Vector3 v = m_pOwner->m_direction * m_pOwner->GetSpeed();
    return BallVec(v.x, v.y, v.z, 0.0f);
}

// A ball just leaving the kicker still overlaps him and must not bounce off him. Without a game he
// can always be hit.
bool Character::Body::IsCollidable() const {
    const Game* game = Game::m_pInstance;
    return !(game && game->GetBall().IsLeavingKicker(m_pOwner));
}

bool Character::Body::HandleBallContact(int firstJoint, int secondJoint, int afterTheFact) {
    (void)secondJoint;
    // The body part decides the contact kind: feet and legs 0, body 1, head
    // 2 (the low joints are the feet).
    const int32_t kind = firstJoint < 4 ? 0 : firstJoint < 15 ? 1 : 2;
    // Before the fact this only asks, and nothing changes here. Afterwards HandleBallContact asks
    // again and then takes the contact. Joint 3 gives kind 0, joints 4 and 14 give 1, and joint 15
    // gives 2.
    if (!afterTheFact) return m_pOwner->AcceptsBallContact(MapContactType(kind)) != 0;
    return m_pOwner->HandleBallContact(kind) != 0;
}

void Character::Body::DeflectBall(const BallVec& incoming, const BallVec& contactPoint, BallVec& outgoing,
                                  int bodyPart) {
    const Vector3 in(incoming.x, incoming.y, incoming.z);
    const Vector3 point(contactPoint.x, contactPoint.y, contactPoint.z);
    Vector3 out(outgoing.x, outgoing.y, outgoing.z);
    // The result is copied back only when the hook reports a change, and the w component is left
    // as it came.
    if (m_pOwner->OnBallDeflection(in, point, out, bodyPart)) outgoing = BallVec(out.x, out.y, out.z, outgoing.w);
}

}  // namespace Ai
