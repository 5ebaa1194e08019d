/*
 * Measures how much of the goal mouth is open to a shooter, picks an aim inside a gap, and reports
 * what became of a shot. Update takes the ball's start point, turns the mouth into an arc of
 * headings and has m_Intervals work out the free arcs; GetOpenShare and ChooseOpenAim read those
 * arcs, so Update has to run first. The free functions rate danger, classify a shot and fill a
 * ShotEvent from the ball's touch history, which goes to the event manager before the ball's shot
 * tally is told.
 */
#include "ai/ballplay/ShotOpening.h"

#include <cmath>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaShot.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "core/EventManager.h"

namespace Ai {

namespace {

constexpr float kBallRadius = 0.108f;
constexpr float kShotElevation = 0.5235988f;  // 30 degrees
constexpr float kLobClearance = 3.0f;

using reception::Ground;

float HalfLength() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetLength() * 0.5f : 52.5f; }

float BarHeight() {
    return Pitch::m_pInstance ? Pitch::m_pInstance->GetGoal(0).GetHeight() : ShotOpening::kBarHeight;
}

// The goal the player attacks: its centre on the ground.
Vector3 AttackedGoal(const Player* player) {
    const Team* team = player ? player->GetTeam() : nullptr;
    // A team at pitch end 1 attacks the goal at negative x. A missing player or team gets the goal
    // at positive x.
    const float x = team && team->GetPitchEnd() == 1 ? -HalfLength() : HalfLength();
    return Vector3(x, 0.0f, 0.0f, 1.0f);
}

}  // namespace

void* ShotOpening::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void ShotOpening::operator delete(void* p) { FreeOnAiHeap(p); }

// Only the origin, goal and distance are set here; the arcs wait for Update. SetOrigin comes first
// because the goal vector is measured from the origin.
ShotOpening::ShotOpening(BallUserTactics* motion, PaShot* shot) : m_pMotion(motion), m_pShot(shot) {
    SetOrigin();
    m_vGoal = AttackedGoal(GetPlayer());
    m_vToGoal = m_vGoal - m_vOrigin;
    m_vToGoal.w = 0.0f;
    m_fDistance = Ground(m_vToGoal).Length();
}

Player* ShotOpening::GetPlayer() const {
    if (m_pMotion) return m_pMotion->GetPlayer();
    return m_pShot ? m_pShot->GetPlayer() : nullptr;
}

// A shot's own ball start wins over the motion's ball-use point, the reverse of the preference in
// GetPlayer. The negated comparison also catches a NaN coordinate.
void ShotOpening::SetOrigin() {
    if (m_pShot)
        m_vOrigin = m_pShot->GetBallStart();
    else if (m_pMotion)
        m_vOrigin = m_pMotion->GetMemory().GetBallUsePoint();
    // A memory not yet worked out has no ball-use point: the ball stands in.
    if (!(m_vOrigin.x > -9e19f)) m_vOrigin = reception::BallPosition();
    m_vOrigin.w = 1.0f;
}

// The straight pieces meet at their limits, so the result does not jump: at 15 both sides give 16,
// at 25 both give 22. Changing one piece means adjusting its neighbours. Update passes the
// distance to goal as v, so 20 m gives 0.6 * 20 + 7 = 19.
float ShotOpening::EffectiveSpeed(float v) {
    if (v < 15.0f) return 0.8f * v + 4.0f;
    if (v < 25.0f) return 0.6f * v + 7.0f;
    if (v < 30.0f) return 0.5f * v + 9.5f;
    if (v < 35.0f) return 0.3f * v + 15.5f;
    if (v < 45.0f) return 0.25f * v + 17.25f;
    return 0.3f * v + 15.0f;
}

float ShotOpening::SpeedToReach(const Vector3& origin, const Vector3& point) {
    float speed = 0.0f;
    // When no launch at 30 degrees reaches the point, 15 stands in, so the caller still gets a
    // positive speed.
    if (GetLaunchSpeedForAngle(origin, point, kShotElevation, &speed) && speed > 0.0f) return speed;
    return 15.0f;
}

void ShotOpening::ComputeGoalArc() {
    // The posts are moved in by the ball's radius because the headings are for the ball's centre,
    // which cannot pass closer to a post than that.
    const float half = kHalfGoalWidth - kBallRadius;
    const float a = GetHeading(Ground(Vector3(m_vGoal.x, 0.0f, -half, 1.0f) - m_vOrigin));
    const float b = GetHeading(Ground(Vector3(m_vGoal.x, 0.0f, half, 1.0f) - m_vOrigin));
    // The mouth is the shorter way between the posts: seen from the pitch
    // the goal at the positive end straddles heading 0, where ordering the
    // two yaws by size would take the whole pitch behind the shooter.
    Arc arc;
    arc.Set(a, b);
    m_fGoalArcStart = arc.GetStart();
    m_fGoalArcEnd = arc.GetEnd();
}

void ShotOpening::Update() {
    SetOrigin();
    m_vGoal = AttackedGoal(GetPlayer());
    m_vToGoal = m_vGoal - m_vOrigin;
    m_vToGoal.w = 0.0f;
    m_fDistance = Ground(m_vToGoal).Length();
    ComputeGoalArc();
    // The shot's own speed wins if it has one; otherwise the speed is estimated from the kind of
    // play and the distance.
    float s = 0.0f;
    if (m_pShot && m_pShot->GetSpeed() > 0.0f)
        s = m_pShot->GetSpeed();
    else if (m_bGround)
        s = EffectiveSpeed(m_fDistance);
    else if (m_pMotion && m_pMotion->IsContestedHighBall())
        s = 25.2f;
    else
        s = PaShot::DistanceSpeed(m_fDistance, 1.0f) * 0.9f;
    float window[2] = {0.0f, 0.0f};
    if (m_bGround) {
        // The factor is the cosine of 30 degrees, which leaves the horizontal part of the launch
        // speed. At 20 m, an estimated 19 becomes about 16.5.
        s *= 0.8660254f;
        Vector3 reference = m_vGoal;
        // Beyond 15 m the launch is solved for a point 5 m short of the goal centre, so from 20 m
        // out the reference lies 15 m away. Closer in, the goal centre itself is used.
        if (m_fDistance > 15.0f && m_fDistance > 0.0f)
            reference = m_vGoal - Ground(m_vToGoal) * (5.0f / m_fDistance);
        const float speed = SpeedToReach(m_vOrigin, reference);
        // The height asked for is 3 m above the ball's start, not above the ground. A failed solve
        // leaves a window of zero length.
        if (!GetDistancesAtHeightForLaunch(m_vOrigin, speed, kShotElevation, m_vOrigin.y + kLobClearance, window))
            window[0] = window[1] = 0.0f;
    }
    m_Intervals.Init(m_pMotion, Arc(m_fGoalArcStart, m_fGoalArcEnd), window[0], window[1], m_pExcluded,
                     m_fDistance + 5.0f, s);
    // Blocked arcs are built before the free ones, and only when there is a motion to build them
    // for.
    if (m_pMotion) m_Intervals.BuildBlockedArcs();
    m_Intervals.BuildFreeArcs();
    m_bUpdated = 1;
}

float ShotOpening::GetOpenShare() const {
    if (!m_bUpdated) return 0.0f;
    const float whole = Arc(m_fGoalArcStart, m_fGoalArcEnd).GetWidth();
    if (whole <= 0.0f) return 0.0f;
    Arc arcs[16];
    int32_t count = m_Intervals.GetFreeArcs().GetArcs(arcs, 16);
    // The returned count is capped at the array size so the loop cannot read past it.
    if (count > 16) count = 16;
    float open = 0.0f;
    // A full circle counts as the whole mouth, not as 360 degrees. With a mouth of 0.4 rad, two
    // free arcs of 0.1 each give a share of 0.5.
    for (int32_t i = 0; i < count; ++i) open += arcs[i].IsFullCircle() ? whole : arcs[i].GetWidth();
    const float share = open / whole;
    return share > 1.0f ? 1.0f : share;
}

Vector3 ShotOpening::ChooseOpenAim(const Vector3& target) const {
    Arc arcs[2];
    int32_t count = m_Intervals.GetFreeArcs().GetArcs(arcs, 2);
    if (count > 2) count = 2;
    if (count <= 0) return target;
    const float yaw = GetHeading(Ground(target - m_vOrigin));
    // The first free arc is the fallback; it is replaced if one of the first two arcs already
    // contains the heading to the target.
    Arc chosen = arcs[0];
    for (int32_t i = 0; i < count; ++i)
        if (arcs[i].Contains(yaw)) {
            chosen = arcs[i];
            break;
        }
    // The middle heading of the arc, carried to the goal line.
    const float mid = chosen.IsFullCircle() ? GetHeading(Ground(m_vToGoal)) : chosen.GetMidAngle();
    const float dx = std::cos(mid), dz = std::sin(mid);
    // A heading almost parallel to the goal line would meet it absurdly far away or not at all, so
    // the original target is kept.
    if (std::fabs(dx) < 1e-5f) return target;
    // The distance along the heading to the goal line; zero or less means the heading points away
    // from it. From x 42.9, z 5 with the goal at x 52.5 and direction (0.96, -0.28), t is 10 and
    // the aim lands at z 2.2.
    const float t = (m_vGoal.x - m_vOrigin.x) / dx;
    if (t <= 0.0f) return target;
    return Vector3(m_vGoal.x, target.y, m_vOrigin.z + dz * t, 1.0f);
}

float ShotOpening::GetRunFactor() const {
    const Player* player = GetPlayer();
    if (!player) return 0.0f;
    const Vector3 velocity = Ground(player->GetDirection()) * player->GetSpeed();
    const float speed = velocity.Length();
    const float m = player->GetMaxSpeed();
    float component = 0.0f;
    if (speed > 0.0f && m_fDistance > 0.0f) {
        const Vector3 toGoal = Ground(m_vToGoal) * (1.0f / m_fDistance);
        const float a = ArcCos(velocity.Dot(toGoal) / speed);
        // The first 45 degrees off the goal line of sight cost nothing; only the angle beyond that
        // reduces the run's component.
        float reduced = a - 0.7853982f;
        if (reduced < 0.0f) reduced = 0.0f;
        component = speed * std::cos(reduced);
    }
    if (m <= 0.0f) return component > 0.0f ? 1.0f : 0.0f;
    // Maps the range from minus to plus maximum speed onto 0 to 1. Standing still gives 0.5, half
    // speed within 45 degrees of the goal gives 0.75, and full speed straight away from it about
    // 0.15.
    float f = (component + m) / (2.0f * m);
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

float ShotOpening::GetBallCrossFactor() const {
    const Ball* ball = reception::GetBall();
    if (!ball || m_fDistance <= 0.0f) return 0.0f;
    const BallVec v = const_cast<Ball*>(ball)->GetPhysics().GetVelocity();
    const Vector3 velocity(v.x, 0.0f, v.z, 0.0f);
    if (velocity.LengthSquared() == 0.0f) return 0.0f;
    const Vector3 u = Ground(m_vToGoal) * (1.0f / m_fDistance);
    // The ground cross product with a unit vector is the ball's speed across the line to goal,
    // from either side. It saturates at 30, so 15 across gives 0.5.
    float across = std::fabs(velocity.x * u.z - velocity.z * u.x);
    if (across > 30.0f) across = 30.0f;
    return across / 30.0f;
}

// ---- Danger and reports -------------------------------------------------------------

ShotDanger RateShotDanger(const Player* shooter, const Vector3& ball, const Vector3& aim) {
    ShotDanger danger;
    const Vector3 goal = AttackedGoal(shooter);
    const Vector3 toGoal = Ground(goal - ball);
    const float distance = toGoal.Length();
    // The factor grows with distance and reaches 1 at 52 m.
    danger.distance = (distance < 52.0f ? distance : 52.0f) / 52.0f;
    // Zero straight in front of the goal, rising towards 1 as the ball nears the goal line out
    // wide.
    danger.angle = distance > 0.0f ? 1.0f - std::fabs(toGoal.x / distance) : 0.0f;
    const Vector3 line = Ground(aim - ball);
    const float length = line.Length();
    int32_t blockers = 0, pressers = 0;
    const Game* game = Game::m_pInstance;
    for (int32_t side = 0; game && side < 2; ++side) {
        const Team* team = game->GetTeam(side);
        if (!team) continue;
        const bool opponents = shooter && side != shooter->GetTeamIndex();
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            const Player* p = team->GetPlayer(i);
            if (!p) continue;
            const Vector3 offset = Ground(p->GetPosition() - ball);
            // The limit is squared, so this is within 2 m of the ball. It is counted before the
            // line test so that an aim on the ball itself still yields pressure.
            if (opponents && offset.LengthSquared() < 4.0f) ++pressers;
            if (length <= 0.0f || offset.Length() >= length) continue;
            const Vector3 u = line * (1.0f / length);
            const float along = offset.Dot(u);
            // For a player level with or behind the ball the distance to the ball replaces the
            // distance to the line. Both teams count as blockers, only opponents as pressers.
            const float across = along <= 0.0f ? offset.Length() : std::fabs(offset.x * u.z - offset.z * u.x);
            if (across < 4.0f) ++blockers;
        }
    }
    // One blocker gives 0.5, two or more give 1; pressure scales the same way.
    danger.block = blockers * 0.5f < 1.0f ? blockers * 0.5f : 1.0f;
    danger.pressure = pressers * 0.5f < 1.0f ? pressers * 0.5f : 1.0f;
    return danger;
}

// Contact kinds 0, 5 and 6 ignore distance, as does a reverse shot; the others split at 15 m. A
// pass is graded like a plain shot, and no action gives 1.
int32_t ClassifyShot(const PlayerAction* action, float distance) {
    const bool far = distance > 15.0f;
    if (!action) return 1;
    if (action->IsA(CLASS_PASHOT)) {
        const auto* shot = static_cast<const PaShot*>(action);
        switch (shot->GetContactKind()) {
            case 0: return 7;
            case 1: return far ? 4 : 3;
            case 5: return 8;
            case 6: return 6;
            default: return shot->IsReverse() ? 5 : (far ? 2 : 1);
        }
    }
    if (action->IsA(CLASS_PAPASS)) return far ? 2 : 1;
    return 1;
}

int32_t ShotZoneForHeight(float height) {
    if (height < 0.5f) return 1;
    if (height <= 1.6f) return 2;
    return 0;
}

namespace {

// The newest shot among the ball's last touches, and its player.
PaShot* LastShot(Player** shooter) {
    Ball* ball = reception::GetBall();
    if (!ball) return nullptr;
    BallTouchList& touches = ball->GetLastTouchers();
    // Index 0 is the newest touch, so the first match is the latest shot. Without a match the
    // shooter argument is left untouched.
    for (int32_t i = 0; i < touches.GetCount(); ++i) {
        PlayerAction* action = touches.GetAt(i);
        if (action && action->IsA(CLASS_PASHOT)) {
            if (shooter) *shooter = action->GetPlayer();
            return static_cast<PaShot*>(action);
        }
    }
    return nullptr;
}

// The shooter's own action on the ball, a shot or a pass.
PlayerAction* ActionOnBall(const Player* shooter) {
    Ball* ball = reception::GetBall();
    if (!ball || !shooter) return nullptr;
    BallTouchList& touches = ball->GetLastTouchers();
    for (int32_t i = 0; i < touches.GetCount(); ++i) {
        PlayerAction* action = touches.GetAt(i);
        if (action && action->GetPlayer() == shooter && (action->IsA(CLASS_PASHOT) || action->IsA(CLASS_PAPASS)))
            return action;
    }
    return nullptr;
}

bool InPenaltyState() {
    const Game* game = Game::m_pInstance;
    if (!game) return false;
    const int32_t state = game->GetStateId();
    return state == CLASS_GSPENALTY || state == CLASS_GSPENALTYSHOOTOUT;
}

void Emit(int32_t outcome, Player* shooter, float value, const Vector3& point, bool goalDecision) {
    ShotEvent event{};
    event.playerId = shooter ? shooter->GetPlayerId() : int16_t(0);
    event.side = shooter ? shooter->GetTeamIndex() : 0;
    event.outcome = outcome;
    // Zone 3 means within 1 m of the goal's centre and applies only to goal decisions; otherwise
    // height alone decides.
    event.zone = goalDecision && std::fabs(point.z) < 1.0f ? 3 : ShotZoneForHeight(point.y);
    const PlayerAction* action = ActionOnBall(shooter);
    // Distance is measured from where the action began, not from the reported point. The cast
    // relies on ActionOnBall returning only shots and passes.
    const float distance = action ? Ground(AttackedGoal(shooter) - static_cast<const PaOneTime*>(action)->GetOrigin()).Length()
                                  : 0.0f;
    event.shotKind = ClassifyShot(action, distance);
    event.flag = InPenaltyState() && action && action->IsA(CLASS_PASETPIECESHOT) ? 1 : 0;
    const float half = ShotOpening::kHalfGoalWidth;
    // Zero between the posts, otherwise the distance beyond the nearer one.
    event.wideBy = std::fabs(point.z) - half > 0.0f ? std::fabs(point.z) - half : 0.0f;
    event.overBy = std::fabs(point.y) - BarHeight() > 0.0f ? std::fabs(point.y) - BarHeight() : 0.0f;
    event.value = value;
    // Passes skip this block, so their danger factors keep the event's initial values.
    if (action && action->IsA(CLASS_PASHOT)) {
        ShotDanger danger;
        static_cast<const PaShot*>(action)->GetDangerFactors(danger);
        event.distanceFactor = danger.distance;
        event.angleFactor = danger.angle;
        event.blockFactor = danger.block;
        event.pressureFactor = danger.pressure;
    }
    event.keeper = 0;
    EventManager::ms_instance.Emit(event);
    if (Ball* ball = reception::GetBall()) ball->GetShotTally().OnReport(outcome);
}

}  // namespace

void EmitShotReport(int32_t outcome, Player* shooter, float value, const Vector3& point) {
    Emit(outcome, shooter, value, point, true);
}

// The newest shot's player is taken as the shooter. If there was none, the report still goes out
// with player 0, side 0 and shot kind 1.
void EmitShotReportAt(int32_t outcome, float value, const Vector3& point) {
    Player* shooter = nullptr;
    LastShot(&shooter);
    Emit(outcome, shooter, value, point, false);
}

// The outcome of a shot, from the goal and out-of-play decisions: the goal
// names its scorer, a ball out of play names nobody and the last shooter is
// reported.
void ReportShotOutcome(int32_t outcome, Player* player, bool ownGoal, const Vector3& position, float speed) {
    (void)ownGoal;
    if (player)
        EmitShotReport(outcome, player, speed, position);
    else
        EmitShotReportAt(outcome, speed, position);
}

}  // namespace Ai
