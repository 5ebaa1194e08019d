/*
 * Plays the goalkeeper's actions on the ball: saves, blocks, misses, and catching or punching
 * crosses. An action reads the ball's predicted flight, fills a motion plan with point, time and
 * keeper values, and keeps a plan that passes ValidatePlan; without one there is nothing to play.
 * A save scores contacts along the path and keeps the best, then KeeperDeflection picks the
 * rebound at contact. Blocks and misses build their plan in SetUp, which needs their kind set
 * beforehand, and share the helpers that commit or cancel them. Crosses fill plans through the
 * base class's contact search.
 */
#include "ai/setpieces/KeeperActions.h"

#include <cmath>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/ballplay/BallTrajectory.h"
#include "ai/ballplay/BallTrajectoryCache.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/KeeperData.h"
#include "anim/motion/ServerSidePlan.h"
#include "ball/BallLaunch.h"
#include "core/EventManager.h"

namespace Ai {

using reception::Ground;
using reception::GroundDistance;
using reception::GroundUnit;

namespace {

constexpr float kHalfPi = 1.5707963f;
// Floor for rebounds in m/s. The parry speeds worked out below are often lower, and
// DeflectionVelocity lifts them to this value before the ball is launched.
constexpr float kMinDeflectSpeed = 15.0f;
// Beyond this far from him (along the ground) a parry meets the ball at full
// stretch, the dives reaching 2.4 to 2.6 m.
constexpr float kStretchReach = 1.4f;
constexpr float kBallRadius = 0.108f;
// m in front of his goal line within which no save is met.
constexpr float kSaveLineGap = 0.2f;
// Contact heights of the keeper's cross motions: an invented table until
// the motion unit lists the heights of its keeper entries.
constexpr float kCrossHeights[] = {1.6f, 1.9f, 2.2f, 2.5f};
// His saves meet the ball anywhere from the ground (a rolling ball's centre)
// to above his head, and under the bar and a little over it for a parry. The
// heights lie twice the trajectory's crossing tolerance apart, so a ball at
// any height in between is a candidate: a few heights far apart found no
// contact for a shot flying level between two of them past his hands.
constexpr float kLowestSave = 0.108f, kHighestCatch = 1.9f;
constexpr float kSaveHeightStep = 2.0f * BallTrajectory::kCrossingTolerance;
constexpr int32_t kMaxHeights = BallTrajectory::kMaxHeights;

// A draw from 0 up to scale. Ranges are written as base plus draw, so 0.25f + Uniform(0.25f) means
// a factor between 0.25 and 0.5.
float Uniform(float scale) { return Random::FloatGenerator().GetFloat(scale); }

Ball* TheBall() { return reception::GetBall(); }

// A catch ends the ball's flight: it is in the keeper's hands, not played
// on along the path that carried it to him (over his line, often).
void KeepInHands(Ball& ball, Player* keeper) {
    // A ball already held keeps its possession as it is; without a keeper nothing happens.
    if (keeper && ball.GetPossessionState() != Ball::kHeld) ball.SetPossession(1, keeper);
}

// Positions here carry w 1 and directions w 0. Sums such as position plus direction are passed
// through this, so the result counts as a position whatever the arithmetic made of w.
Vector3 Point(const Vector3& v) { return Vector3(v.x, v.y, v.z, 1.0f); }

// Zero without a ball, which the Unit helpers below pass on as a zero direction instead of
// dividing by a zero length.
Vector3 BallVelocity() {
    const Ball* ball = TheBall();
    if (!ball) return Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    const BallVec v = ball->GetPhysics().GetVelocity();
    return Vector3(v.x, v.y, v.z, 0.0f);
}

// Angles on the ground run from +x towards +z: (0, 0, 1) has heading 1.57. FromHeading is the
// inverse, and TurnGround turns the same way, so turning by minus a heading brings that direction
// onto +x.
float Heading(const Vector3& v) { return std::atan2(v.z, v.x); }

Vector3 FromHeading(float h) { return Vector3(std::cos(h), 0.0f, std::sin(h), 0.0f); }

float AngleBetween(const Vector3& a, const Vector3& b) {
    const float la = a.Length(), lb = b.Length();
    // A zero vector has no direction and gives 0, the same as perfect alignment. Code that
    // compares angles must allow for that or replace the zero vector first, as ChooseWide does.
    return la > 0.0f && lb > 0.0f ? ArcCos(a.Dot(b) / (la * lb)) : 0.0f;
}

Vector3 Unit(const Vector3& v) {
    const float l = v.Length();
    return l > 0.0f ? v * (1.0f / l) : Vector3(0.0f, 0.0f, 0.0f, 0.0f);
}

// The ball's last toucher who is not a keeper: the other party of a keeper's
// plan.
Character* LastNonKeeperToucher() {
    const Ball* ball = TheBall();
    if (!ball) return nullptr;
    // Keepers of both teams are passed over, so the plan names an outfield player even when the
    // newest touch is the keeper's own. Null when nobody but keepers has touched the ball.
    for (int32_t i = 0; i < ball->GetTouchCount(); ++i) {
        Player* p = ball->GetTouch(i).player;
        if (p && !p->IsKeeper()) return p;
    }
    return nullptr;
}

KeeperData* DataOf(const Player* p) { return p ? p->GetKeeperData() : nullptr; }

// The own goal line x of the keeper's end (by the sign of his x).
float OwnLineX(const Player* keeper) {
    // On a pitch 104 m long, a keeper at x -48 gets line x -52. A keeper at exactly x 0 counts as
    // belonging to the +x end, and without a pitch the line is taken at 52.5.
    const float half = Pitch::m_pInstance ? 0.5f * Pitch::m_pInstance->GetLength() : 52.5f;
    return keeper && keeper->GetPosition().x < 0.0f ? -half : half;
}

}  // namespace

// Turns x towards z for a positive angle: (1, 0, 0) turned by a quarter gives (0, 0, 1). Height
// and w pass through unchanged, so it works for a point as well as for a direction.
Vector3 TurnGround(const Vector3& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Vector3(v.x * c - v.z * s, v.y, v.x * s + v.z * c, v.w);
}

// ---- The shot as the keeper sees it --------------------------------------------

float KeeperShotView::GetSpeed(const PaShot& shot) {
    // The most exact source comes first: the launch speed, then the shot's own speed, then the
    // ball's present speed if the shot was struck and the ball moves faster than 1 m/s.
    const float launched = const_cast<PaShot&>(shot).GetLaunch().speed;
    if (launched > 0.0f) return launched;
    if (shot.GetSpeed() > 0.0f) return shot.GetSpeed();
    if (shot.IsStruck()) {
        const Vector3 v = BallVelocity();
        if (v.LengthSquared() > 1.0f) return v.Length();
    }
    // A shot not yet struck at a typical pace.
    return 25.0f;
}

bool KeeperShotView::IsReverse(const PaShot& shot) { return shot.IsReverse(); }

bool KeeperShotView::IsKeeperAware(const PaShot& shot) {
    (void)shot;
    return false;
}

bool KeeperShotView::HasElevation(const PaShot& shot) { return shot.GetElevation() > 0.0f; }

bool KeeperShotView::IsInStrikePhase(const PaShot& shot) {
    if (shot.IsStruck()) return true;
    const MotionUnit::CServerSidePlan* plan = shot.GetPlan();
    return plan && IsPlanRunning(*plan);
}

// Projects the keeper onto the ground line from origin to target and returns the point there, with
// the height taken along the straight line. For a shot from (30, 0, 0) to (50, 2, 0) and a keeper
// at (45, 0, 3) the share is 0.75 and the point (45, 1.5, 0). The share is held to 0 to 1, so the
// point does not leave the stretch between the two ends; a shot of no length gives its origin.
Vector3 KeeperShotView::PredictNearest(const PaShot& shot, const Vector3& keeper) {
    const Vector3 s = shot.GetOrigin();
    const Vector3 d = Ground(shot.GetTarget() - s);
    const float l2 = d.LengthSquared();
    if (l2 <= 0.0f) return s;
    float u = Ground(keeper - s).Dot(d) / l2;
    u = u < 0.0f ? 0.0f : u > 1.0f ? 1.0f : u;
    return Point(s + (shot.GetTarget() - s) * u);
}

// ---- Deflection choosers --------------------------------------------------------------

KeeperDeflection::KeeperDeflection(Player* keeper, const Vector3* start) : m_pKeeper(keeper) {
    // Without a start the ball's present position is used. The ball's velocity is copied here too,
    // so the object must be built before the ball is sent off again, or it would reason from the
    // rebound instead of the incoming flight.
    m_start = start ? *start : reception::BallPosition();
    m_ballVelocity = BallVelocity();
    m_lineX = OwnLineX(keeper);
    const Team* team = keeper ? keeper->GetTeam() : nullptr;
    if (const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr) {
        m_halfWidth = 0.5f * goal->GetMouthWidth();
        m_barHeight = goal->GetHeight();
    }
}

// Tests a rebound direction against the goal mouth, as a straight line without gravity. False
// comes back only when it would go in and fix is off. With line x 52, bar 2.44, start (50, 1, 0)
// and d (1, 0, 0.5), the crossing is (52, 1, 1), inside the mouth, so d becomes (2, 8.94, 1),
// rising well over the bar at the same z.
bool KeeperDeflection::Validate(Vector3& d, bool fix) {
    const float s = m_lineX > 0.0f ? 1.0f : -1.0f;
    if (d.x * s <= 0.0f) return true;
    const float t = (m_lineX - m_start.x) / d.x;
    const Vector3 c = m_start + d * t;
    if (std::fabs(c.z) >= m_halfWidth || c.y >= m_barHeight) return true;
    if (!fix) return false;
    // Within half a metre of the line there is no room to lift the ball over the bar, so the
    // direction is mirrored back into the field instead.
    if (std::fabs(m_lineX - m_start.x) > 0.5f)
        d = Vector3(c.x, m_barHeight + 7.5f, c.z, 0.0f) - Vector3(m_start.x, m_start.y, m_start.z, 0.0f);
    else
        d.x = -d.x;
    d.w = 0.0f;
    m_out = true;
    return true;
}

// Like Validate, but height does not help: the line has to pass at least 1 m outside a post. With
// a half width of 3.66 a crossing at z 4 is still refused and one at z 4.7 passes.
bool KeeperDeflection::ValidateWide(Vector3& d, bool fix) {
    const float s = m_lineX > 0.0f ? 1.0f : -1.0f;
    if (d.x * s <= 0.0f) return true;
    const float t = (m_lineX - m_start.x) / d.x;
    const Vector3 c = m_start + d * t;
    const float wide = m_halfWidth + 1.0f;
    if (std::fabs(c.z) >= wide) return true;
    if (!fix) return false;
    // The two ways out, both half a metre in front of the line and 1 m wide of a post. The one
    // closer in angle to the way the keeper is moving wins, so he does not push the ball back
    // against his own dive.
    const Vector3 p1(m_lineX - s * 0.5f, 0.0f, wide, 1.0f), p2(m_lineX - s * 0.5f, 0.0f, -wide, 1.0f);
    const Vector3 motion = m_pKeeper ? Ground(m_pKeeper->GetDirection()) : Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    const float a1 = AngleBetween(motion, Ground(p1 - m_start)), a2 = AngleBetween(motion, Ground(p2 - m_start));
    const Vector3& nearer = a1 <= a2 ? p1 : p2;
    // When both ways fit his movement almost equally, the ball goes nearly straight across
    // instead, with up to 10 degrees of slope back into the field (0.176 is the tangent of 10
    // degrees).
    if (std::fabs(a1 - a2) > 0.5f)
        d = Ground(nearer - m_start);
    else
        d = Vector3(-s * Uniform(0.176326f), 0.0f, nearer.z > 0.0f ? 1.0f : -1.0f, 0.0f);
    m_out = true;
    return true;
}

// Last check on a rebound, this time with gravity but without drag. From (48, 1, 0) at (20, 0, 2)
// with the line at 52, the ball needs 0.2 s and crosses at z 0.4, height 0.8, which is in the
// goal; it is sent level towards z 5.16 on the line at the same speed. A velocity that leads away
// from goal, or misses it, comes back unchanged.
Vector3 KeeperDeflection::KeepOutOfGoal(const Vector3& point, const Vector3& velocity, float lineX, float halfWidth,
                                        float barHeight) {
    const float s = lineX > 0.0f ? 1.0f : -1.0f;
    const float gap = (lineX - point.x) * s;
    if (gap <= 0.0f || velocity.x * s <= 0.0f) return velocity;
    constexpr float kGravity = 9.81f;
    const float t = gap / std::fabs(velocity.x);
    const float z = point.z + velocity.z * t;
    const float y = point.y + velocity.y * t - 0.5f * kGravity * t * t;
    // The mouth is widened by two ball radii on both sides and on top, so a ball that would brush
    // the frame counts as going in.
    if (std::fabs(z) >= halfWidth + 2.0f * kBallRadius || y >= barHeight + 2.0f * kBallRadius) return velocity;
    // Out beside the nearer post, 1.5 m wide of it on the line.
    const float side = point.z + velocity.z * t >= 0.0f ? 1.0f : -1.0f;
    Vector3 wide = Vector3(lineX, 0.0f, side * (halfWidth + 1.5f), 1.0f) - Vector3(point.x, 0.0f, point.z, 1.0f);
    wide.y = 0.0f;
    wide.w = 0.0f;
    const float l = wide.Length();
    if (l <= 0.0f) return Vector3(-s * velocity.Length(), 0.0f, 0.0f, 0.0f);
    const float speed = velocity.Length();
    return Vector3(wide.x / l * speed, 0.0f, wide.z / l * speed, 0.0f);
}

Vector3 KeeperDeflection::RoundThePost(const Vector3& point, const Vector3& velocity, float lineX, float halfWidth,
                                        float beyond) {
    const float s = lineX > 0.0f ? 1.0f : -1.0f;
    const float gap = (lineX - point.x) * s;
    // A zero vector tells the caller that the ball is not going towards this line, so it must
    // choose another kind of parry.
    if (gap <= 0.0f || velocity.x * s <= 0.0f) return Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    // The post on the side the ball's own way crosses the line.
    const float crossing = point.z + velocity.z * (gap / std::fabs(velocity.x));
    // A path crossing exactly at the centre has no side of its own, so the side of the contact
    // point decides, and z 0 counts as positive.
    const float side = crossing != 0.0f ? (crossing > 0.0f ? 1.0f : -1.0f) : (point.z >= 0.0f ? 1.0f : -1.0f);
    // Starts from the farther out of post and crossing: with half width 3.66 and beyond 1.5, a
    // crossing at z 1 aims for 5.16, and one at z 5 aims for 6.5. A ball already passing wide is
    // therefore not pulled back towards the post.
    const float z = side * (std::fmax(std::fabs(crossing), halfWidth) + beyond);
    Vector3 d(lineX - point.x, 0.0f, z - point.z, 0.0f);
    const float l = d.Length();
    if (l <= 0.0f) return Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    d = d * (1.0f / l);
    d.y = 0.15f;
    return Unit(d);
}

// Returns two headings, spread either side of where he faces (byFacing) or where he moves. They
// are plain angles and not normalised, so differences to other headings go through WrapAngleDiff.
void KeeperDeflection::GetArc(float spread, bool byFacing, float& e1, float& e2) const {
    // The motion unit carries no allowed arc on a keeper's plan yet: the arc
    // is his heading with the spread either side.
    Vector3 around = m_pKeeper ? (byFacing ? m_pKeeper->GetOrientation() : m_pKeeper->GetDirection())
                               : Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    if (Ground(around).LengthSquared() <= 0.0f) around = Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    const float h = Heading(around);
    e1 = h - spread;
    e2 = h + spread;
    if (!byFacing && m_pKeeper) {
        // The edge nearer the facing comes first.
        const float facing = Heading(m_pKeeper->GetOrientation());
        // After the swap e1 may be larger than e2. ChooseWide relies on this: the sign of their
        // difference tells it which way to turn.
        if (std::fabs(WrapAngleDiff(e2, facing)) < std::fabs(WrapAngleDiff(e1, facing))) std::swap(e1, e2);
    }
}

// The speed goes both ways: a caller passing 0 gets 10 back and uses it for its own rebound speed.
// A caller with a real speed keeps it.
Vector3 KeeperDeflection::ChooseLow(float& speed, bool downward) {
    if (speed == 0.0f) speed = 10.0f;
    float e1 = 0.0f, e2 = 0.0f;
    GetArc(0.3f, true, e1, e2);
    // The draw weights the second edge from 0 to 2: 0 gives the e1 edge, 1 the middle of the arc,
    // and values near 2 lean towards e2.
    Vector3 d = Unit(FromHeading(e1) + FromHeading(e2) * Uniform(2.0f));
    // A downward parry drops with y from -0.4 to -0.7 against a ground part of length 1. Otherwise
    // the ball keeps 0.3 to 0.6 of its own vertical speed as the y part.
    d.y = downward ? -0.4f - Uniform(0.3f) : m_ballVelocity.y * (0.6f - Uniform(0.3f));
    Validate(d, true);
    return Unit(d);
}

// Mixes the direction from keeper to ball with the ball's own way, then gives it height. With fix
// off, a direction that still leads into the goal is returned as it is; for parries KeepOutOfGoal
// then corrects the final velocity.
Vector3 KeeperDeflection::ChooseOverBar(bool fix) {
    const Vector3 k = m_pKeeper ? m_pKeeper->GetPosition() : m_start;
    const Vector3 h = GroundUnit(m_start - k);
    const Vector3 v = GroundUnit(m_ballVelocity);
    Vector3 g = h.x > 0.2f ? GroundUnit(h + v) : GroundUnit(h + v * 5.0f);
    if (std::fabs(m_start.x) >= 43.0f) g = GroundUnit(g * Uniform(1.0f) + v);
    // A ball straight above him and without ground speed leaves no direction, so it goes straight
    // back into the field.
    if (g.LengthSquared() <= 0.0f) g = Vector3(m_lineX > 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f, 0.0f);
    const Vector3 low = Vector3(-m_lineX, 0.0f, 0.0f, 1.0f) - m_start;
    const Vector3 high = Vector3(-m_lineX, m_barHeight, 0.0f, 1.0f) - m_start;
    float theta = AngleBetween(low, high);
    if (theta > kHalfPi) theta = 3.14159265f - theta;
    Vector3 g1 = g, g2 = g;
    // Near his own line the far goal spans only about 0.02 rad, so the floor of 0.5 decides g1
    // (slope tan 0.5, about 0.55) while g2 is almost flat. The mix below then climbs with a slope
    // between about 0.28 and 0.55.
    g1.y = std::tan(std::fmax(theta, 0.5f));
    g2.y = std::tan(std::fmin(theta, 0.708997f));
    Vector3 d = g1 + g2 * Uniform(1.0f);
    Validate(d, fix);
    return Unit(d);
}

// Three ways to start: by default the direction from keeper to ball turned by half the arc, if
// that lies closer to it than the ball's own way; with side a quarter turn; with turn alone half
// the arc the other way round. The chosen start is then blended with the direction from keeper to
// ball, which pushes the ball away from him.
Vector3 KeeperDeflection::ChooseWide(bool side, bool turn) {
    const Vector3 k = m_pKeeper ? m_pKeeper->GetPosition() : m_start;
    Vector3 h = GroundUnit(m_start - k);
    if (h.LengthSquared() <= 0.0f) h = Vector3(m_lineX > 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f, 0.0f);
    Vector3 v = GroundUnit(m_ballVelocity);
    if (v.LengthSquared() <= 0.0f) v = h;
    const float theta = AngleBetween(v, h);
    float e1 = 0.0f, e2 = 0.0f;
    GetArc(0.2617994f, false, e1, e2);
    // The ball's own way is the starting value, so it stays in force when none of the cases below
    // replaces it.
    Vector3 g = v;
    if (!side && !turn) {
        const Vector3 c = TurnGround(h, 0.5f * (e1 - e2));
        if (AngleBetween(c, h) < theta) g = c;
    } else if (side) {
        Vector3 c = TurnGround(h, kHalfPi);
        if (const Ball* ball = TheBall()) {
            const BallPhysics& physics = ball->GetPhysics();
            // The sample after the current one, capped at the last valid one so that the read
            // stays inside the predicted path.
            const BallVec first = physics.Samples()[physics.CurrentSample() + 1 <= physics.LastValidSample()
                                                        ? physics.CurrentSample() + 1
                                                        : physics.CurrentSample()];
            const Vector3 sample(first.x, 0.0f, first.z, 1.0f);
            // If a step along the quarter turn brings him nearer to the ball's next position, the
            // opposite quarter turn is taken, so the ball is sent to the other side.
            if (GroundDistance(k + c, sample) < GroundDistance(k, sample)) c = TurnGround(h, -kHalfPi);
        }
        // The quarter turn is used only when the ball comes at him, its way more than 90 degrees
        // off the direction from keeper to ball. A ball already going past keeps its own way.
        if (theta > kHalfPi) g = c;
    } else {
        g = TurnGround(h, 0.5f * (e2 - e1));
    }
    const float phi = AngleBetween(g, h);
    // The draw sets how strongly the ball is pushed away from him. With phi 1, a draw of 1 gives
    // the weight 0.2 and a draw of 0.1 gives 9.2, almost straight away from him. The floor of 0.01
    // keeps the division from hitting zero.
    const float r = std::fmax(Uniform(phi), 0.01f);
    Vector3 d = Unit(g + h * (phi / r - 0.8f));
    const float rise = m_start.y - k.y, run = GroundDistance(m_start, k);
    const float psi = std::atan2(rise, run > 0.0f ? run : 1.0f);
    // A higher contact gives more lift: 1 m up at 1 m distance is an angle of 45 degrees, which
    // adds up to 0.25 to the y part. A contact below his position adds nothing.
    d.y += Uniform(0.5f * (psi > 0.0f ? psi : 0.0f)) / kHalfPi;
    ValidateWide(d, !side);
    return Unit(d);
}

// ---- Shared rules ----------------------------------------------------------------------

bool IsInHandsArea(const Player* keeper, const Vector3& point, float inset, float lineGap) {
    const Team* team = keeper ? keeper->GetTeam() : nullptr;
    return IsInHandsArea(team ? team->GetOwnPenaltyArea() : nullptr, point, inset, lineGap);
}

const PitchPenaltyArea* DefendedArea(const Player* keeper, bool penalty) {
    if (!keeper) return nullptr;
    // For a penalty the area follows the end he stands at and not his team, so the test fits the
    // goal in front of him even when that is not his team's own end.
    if (penalty && Pitch::m_pInstance) return &Pitch::m_pInstance->GetPenaltyArea(OwnLineX(keeper) < 0.0f ? 0 : 1);
    const Team* team = keeper->GetTeam();
    return team ? team->GetOwnPenaltyArea() : nullptr;
}

// The inset shrinks the front and the sides, and lineGap keeps the point off the goal line. With
// the front line at 36, a depth of 16.5, inset 0.3 and gap 0.2, x may run from 36.3 to 52.3. A
// negative gap allows points behind the line, down to x 53.5 for a gap of -1.
bool IsInHandsArea(const PitchPenaltyArea* area, const Vector3& point, float inset, float lineGap) {
    if (!area) return false;
    const float front = area->GetFrontLineX();
    if ((point.x < 0.0f) != (front < 0.0f)) return false;
    const float x = std::fabs(point.x);
    const float line = std::fabs(front) + area->GetDepth();
    return x >= std::fabs(front) + inset && std::fabs(point.z) <= std::fabs(area->GetHalfWidth()) - inset &&
           x <= line - lineGap;
}

// Moves the contact of a failing save back towards the keeper, so that he reaches short of the
// ball. Up to 2.3 m away the shortfall is 0.5 m, from 3 m on it is 1 m; at 2.65 m it is 0.75 m,
// leaving 1.9 m.
Vector3 ShortenFailingPoint(const Vector3& keeper, const Vector3& point) {
    const Vector3 d = Ground(point - keeper);
    const float l = d.Length();
    float back = 0.5f + 0.5f * (l - 2.3f) / 0.7f;
    back = back < 0.5f ? 0.5f : back > 1.0f ? 1.0f : back;
    Vector3 p = point;
    if (l > 0.0f) p = point - d * (back / l);
    // The height snaps to one of four fixed levels, so a ball at 1.2 m is reached for at 1.15 m.
    p.y = point.y < 0.4f ? 0.108f : point.y < 0.9f ? 0.7f : point.y < 1.55f ? 1.15f : 1.9f;
    p.w = 1.0f;
    return p;
}

// ---- The save ---------------------------------------------------------------------------

PaKeeperSave::PaKeeperSave(Player* player) : PaOneTime(player) { UseClass(CLASS_PAKEEPERSAVE); }

PaKeeperSave::~PaKeeperSave() {
    // Drops the reference that the scoring in FillSaveContactPlan took on its best plan.
    if (m_pBest) m_pBest->Release();
}

void PaKeeperSave::SetSaveKind(int32_t kind) {
    m_nSaveKind = kind;
    // A failing save is flagged as a parry too, so the code that plays the ball has to test for
    // the failing kind separately.
    m_bParry = kind == kCatch ? 0 : 1;
}

// Picks the direction that contacts are scored against, not the rebound itself. It is the line
// from goal centre to ball turned by a quarter, flipped if it points behind the goal line. With
// the line at 52 and the ball at (40, 0, 5) that is (-5, 0, -12) brought to length 1, across the
// ball's way and slightly back into the field.
void PaKeeperSave::ChooseDeflectDirection() {
    Player* keeper = GetPlayer();
    const PlayerRole* role = keeper ? keeper->GetCurrentRole() : nullptr;
    if (role && role->IsA(CLASS_PRPENALTYKEEPER)) {
        m_vDeflectDirection = Vector3(0.0f, 0.0f, 1.0f, 0.0f);
        return;
    }
    const float lineX = OwnLineX(keeper);
    const Vector3 g(lineX, 0.0f, 0.0f, 1.0f);
    const Vector3 ball = reception::BallPosition();
    Vector3 d = TurnGround(GroundUnit(ball - g), kHalfPi);
    // Away from the goal side, not across the mouth.
    const Vector3 away(lineX > 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f, 0.0f);
    if (AngleBetween(d, away) > kHalfPi) d = d * -1.0f;
    if (keeper && std::fabs(d.x) > 1e-6f) {
        const Vector3 k = keeper->GetPosition();
        const float t = (lineX - k.x) / d.x;
        const float half = keeper->GetTeam() && keeper->GetTeam()->GetOwnGoal()
                               ? 0.5f * keeper->GetTeam()->GetOwnGoal()->GetMouthWidth()
                               : 3.66f;
        // If that line, followed from the keeper, would cross his goal line between the posts, he
        // aims for the post on the ball's side instead.
        if (t > 0.0f && std::fabs(k.z + d.z * t) < half)
            d = GroundUnit(Vector3(lineX, 0.0f, ball.z >= 0.0f ? half : -half, 1.0f) - k);
    }
    m_vDeflectDirection = d;
}

// Prepares the whole save: it records which flight is being answered, picks the contact kind,
// looks for a contact and sets m_bFeasible. Callers must check that flag, since a save without a
// plan has nothing to play. The deadline is a point in AI time, not a duration.
void PaKeeperSave::SetUp(int32_t kind, bool reverseHigh, float danger, float deadline) {
    m_fDeadline = deadline;
    if (const Ball* ball = TheBall()) {
        // Remembered so that Update can tell later whether somebody else has played the ball
        // since, which ends this save.
        m_fAnsweredRelease = ball->GetReleaseTime();
        m_pAnsweredToucher = ball->GetLastPlayedBy();
    }
    m_fDanger = danger;
    // Kept because his dive carries him towards the ball; ChooseParry measures how far he had to
    // stretch from here.
    if (const Player* keeper = GetPlayer()) m_vSetUpPosition = keeper->GetPosition();
    SetSaveKind(kind);
    m_bReverseHigh = reverseHigh ? 1 : 0;
    int32_t contact = 0;
    if (kind == kCatch)
        contact = m_bReverseHigh == 3 ? 10 : m_bReverseHigh ? 8 : 7;
    else
        contact = m_bReverseHigh == 3 ? 14 : m_bReverseHigh ? 12 : 11;
    // Catches use 7 or 8 and parries 11 or 12, the higher number for reverseHigh.
    // FillSaveContactPlan tests these numbers to tell a catch from a parry, so they have to change
    // together.
    SetContactKind(contact);
    // A failing save never holds or moves the ball.
    if (kind == kFailingSave) {
        m_nFailing = 1;
        Interrupt(1);
    }
    ChooseDeflectDirection();
    // Lower scores are better, so the search starts from a value that the first usable contact
    // beats. The miss values start equally high and are filled by refused parries.
    m_fBestScore = 9e20f;
    m_fMissTime = m_fMissMargin = 9e20f;
    const PlayerAction* newest = reception::NewestTouch();
    // Only a real shot's record is read (a touch may carry the class alone).
    const PaShot* shot = newest && newest->IsA(CLASS_PASHOT) ? dynamic_cast<const PaShot*>(newest) : nullptr;
    Ball* ball = TheBall();
    bool direct = false;
    if (shot && ball && KeeperShotView::IsKeeperAware(*shot)) {
        ball->EnsurePrediction();
        if (ball->WillGoOut()) {
            const BallPhysics& physics = ball->GetPhysics();
            if (kind == kCatch && ball->GetPredictedExitSample() < physics.LastValidSample() &&
                ball->GetPredictedExitPoint().y > 1.96f) {
                m_bFeasible = 0;
                return;
            }
            int32_t sample = -1;
            float distance = 0.0f;
            const Vector3 k = GetPlayer()->GetPosition();
            physics.FindClosestSample(BallVec(k.x, k.y, k.z, 1.0f), &sample, &distance, true);
            if (sample >= 0 && physics.GetTimeOfSample(sample) - (GetAiTime() - GetBallReleaseTime()) <= 1.0f) {
                SetUpForShot(shot->GetTarget());
                direct = true;
            }
        }
    }
    // The search leaves m_pPlan set when a contact fits, and that alone decides whether the save
    // can be played.
    if (!direct) SearchContact();
    m_bFeasible = m_pPlan ? 1 : 0;
}

// Chooses which stretch of the flight is searched for contacts, and at which heights. Times here
// count from the ball's release, as the physics samples do, so the present moment is AI time minus
// release time.
void PaKeeperSave::MakeTrajectory() {
    Ball* ball = TheBall();
    Player* keeper = GetPlayer();
    if (!ball || !keeper || !BallTrajectoryCache::m_pInstance) return;
    ball->CalculatePrediction();
    const BallPhysics& physics = ball->GetPhysics();
    const float bar = keeper->GetTeam() && keeper->GetTeam()->GetOwnGoal()
                          ? keeper->GetTeam()->GetOwnGoal()->GetHeight()
                          : 2.44f;
    // A parry may tip a ball from just above the bar, a catch stops at head height.
    const float highest = m_bParry ? bar + 0.5f : kHighestCatch;
    float heights[kMaxHeights];
    int32_t n = 0;
    // The list goes on until a height at or above the highest is included, so the top of the range
    // is covered too, unless the trajectory's limit on heights ends it first.
    for (; n < kMaxHeights && kLowestSave + float(n) * kSaveHeightStep < highest + kSaveHeightStep; ++n)
        heights[n] = kLowestSave + float(n) * kSaveHeightStep;
    const float now = GetAiTime() - GetBallReleaseTime();
    const Vector3 k = keeper->GetPosition();
    int32_t nearest = -1;
    float distance = 0.0f;
    physics.FindClosestSample(BallVec(k.x, k.y, k.z, 1.0f), &nearest, &distance, true);
    const float nearestTime = nearest >= 0 ? physics.GetTimeOfSample(nearest) : now;
    float from = now, to = nearestTime;
    // A penalty is met as the ball passes him, so the window is only 0.16 s wide around the
    // nearest sample.
    if (m_bPenalty) {
        from = nearestTime - 0.08f;
        to = nearestTime + 0.08f;
    } else if (std::fabs(GroundUnit(BallVelocity()).x) < 0.2f) {
        to = nearestTime + 0.05f;
    } else {
        ball->EnsurePrediction();
        const int32_t exit = ball->WillGoOut() ? ball->GetPredictedExitSample() : -1;
        to = physics.GetTimeOfSample(exit >= 0 ? exit : physics.LastValidSample());
    }
    // The nearest sample may already lie in the past; the window then shrinks to the present
    // moment instead of running backwards.
    if (to < from) to = from;
    Trajectory* made = BallTrajectoryCache::m_pInstance->GetHeightCrossingTrajectory(n, heights, from, to);
    // A path that crosses none of the heights in the window would leave nothing to try, so the
    // default trajectory over the same time takes its place.
    if (!made || made->GetCount() == 0) made = BallTrajectoryCache::m_pInstance->GetDefaultTrajectory(from, to, 0.0f, 3.0f);
    SetTrajectory(made);
}

bool PaKeeperSave::SearchContact() {
    Player* keeper = GetPlayer();
    if (!keeper) return false;
    MakeTrajectory();
    Trajectory* trajectory = GetHeldTrajectory();
    if (!trajectory || trajectory->GetCount() == 0) return false;
    // The latest contact first, back towards the ball: the parries stop
    // once in front of the keeper, the catches once the path leaves him.
    int32_t first = trajectory->GetFirstEntryAhead();
    // Entries the ball has already passed are left out; without an answer the walk covers the
    // whole list.
    if (first < 0) first = 0;
    m_fLastCandidateDistance = -1.0f;
    for (int32_t i = trajectory->GetCount() - 1; i >= first; --i) {
        MotionUnit::CServerSidePlan* plan = CreatePlan(keeper);
        // This reference belongs to the loop and is released after the attempt. A plan chosen as
        // the best has got a second one by then and lives on, a refused one goes with the release.
        plan->AddReference();
        PrimePlan(*plan);
        const Vector3 velocity = trajectory->GetDirection(i) * trajectory->GetSpeed(i);
        const int32_t answer =
            FillSaveContactPlan(*plan, trajectory->GetPosition(i), velocity, trajectory->GetTimeFromNow(i), false);
        plan->Release();
        if (answer == kStop) break;
    }
    if (!m_pBest) return false;
    KeepPlanRef(m_pBest);
    m_vContactPoint = m_vBestPoint;
    // The best time counts from the moment of the search, so it becomes a point in AI time here.
    // Later code can then compare it with the clock.
    m_fContactTime = GetAiTime() + m_fBestTime;
    m_bContactMotionPending = 1;
    const Vector3 unit = Unit(m_vBestVelocity);
    if (unit.LengthSquared() > 0.0f) m_direction = unit;
    return true;
}

void PaKeeperSave::PrimePlan(MotionUnit::CServerSidePlan& plan) {
    SetPlanValue(plan, kPlanValueType, kBallPlayPlanKeeperContact);
}

// The hook for the base class's own search. The best plan is kept inside FillSaveContactPlan, so
// out stays null, and the answer just tells the base to go on with the next try or to give up.
int32_t PaKeeperSave::FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                               MotionUnit::CServerSidePlan*& out) {
    out = nullptr;
    const int32_t answer = FillSaveContactPlan(plan, attempt.point, attempt.direction * attempt.speed, attempt.time,
                                               false);
    if (answer == kStop) return kGiveUp;
    return kTooEarly;
}

// Tests one contact and keeps its plan if it scores best so far. The time counts from now, and -1
// asks for a contact without a given time, timed by the motion itself. Only kStop ends the walk in
// SearchContact; the reject answers let it move on to the next point.
int32_t PaKeeperSave::FillSaveContactPlan(MotionUnit::CServerSidePlan& plan, Vector3 point, const Vector3& velocity,
                                          float t, bool bounce) {
    Player* keeper = GetPlayer();
    if (!keeper) return kStop;
    const Vector3 k = keeper->GetPosition();
    const float now = GetAiTime();
    const bool direct = t == -1.0f;
    const int32_t kind = m_bContactKindOverride ? m_nContactKindOverride : m_nContactKind;
    const bool catchKind = kind == 7 || kind == 8;
    // Here a gap of minus one ball radius lets the point lie up to that much behind the goal line.
    if (direct) {
        // The goal mouth: inside the area, not behind the line by more than
        // the ball.
        if (!IsInHandsArea(DefendedArea(keeper, m_bPenalty != 0), point, 0.3f, -kBallRadius)) return kRejectGoOn;
    } else {
        // Less than 0.15 s is too short for a motion to reach the ball. The deadline test after it
        // drops contacts that come too late; the walk goes on, since the points that follow lie
        // earlier on the path.
        if (t <= 0.15f) return kReject;
        if (m_fDeadline - now <= t) return kRejectGoOn;
        // A ball that bounces there is met a step earlier, just off the
        // ground.
        if (bounce && m_nSaveKind != kFailingSave) point.y = kBallRadius;
        // In open play no save is met on or behind his goal line: a parry
        // planned there came after the ball had crossed it.
        const float lineGap = catchKind || !m_bPenalty ? kSaveLineGap : -1e9f;
        if (!IsInHandsArea(DefendedArea(keeper, m_bPenalty != 0), point, 0.3f, lineGap))
            return Pitch::m_pInstance && Pitch::m_pInstance->Contains(point, 0.0f, true) ? kRejectGoOn : kReject;
        if (m_nSaveKind == kFailingSave) point = ShortenFailingPoint(k, point);
        // The walk runs back towards the shooter, so once a parry point lies more than 4 m in
        // front of him the remaining ones lie farther out still, and the search can end.
        if (m_bParry && std::fabs(point.x) < std::fabs(k.x) - 4.0f) return kStop;
    }
    SetPlanPoint(plan, point);
    // The ball's place relative to the keeper, along the ground. It has to match the point set
    // above, which a failing save has already shortened.
    plan.SetVectorParam(MotionUnit::kParamBallOffset, Vector3(point.x - k.x, 0.0f, point.z - k.z, 0.0f));
    const float speed = velocity.Length();
    if (direct) {
        SetPlanValue(plan, kPlanValueKeeperCatchFlag, 0);
        plan.SetFloatParam(MotionUnit::kParamSecondTime, GetBallTimeToRest());
        SetPlanValue(plan, kPlanValueKeeperRecovery, DataOf(keeper) ? DataOf(keeper)->GetRecoveryStyle(0.0f, 99.0f) : 0);
        SetPlanValue(plan, kPlanValueMotionId, KeeperData::kStanceSet);
    } else {
        SetPlanContactTime(plan, t);
        // The flag is for a plain catch within a second; contact kind 8, the fallback and later
        // contacts go without it.
        SetPlanValue(plan, kPlanValueKeeperCatchFlag, kind == 7 && !m_bCatchFallback && t <= 1.0f ? 1 : 0);
        SetPlanValue(plan, kPlanValueKeeperRecovery, DataOf(keeper) ? DataOf(keeper)->GetRecoveryStyle(speed, t) : 0);
        const int32_t motion = m_bPenalty ? 3 : GroundDistance(point, k) < 6.0f && speed > 10.0f ? 19 : 0;
        SetPlanValue(plan, kPlanValueMotionId, motion);
    }
    // Has to come before ValidatePlan, which judges the plan with the type, contact kind and speed
    // filled in here.
    FinishContactPlan(plan);
    if (!ValidatePlan(plan)) {
        if (direct) return kRejectGoOn;
        float required = -1.0f;
        // A refused parry still tells how late the motion would be, and the closest such miss is
        // remembered. With t 0.40, a required time of 0.55 and a ball at 20 m/s, the margin is
        // 0.15 and the miss time 0.46, that is t plus the 0.06 s minimum.
        if ((kind == 11 || kind == 12) && GetPlanValue(plan, kPlanValueContactTime, required) &&
            required - t < m_fMissMargin) {
            m_fMissMargin = required - t;
            m_vMissPoint = point;
            m_vMissVelocity = velocity;
            const float late = std::fmax(speed > 0.0f ? 0.3f / speed : 0.06f, 0.06f);
            m_fMissTime = std::fmin(t + late, required);
        }
        return kRejectGoOn;
    }
    float planTime = t;
    GetPlanValue(plan, kPlanValueContactTime, planTime);
    // Without a given time the motion chose its own, so that one is checked against the deadline,
    // with 0.1 s to spare.
    if (t < 0.0f && planTime > m_fDeadline - 0.1f - now) return kRejectGoOn;
    // Makes this contact the best one. The new plan is referenced before the old one is released,
    // and the miss values are wiped, since a save that can be played leaves no near miss to
    // report.
    auto take = [&](float score) {
        plan.AddReference();
        if (m_pBest) m_pBest->Release();
        m_pBest = &plan;
        m_fBestScore = score;
        m_vBestPoint = point;
        m_fBestTime = direct ? planTime : t;
        m_vBestVelocity = velocity;
        m_fMissMargin = 0.0f;
        m_fMissTime = 9e20f;
    };
    if (m_bParry) {
        float score = 0.0f;
        if (m_bPenalty) {
            // In a penalty the contact closest to the goal line wins, measured along x: with the
            // line at 52, a point at 51.8 scores 0.2.
            score = std::fabs(std::fabs(point.x) - std::fabs(OwnLineX(keeper)));
        } else {
            const Vector3 toPoint = Ground(point - k);
            score = AngleBetween(toPoint, m_vDeflectDirection);
            const Vector3 goalward = GroundUnit(Vector3(OwnLineX(keeper), 0.0f, 0.0f, 1.0f) - k);
            // A contact that lies farther round from his goal than the wanted direction costs a
            // fifth more, so an angle of 0.5 rad counts as 0.6 and a contact on the goal side wins
            // a near tie.
            if (AngleBetween(m_vDeflectDirection, goalward) < AngleBetween(toPoint, goalward)) score *= 1.2f;
        }
        if (score < m_fBestScore) take(score);
        // Contacts behind him come first in the walk. Once one lies level with him or in front, it
        // is scored and the walk ends.
        return std::fabs(point.x) > std::fabs(k.x) ? kRejectGoOn : kStop;
    }
    int32_t quality = 1;
    const float q = plan.GetParam(MotionUnit::kParamKeeperSave, quality) ? float(quality) : 1.0f;
    // Catches keep the better quality, or the point nearer halfway.
    const float best = m_pBest ? -m_fBestScore : -9e20f;
    const bool nearer = !m_pBest || std::fabs(point.x) < std::fabs(m_vBestCatchPoint.x);
    // A clearly better quality wins by itself. An equal one, or one of 1 or less, has to lie
    // nearer halfway than the kept catch, which means taking the ball earlier.
    if (q > best + 0.3f || ((std::fabs(q - best) < 0.00001f || q <= 1.0f) && nearer)) {
        take(-q);
        m_vBestCatchPoint = point;
    }
    // Walking back along the path: it leaves him once the candidates grow
    // farther away.
    const float distance = GroundDistance(point, k);
    const bool leaving = m_fLastCandidateDistance >= 0.0f && distance > m_fLastCandidateDistance;
    m_fLastCandidateDistance = distance;
    // A contact above 1.5 m also ends the walk, after it has had its own chance to be taken.
    return leaving || point.y > 1.5f ? kStop : kRejectGoOn;
}

// Sets the values that both forms of contact need. The contact kind follows the same override rule
// as in FillSaveContactPlan, so the plan is judged by the kind it was tested with.
void PaKeeperSave::FinishContactPlan(MotionUnit::CServerSidePlan& plan) {
    SetPlanValue(plan, kPlanValueType, kBallPlayPlanKeeperContact);
    if (Character* other = LastNonKeeperToucher()) SetPlanTargetCharacter(plan, other);
    SetPlanValue(plan, kPlanValueApproach, 2);
    if (m_bParry) SetPlanValue(plan, kPlanValueOutOfReach, 1);
    SetPlanValue(plan, kPlanValueSelection, m_bContactKindOverride ? m_nContactKindOverride : m_nContactKind);
    SetPlanSpeed(plan, 1.0f);
    if (m_nSaveKind == kFailingSave) SetPlanValue(plan, kPlanValueOneTime, 1);
}

void PaKeeperSave::SetUpForShot(const Vector3& aim) {
    Ball* ball = TheBall();
    Player* keeper = GetPlayer();
    if (!ball || !keeper) return;
    const BallPhysics& physics = ball->GetPhysics();
    int32_t sample = -1;
    float distance = 0.0f;
    physics.FindClosestSample(BallVec(aim.x, aim.y, aim.z, 1.0f), &sample, &distance, false);
    if (sample < 0) return;
    const float t = physics.GetTimeOfSample(sample) - (GetAiTime() - GetBallReleaseTime());
    if (t < 0.0f) return;
    const BallVec p = physics.Samples()[sample];
    const BallVec v = physics.GetVelocityAtSample(sample);
    MotionUnit::CServerSidePlan* plan = CreatePlan(keeper);
    plan->AddReference();
    PrimePlan(*plan);
    FillSaveContactPlan(*plan, Vector3(p.x, p.y, p.z, 1.0f), Vector3(v.x, v.y, v.z, 0.0f), t, false);
    plan->Release();
    if (!m_pBest) return;
    KeepPlanRef(m_pBest);
    m_vContactPoint = Vector3(p.x, p.y, p.z, 1.0f);
    m_fContactTime = GetAiTime() + t;
    m_bContactMotionPending = 1;
    m_direction = Unit(Vector3(v.x, v.y, v.z, 0.0f));
}

void PaKeeperSave::Enter() {
    PaOneTime::Enter();
    // Written both ways, so that a real save clears the mark left by a failing one before it.
    if (KeeperData* data = DataOf(GetPlayer())) data->m_bFailingSave = m_nSaveKind == kFailingSave ? 1 : 0;
}

// Called when his motion ends, and this can happen twice. The first time, if the plan's contact
// phase has begun, he is committed and the action goes on; the next time, or when no contact phase
// was reached, the action finishes. Both cases count as handled.
int32_t PaKeeperSave::OnMotionEnded() {
    float status = 0.0f;
    if (!m_bContactMade && m_pPlan && GetPlanValue(*m_pPlan, kPlanValueContactPoint, status) && status >= 1.0f) {
        // The contact phase began: the keeper is committed to his motion.
        m_bContactMade = 1;
        // The commit goes to the motion he is playing now, which need not be the plan this action
        // holds.
        if (MotionUnit::CServerSidePlan* current = GetPlayer() ? GetPlayer()->GetMotionHandle() : nullptr)
            SetPlanValue(*current, kPlanValueKeeperCommit, 1);
        return 1;
    }
    Finish();
    return 1;
}

namespace {

// The reception refreshes its entries' contacts each frame; a keeper action
// already under way plays the motion it was timed with.
bool IsRunning(const PlayerAction& action) {
    const Player* keeper = action.GetPlayer();
    return keeper && keeper->GetCurrentAction() == &action;
}

}  // namespace

int32_t PaKeeperSave::RefreshContactMotion(int32_t accept) {
    // Answers that the contact stands without planning again: a new plan in the middle of a dive
    // would replace the motion it was timed with.
    return IsRunning(*this) ? 1 : PaOneTime::RefreshContactMotion(accept);
}

int32_t PaKeeperCross::RefreshContactMotion(int32_t accept) {
    return IsRunning(*this) ? 1 : PaOneTime::RefreshContactMotion(accept);
}

void PaKeeperSave::Update() {
    // A save for a flight somebody else has since played is over: kept
    // running, it held the keeper from answering the next shot (one from
    // 15 m at his goal's centre went in untouched while he played out a
    // catch for a loose ball two touches earlier).
    // A penalty's save is set up before the kick, and a shot's strike may
    // come after its save was planned: only another player's touch ends it.
    if (!m_bContactMade && !m_bGatherPending && !m_bPenalty) {
        const Ball* ball = TheBall();
        const Character* last = ball ? ball->GetLastPlayedBy() : nullptr;
        // The release time shows that the ball was played again. The toucher must be neither the
        // keeper nor the player whose ball he answered, and a ball in somebody's possession does
        // not end the save here.
        if (ball && m_fAnsweredRelease >= 0.0f && ball->GetReleaseTime() != m_fAnsweredRelease && last &&
            last != GetPlayer() && last != m_pAnsweredToucher && !ball->GetHolder()) {
            Finish();
            return;
        }
    }
    if (m_bGatherPending && !m_bContactMade) {
        // Cleared before the attempt, so the gather set by OnBodyDeflection is tried on this one
        // update and not again if someone else holds the ball by then.
        m_bGatherPending = 0;
        Ball* ball = TheBall();
        if (ball && GetPlayer() && !ball->GetHolder()) {
            m_bContactMade = 1;
            ball->SetHolder(GetPlayer());
            // The base update is skipped on this frame, since the action is over as far as
            // reaching the ball goes.
            return;
        }
    }
    PaOneTime::Update();
}

void PaKeeperSave::Exit() {
    if (KeeperData* data = DataOf(GetPlayer())) {
        // Failed is the starting value, so a save that ends without contact is counted as failed
        // whatever its kind. The counter goes up once per save, on leaving it.
        int32_t counter = KeeperData::kSaveFailed;
        if (m_nSaveKind != kFailingSave && m_bContactMade)
            counter = m_nSaveKind == kCatch            ? KeeperData::kSaveCaught
                      : m_nSaveKind == kUncertainParry ? KeeperData::kSaveUncertain
                                                       : KeeperData::kSaveParried;
        ++data->m_anSaveCounts[counter];
    }
    PaOneTime::Exit();
}

void PaKeeperSave::OnPossessionChanged(bool gained) {
    if (!gained) {
        PaOneTime::OnPossessionChanged(gained);
        return;
    }
    // Sent before the ball is put in his hands, because the event reports the ball's speed and
    // predicted exit.
    EmitSaveEvent();
    m_bContactMade = 1;
    if (Ball* ball = TheBall()) {
        KeepInHands(*ball, GetPlayer());
        ball->GetLastTouchers().Push(this);
    }
    // His possession role is current once the save is over: left waiting
    // behind a save that never ends, he stood with the ball for the rest of
    // the half.
    EndWithTheBallHeld();
    // The keeper in possession takes over; its skeleton role holds the ball.
    if (Player* keeper = GetPlayer()) keeper->RequestRole(CLASS_PRKEEPERPOSSESSOR);
}

// Catches the case where the contact frame comes while the ball is within his hands but not held:
// a parry strikes it then, as long as it has not been played yet.
void PaKeeperSave::OnContactFrameWithoutHold() {
    if (!m_bParry || m_nSaveKind == kFailingSave || m_bContactMade) return;
    const Player* keeper = GetPlayer();
    if (!keeper || !keeper->IsBallInHands()) return;
    Strike();
}

void PaKeeperSave::Strike() {
    // The ball met his body first and was parried there.
    if (m_bContactMade) return;
    // Set before anything is launched, so a second contact report during the strike cannot play
    // the ball twice. Catches and failing saves pass through without a launch and still send the
    // event.
    m_bContactMade = 1;
    if (m_nSaveKind == kParry) {
        Parry(0);
    } else if (m_nSaveKind == kUncertainParry) {
        // Half of the uncertain parries give a weak rebound near him, the other half go on as a
        // parry with factor 1, which turns off the corrections in ChooseWide and ChooseOverBar.
        if (Random::IntGenerator().GetInt(2) == 0) {
            const Vector3 ball = reception::BallPosition();
            const float s = Ground(BallVelocity()).Length();
            KeeperDeflection deflection(GetPlayer(), nullptr);
            if (GetPlayer() && GroundDistance(ball, GetPlayer()->GetPosition()) > 0.5f) {
                Deflect(deflection.ChooseWide(false, true), s * (0.25f + Uniform(0.25f)));
            } else {
                // Slow balls lose more pace: 10 m/s becomes 7.5, while 20 m/s and above stay as
                // they are. The factors in the launch below bring it down further, after which
                // DeflectionVelocity applies its floor.
                float v = s * (0.5f + 0.5f * std::fmin(s / 20.0f, 1.0f));
                const Vector3 d = deflection.ChooseLow(v, false);
                Deflect(d, 0.7f * v * (0.25f + Uniform(0.25f)));
            }
        } else {
            Parry(1);
        }
    }
    EmitSaveEvent();
}

void PaKeeperSave::Parry(int32_t factor) {
    Ball* ball = TheBall();
    if (!ball || !GetPlayer()) return;
    const BallPhysics& physics = ball->GetPhysics();
    // The contact is judged at the ball's next sample, or at the current one when the path ends
    // there.
    const int32_t next = physics.CurrentSample() + 1 <= physics.LastValidSample() ? physics.CurrentSample() + 1
                                                                                  : physics.CurrentSample();
    const BallVec p = physics.Samples()[next];
    Vector3 direction;
    float speed = 0.0f;
    ChooseParry(Vector3(p.x, p.y, p.z, 1.0f), factor, direction, speed);
    Deflect(direction, speed);
}

// Chooses by how far and how high the ball is met: round the post at full stretch, wide beyond
// half a metre, over the bar above 1.5 m, otherwise low in front of him. A contact at 2 m or
// higher goes over the bar at whatever distance. The caller must make sure there is a keeper.
void PaKeeperSave::ChooseParry(const Vector3& point, int32_t factor, Vector3& direction, float& speed) {
    Player* keeper = GetPlayer();
    const float s = Ground(BallVelocity()).Length();
    KeeperDeflection deflection(keeper, nullptr);
    const float reach = GroundDistance(point, keeper->GetPosition());
    // At full stretch (measured from where he stood when the save was set
    // up: his dive has carried him towards the ball by the contact) the
    // fingertips only push a ball going for goal out round the post: sent
    // back upfield from there, no save ever went out for a corner.
    if (GroundDistance(point, m_vSetUpPosition) > kStretchReach && point.y < 2.0f) {
        const Team* team = keeper->GetTeam();
        const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
        const float half = goal ? 0.5f * goal->GetMouthWidth() : 3.66f;
        const Vector3 round =
            KeeperDeflection::RoundThePost(point, BallVelocity(), deflection.GetGoalLineX(), half, 1.0f + Uniform(2.0f));
        // A zero answer means the ball was not going towards his line, so the ordinary choices
        // below apply.
        if (round.LengthSquared() > 0.0f) {
            direction = round;
            // Faster than the other parries: a 30 m/s shot goes round the post at 12 to 19.5 m/s.
            speed = s * (0.4f + Uniform(0.25f));
            return;
        }
    }
    if (reach > 0.5f && point.y < 2.0f) {
        direction = deflection.ChooseWide(factor != 0, false);
        speed = s * (0.25f + Uniform(0.25f));
    } else if (point.y > 1.5f) {
        direction = deflection.ChooseOverBar(factor == 0);
        speed = 0.8f * s * (0.25f + Uniform(0.25f));
    } else {
        // Passing 0 makes ChooseLow set 10, so the result here is 1.75 to 3.5 m/s, and the ball
        // leaves at the 15 m/s floor.
        float v = 0.0f;
        direction = deflection.ChooseLow(v, true);
        speed = 0.7f * v * (0.25f + Uniform(0.25f));
    }
}

// Returns 1 when the outgoing velocity was chosen here and 0 when the ball's own rebound stands.
int32_t PaKeeperSave::OnBodyDeflection(const Vector3& point, Vector3& outgoing) {
    // His motion is timed to its contact, so a shot may meet his body on
    // its way there: a parry plays the ball where it meets him, a catch
    // gathers a ball that comes slowly enough (it stops at him and is in
    // his hands on his next update). Failing saves and faster balls leave
    // the rebound to the ball.
    if (m_nSaveKind == kCatch && !m_bContactMade && GetPlayer() && BallVelocity().Length() <= kGatherSpeed) {
        m_bGatherPending = 1;
        outgoing = Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        return 1;
    }
    if (!m_bParry || m_nSaveKind == kFailingSave || m_bContactMade || !GetPlayer()) return 0;
    // The body has now played the ball, so the strike at the planned contact frame must find this
    // set and leave the rebound alone.
    m_bContactMade = 1;
    Vector3 direction;
    float speed = 0.0f;
    ChooseParry(point, m_nSaveKind == kUncertainParry ? 1 : 0, direction, speed);
    // This path does not go through Deflect, so the floor on speed and the check against the goal
    // are applied here as well. The deflection is built from the contact point, not the ball's
    // position.
    outgoing = KeeperDeflection(GetPlayer(), &point).KeepOutOfGoal(point, DeflectionVelocity(direction, speed));
    outgoing.w = 0.0f;
    if (Ball* ball = TheBall()) ball->SetKeepDeflection(true);
    EmitSaveEvent();
    return 1;
}

Vector3 PaKeeperSave::DeflectionVelocity(const Vector3& direction, float speed) {
    // A rebound of 6 m/s leaves at 15, one of 19 stays at 19. A zero direction stays zero,
    // whatever the speed.
    return Unit(direction) * (speed < kMinDeflectSpeed ? kMinDeflectSpeed : speed);
}

void PaKeeperSave::Deflect(const Vector3& direction, float speed) {
    Ball* ball = TheBall();
    if (!ball) return;
    const BallVec at = ball->GetPhysics().GetPosition();
    const Vector3 from(at.x, at.y, at.z, 1.0f);
    // The check comes last, on the velocity that will really be launched, because the choosers may
    // return a direction that still leads into the goal.
    const Vector3 velocity = KeeperDeflection(GetPlayer(), &from).KeepOutOfGoal(from, DeflectionVelocity(direction, speed));
    const float most = 0.004f;
    // A touch of random spin: for a part of 20 m/s it lies between -0.08 and 0.08.
    const BallVec spin(velocity.x * (Uniform(2.0f * most) - most), velocity.y * (Uniform(2.0f * most) - most),
                       velocity.z * (Uniform(2.0f * most) - most));
    BallLaunch launch;
    launch.SetupFromVelocity(ball->GetPhysics(), BallVec(velocity.x, velocity.y, velocity.z), spin);
    ball->Kick(this, launch);
}

void PaKeeperSave::EmitSaveEvent() {
    Player* keeper = GetPlayer();
    Ball* ball = TheBall();
    if (!keeper || !ball) return;
    const BallVec bp = ball->GetPhysics().GetPosition();
    const Vector3 position(bp.x, bp.y, bp.z, 1.0f);
    const Vector3 velocity = BallVelocity();
    const float speed = velocity.Length();
    const BallTouchList& touches = ball->GetLastTouchers();
    // The action the save answered: the entry before the save when it is
    // already pushed, else the newest.
    const int32_t index = touches.GetCount() > 0 && touches.GetAt(0) == this ? 1 : 0;
    const PlayerAction* answered = index < touches.GetCount() ? touches.GetAt(index) : nullptr;
    // The shot's outcome is reported for a real save of a shot only, and not again once the event
    // has been sent.
    if (answered && answered->IsA(CLASS_PASHOT) && m_nSaveKind != kFailingSave && !m_bEventSent)
        ReportShotOutcome(4, answered->GetPlayer(), false, position, speed);
    KeeperActionEvent event{};
    event.playerId = keeper->GetPlayerId();
    event.team = keeper->GetTeamIndex();
    event.kind = m_bEventSent ? 4 : m_nSaveKind == kCatch ? 9 : 2;
    event.value = int32_t(m_fDanger);
    event.ballSpeed = speed;
    ball->EnsurePrediction();
    const Vector3& exit = ball->GetPredictedExitPoint();
    float bar = 2.44f, half = 3.66f;
    if (const PitchGoal* goal = keeper->GetTeam() ? keeper->GetTeam()->GetOwnGoal() : nullptr)
        bar = goal->GetHeight(), half = 0.5f * goal->GetMouthWidth();
    // The two flags say that the ball is predicted to leave above the bar or outside a post, with
    // 0.12 m to spare in both cases.
    event.reserved0 = ball->WillGoOut() && exit.y > bar + 0.12f ? 1 : 0;
    event.reserved1 = ball->WillGoOut() && std::fabs(exit.z) > half + 0.12f ? 1 : 0;
    // True when the ball moves towards the end line of the half it is in.
    event.headingForGoal = (position.x < 0.0f) == (velocity.x < 0.0f) ? 1 : 0;
    EventManager::ms_instance.Emit(event);
}

// ---- The block ------------------------------------------------------------------------------

namespace {

// How far to the side, in metres, a ball in each height band can be reached without a dive, from
// the lowest band to the top one.
constexpr float kBlockReach[4] = {0.8f, 0.75f, 0.375f, 0.5f};
constexpr int32_t kTopBand = 3;

}  // namespace

PaKeeperBlock::PaKeeperBlock(Player* player) : PaOneTime(player) {
    UseClass(CLASS_PAKEEPERBLOCK);
    // DeflectOffBody later compares the contact with how far he has moved from here.
    if (player) m_vStartPosition = player->GetPosition();
}

PaKeeperBlock* PaKeeperBlock::Make(Player* keeper, int32_t kind, float shotSpeed) {
    auto* block = new PaKeeperBlock(keeper);
    // The kind has to be set before SetUp, which builds the plan for that kind straight away.
    block->SetBlockKind(kind, shotSpeed);
    block->SetUp();
    return block;
}

// Turns the height and the sideways offset into a band, a side, a dive side and a motion code.
// Side 0 is positive z, 1 negative and 2 the middle; a dive side of 2 means he does not dive. A
// dive adds 5 to the code, so a shot block at height 0.3 and z 1 gives band 0, dive side 0 and
// code 5.
PaKeeperBlock::Sides PaKeeperBlock::ChooseSides(float height, float z, bool reflex, int32_t reflexDraw, bool inside,
                                                bool bodyBlock) {
    Sides s;
    if (reflex) {
        s.band = 0;
        s.code = 1;
    } else if (bodyBlock) {
        s.band = height < 0.4f ? 0 : height < 0.9f ? 1 : height < 1.5f ? 2 : 3;
        s.code = s.band == 3 ? 4 : s.band;
        s.code += 1;
    } else {
        s.band = height < 0.4f ? 0 : height < 0.9f ? 1 : height < 1.7f ? 2 : 3;
        s.code = s.band == 3 ? 4 : s.band;
    }
    // Outside his area the band and code are set but the sides keep their starting values.
    if (!inside) return s;
    // Within reach at a band the motion cannot serve, the next band up is
    // tried; the top band ends it with the sides found there.
    const int32_t repeatCode = bodyBlock ? 2 : 2;
    for (;;) {
        const float r = kBlockReach[s.band];
        if (reflex) {
            // A reflex goes by the drawn side, except that a ball beyond reach on the positive
            // side overrules the draw.
            const bool first = reflexDraw == 0 || z > r;
            s.diveSide = s.side = first ? 0 : 1;
            s.code += 5;
        } else if (z > r) {
            s.diveSide = s.side = 0;
            s.code += 5;
        } else if (z > 0.0f) {
            s.diveSide = 2, s.side = 0;
        } else if (z < -r) {
            s.diveSide = s.side = 1;
            s.code += 5;
        } else if (z < 0.0f) {
            s.diveSide = 2, s.side = 1;
        } else {
            s.diveSide = s.side = 2;
        }
        // Code 2 means no dive was needed at a band that has to move up. For a body block at
        // height 0.6 and z 0.6, band 1 reaches 0.75 m and gives code 2; band 2 reaches only 0.375
        // m, so the second pass makes it a dive with code 7.
        if (s.code != repeatCode || s.band >= kTopBand) break;
        ++s.band;
    }
    return s;
}

// A block does not look for a contact along the ball's path. The contact is fixed at where he
// stands, the stored time is put out of reach, and the real timing goes into the plan.
void PaKeeperBlock::SetUp() {
    m_fContactTime = 9e20f;
    if (GetPlayer()) m_vContactPoint = GetPlayer()->GetPosition();
    m_bFixedContact = 1;
    m_bContactMotionPending = 1;
    m_bApproachFirst = 0;
    m_bLocked = 0;
    Interrupt(1);
    if (m_nBlockKind == kShotBlock || m_nBlockKind == kReflexBlock)
        BuildShotBlock(m_nBlockKind == kReflexBlock);
    else if (m_nBlockKind == kBodyBlock)
        BuildBodyBlock();
}

// An arrival in the past is planned as an immediate contact. If the plan is refused none is kept,
// and the first Update then finishes the block.
void PaKeeperBlock::KeepBuiltPlan(MotionUnit::CServerSidePlan* plan, const Sides& sides, float arrival) {
    SetPlanValue(*plan, kPlanValueKeeperDiveSide, sides.diveSide);
    SetPlanValue(*plan, kPlanValueKeeperSide, sides.side);
    SetPlanValue(*plan, kPlanValueKeeperBand, sides.band);
    SetPlanContactTime(*plan, arrival > 0.0f ? arrival : 0.0f);
    m_nBlockMotion = sides.code;
    if (ValidatePlan(*plan)) KeepPlanRef(plan);
}

void PaKeeperBlock::BuildShotBlock(bool reflex) {
    Player* keeper = GetPlayer();
    const Ball* ball = TheBall();
    if (!keeper || !ball) return;
    // The opponent is whoever has the ball in the nearest sense available: the second holder, the
    // holder, then the winner of the current reception. Without one, or with an official, no block
    // is built.
    Character* o = ball->GetSecondHolder();
    if (!o) o = ball->GetHolder();
    if (!o && ReceiverCore::m_pInstance) o = ReceiverCore::m_pInstance->GetWinner();
    if (!o || o->IsOfficial()) return;
    const Vector3 k = keeper->GetPosition();
    PlayerAction* a = static_cast<Player*>(o)->GetCurrentAction();
    // Only a one-time action has an origin and a target of its own. For another action the
    // player's position and a point one step along his facing stand in.
    auto* oneTime = a && a->IsA(CLASS_PAONETIME) ? static_cast<PaOneTime*>(a) : nullptr;
    const Vector3 s = oneTime ? oneTime->GetOrigin() : o->GetPosition();
    const Vector3 target = oneTime ? oneTime->GetTarget() : o->GetPosition() + o->GetOrientation();
    const bool shot = a && a->IsA(CLASS_PASHOT);
    Vector3 n = s;
    if (shot && KeeperShotView::HasElevation(*static_cast<PaShot*>(a))) {
        n = KeeperShotView::PredictNearest(*static_cast<PaShot*>(a), k);
    } else {
        // A knock-ahead, or any other action, runs along the player's facing.
        Vector3 dir = shot ? Ground(target - s) : Ground(o->GetOrientation());
        // Walks along the line in steps of a third of a metre while the distance to the keeper
        // still shrinks, up to 300 steps or 100 m. It starts only within about 31.6 m of him;
        // otherwise the point stays at the origin.
        dir = GroundUnit(dir) * (1.0f / 3.0f);
        if (Ground(s - k).LengthSquared() < 1000.0f && dir.LengthSquared() > 0.0f) {
            float best = GroundDistance(n, k);
            for (int32_t i = 0; i < 300; ++i) {
                const Vector3 next = n + dir;
                const float d = GroundDistance(next, k);
                if (d >= best) break;
                best = d;
                n = next;
            }
        }
    }
    const float heading = Heading(Ground(target - s));
    // Turned so that +x runs along the shot. The z part is then how far the ball passes to his
    // side, whichever way the shot comes, and ChooseSides needs it in that form.
    const Vector3 local = TurnGround(n - k, -heading);
    const float height = n.y;
    // The time until the strike.
    float delay = 0.1f;
    if (const MotionUnit::CServerSidePlan* plan = o->GetMotionHandle()) {
        const int32_t type = plan->GetType();
        if (type == MotionUnit::kPlanShot && oneTime)
            delay = oneTime->HasFollowUpFlag() ? 0.1f
                    : oneTime->GetContactTime() > 0.0f && !o->IsOfficial() && !static_cast<Player*>(o)->HasBall()
                        ? std::fmax(oneTime->GetContactTime() - GetAiTime(), 0.0f)
                        : 0.15f;
    }
    MotionUnit::CServerSidePlan* plan = CreatePlan(keeper);
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, MotionUnit::kPlanKeeperHandling);
    SetPlanValue(*plan, kPlanValueMotionId, KeeperData::kStanceSet);
    SetPlanValue(*plan, kPlanValueApproach, 0);
    if (Character* other = LastNonKeeperToucher()) SetPlanTargetCharacter(*plan, other);
    // The point lies 1 m behind him on the line from the shooter, not in front of him. The body
    // block and several misses use the same convention with the ball.
    SetPlanFacingPoint(*plan, Point(k + GroundUnit(k - s)));
    // Standing up to 1 m behind his goal line still counts as inside.
    const bool inside = IsInHandsArea(keeper, k, 0.2f, 0.0f) || IsInHandsArea(keeper, k, 0.2f, -1.0f);
    const Sides sides = ChooseSides(height, local.z, reflex, reflex ? Random::IntGenerator().GetInt(2) : -1, inside,
                                    false);
    float speed = m_fShotSpeed;
    // A low ball is taken to travel slower: over 10 m at 20 m/s the arrival moves from 0.5 s to
    // 0.625 s after the strike. Without a known speed the travel time is 0.
    if (sides.band == 0 && !reflex) speed *= 0.8f;
    const float travel = speed > 0.0f ? GroundDistance(k, s) / speed : 0.0f;
    KeepBuiltPlan(plan, sides, delay + travel);
    plan->Release();
}

// Blocks the ball itself, not a shooter: point and arrival come from the sample of the predicted
// path nearest to him. Otherwise it follows the shot block.
void PaKeeperBlock::BuildBodyBlock() {
    Player* keeper = GetPlayer();
    Ball* ball = TheBall();
    if (!keeper || !ball) return;
    const Vector3 k = keeper->GetPosition();
    const Vector3 b = reception::BallPosition();
    const BallPhysics& physics = ball->GetPhysics();
    int32_t sample = -1;
    float distance = 0.0f;
    physics.FindClosestSample(BallVec(k.x, k.y, k.z, 1.0f), &sample, &distance, true);
    // The sample index is brought into the valid range before it is used; with no nearest sample
    // the current one serves, which makes the arrival 0.
    if (sample < 0) sample = physics.CurrentSample();
    if (sample > physics.LastValidSample()) sample = physics.LastValidSample();
    const Vector3 n = reception::SamplePoint(sample);
    const float arrival = float(physics.SampleToFrame(sample) - physics.SampleToFrame(physics.CurrentSample())) *
                          reception::FrameTime();
    // The frame runs from ball to keeper, so z is how far the ball passes to his side.
    const Vector3 local = TurnGround(n - k, -Heading(Ground(k - b)));
    MotionUnit::CServerSidePlan* plan = CreatePlan(keeper);
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, MotionUnit::kPlanKeeperHandling);
    SetPlanValue(*plan, kPlanValueMotionId, KeeperData::kStanceSet);
    SetPlanValue(*plan, kPlanValueApproach, 2);
    if (Character* other = LastNonKeeperToucher()) SetPlanTargetCharacter(*plan, other);
    SetPlanFacingPoint(*plan, Point(k + GroundUnit(k - b)));
    const bool inside = IsInHandsArea(keeper, k, 0.2f, -1.0f);
    KeepBuiltPlan(plan, ChooseSides(n.y, local.z, false, -1, inside, true), arrival);
    plan->Release();
}

void PaKeeperBlock::Enter() {
    m_bStruck = 1;
    PaOneTime::Enter();
}

namespace {

// The keeper would be too late: the ball passes (or leaves) before his
// motion's contact. T is the time left of the ball's useful flight, -1
// when it cannot be told.
float TimeLeftOfBall() {
    Ball* ball = TheBall();
    if (!ball) return -1.0f;
    ball->EnsurePrediction();
    const BallPhysics& physics = ball->GetPhysics();
    const float current = physics.GetTimeOfSample(physics.CurrentSample());
    if (ball->WillGoOut() && ball->GetPredictedExitSample() >= 0)
        return physics.GetTimeOfSample(ball->GetPredictedExitSample()) - current;
    int32_t nearest = -1;
    float distance = 0.0f;
    const BallVec p = physics.GetPosition();
    physics.FindClosestSample(p, &nearest, &distance, false);
    return nearest >= 0 && nearest < physics.CurrentSample() ? 0.0f : -1.0f;
}

// The one-shot update of a block or miss: false when the action finished.
bool KeeperActionUpdate(PaOneTime& action, int32_t& committed) {
    // Shared by blocks and misses. Before he is committed, it compares the time to his contact
    // with the time the ball has left; with 0.2 s left and 0.35 s to the contact he stops the
    // motion and the action ends.
    MotionUnit::CServerSidePlan* plan = action.GetPlan();
    // A refused plan leaves nothing to play.
    if (!plan) {
        action.Finish();
        return false;
    }
    float toContact = -1.0f;
    if (!committed && GetPlanValue(*plan, kPlanValueContactTime, toContact) && toContact >= 0.0f) {
        const float left = TimeLeftOfBall();
        if (left >= 0.0f && left < toContact) {
            if (Player* keeper = action.GetPlayer()) keeper->RequestMotion(0, 0);
            action.SetSecondFlag(false);
            action.Finish();
            return false;
        }
    }
    // The commit set when his motion ended skips the comparison for one update, and after that the
    // check is back in force.
    committed = 0;
    action.Step();
    return true;
}

// The commit check of a block or miss; 1 handled.
int32_t KeeperActionMotionEnded(PaOneTime& action, int32_t& committed, bool locked) {
    // The first end of the motion either commits him, if the contact phase has begun, or turns him
    // to face the ball. The callers lock the action after that, so the second end finishes it.
    MotionUnit::CServerSidePlan* plan = action.GetPlan();
    float status = 0.0f;
    if (!locked && plan && GetPlanValue(*plan, kPlanValueContactPoint, status) && status >= 1.0f) {
        committed = 1;
        if (Player* keeper = action.GetPlayer())
            if (MotionUnit::CServerSidePlan* current = keeper->GetMotionHandle())
                SetPlanValue(*current, kPlanValueKeeperCommit, 1);
        return 1;
    }
    if (locked) {
        action.SetSecondFlag(false);
        action.Finish();
        return 1;
    }
    if (Player* keeper = action.GetPlayer())
        keeper->RequestFacingMotion(0, Ground(reception::BallPosition() - keeper->GetPosition()), 2);
    return 1;
}

void KeeperActionTouched(PaOneTime& action) {
    MotionUnit::CServerSidePlan* plan = action.GetPlan();
    float toContact = -1.0f;
    // A touch within 0.05 s of the planned contact is taken as his own and changes nothing. A
    // touch at another moment means that somebody else played the ball, so his motion is stopped.
    if (plan && GetPlanValue(*plan, kPlanValueContactTime, toContact) && toContact >= 0.0f && toContact <= 0.05f)
        return;
    if (Player* keeper = action.GetPlayer()) keeper->RequestMotion(0, 0);
    action.Finish();
}

}  // namespace

void PaKeeperBlock::Update() { KeeperActionUpdate(*this, m_bCommitted); }

int32_t PaKeeperBlock::OnMotionEnded() {
    // Read before the call and locked after it, so that this end of the motion is still treated as
    // the first one.
    const bool locked = IsLocked();
    const int32_t answer = KeeperActionMotionEnded(*this, m_bCommitted, locked);
    if (!locked) Lock();
    return answer;
}

void PaKeeperBlock::OnBallTouched(Character* toucher) {
    (void)toucher;
    KeeperActionTouched(*this);
}

// Shapes a rebound off the blocking body by the motion code. The code is cleared at once, so it
// shapes one contact and a later touch in the same block keeps the plain rebound.
void PaKeeperBlock::DeflectOffBody(Vector3& velocity, const Vector3& point) {
    Player* keeper = GetPlayer();
    const int32_t code = m_nBlockMotion;
    m_nBlockMotion = 0;
    if (!keeper || code == 0) return;
    const float speed = velocity.Length();
    // Code 4 is a shot block in the top band without a dive. Contacts above 1.7 m go over the bar
    // at 19.5 m/s or more; lower ones keep the incoming vertical speed.
    if (code == 4) {
        KeeperDeflection deflection(keeper, &point);
        if (point.y > 1.7f) {
            const float out = std::fmax((0.25f + Uniform(0.25f)) * 0.8f * speed, 19.5f);
            velocity = deflection.ChooseOverBar(true) * out;
        } else {
            float v = speed;
            Vector3 d = deflection.ChooseLow(v, false);
            const float out = std::fmax(speed, kMinDeflectSpeed);
            d = d * out;
            d.y = velocity.y;
            velocity = d;
        }
    } else if (code >= 5 && code <= 8) {
        // Compares the contact with how far he has moved since the start: after 2 m of movement
        // the ball must be met more than 2.6 m out, beyond his body, to be turned wide. Closer
        // contacts keep their velocity.
        if (GroundDistance(point, m_vStartPosition) > 1.3f * GroundDistance(keeper->GetPosition(), m_vStartPosition)) {
            KeeperDeflection deflection(keeper, &point);
            velocity = deflection.ChooseWide(false, true) * kMinDeflectSpeed;
        }
    } else if (speed > 0.25f) {
        // The direction stays as it was and just the speed is raised to the floor, so a block does
        // not leave a dead ball at his feet.
        velocity = Unit(velocity) * std::fmax(speed, kMinDeflectSpeed);
    } else if (Ground(Unit(velocity)).Length() < 0.5f) {
        const Vector3 f = Ground(keeper->GetOrientation());
        velocity = (velocity - f).Length() < velocity.Length() ? velocity + f * 2.0f : velocity - f;
    }
    velocity.w = 0.0f;
}

int32_t PaKeeperBlock::OnBodyDeflection(const Vector3& point, Vector3& outgoing) {
    // Read first, because DeflectOffBody clears the code.
    const bool rebound = m_nBlockMotion != 0;
    DeflectOffBody(outgoing, point);
    // The rebound stands as chosen (the ball would otherwise slow it to a
    // plain touch off the body).
    if (Ball* ball = TheBall(); ball && rebound) ball->SetKeepDeflection(true);
    return 1;
}

// ---- The miss --------------------------------------------------------------------------------

PaKeeperMiss::PaKeeperMiss(Player* player) : PaOneTime(player) { UseClass(CLASS_PAKEEPERMISS); }

// Stores what the builders need, so it has to run before SetUp, which picks the builder by kind.
// The stamp records when the miss time was given.
void PaKeeperMiss::SetMiss(int32_t kind, const Vector3& point, const Vector3& direction, float time) {
    m_nMissKind = kind;
    m_vMissPoint = point;
    m_vMissDirection = direction;
    m_fMissTime = time;
    m_fStamp = GetAiTime();
}

// How far the dive is turned from the line between keeper and post: about 94.5 degrees for a ball
// below 0.4 m and 85.5 below 1.5 m. Higher balls give 0, which the caller reads as no dive. The
// two signs mirror it for the other post and the other end.
float PaKeeperMiss::WideLateTurn(float exitHeight, float s, float postSide) {
    if (exitHeight < 0.4f) return -1.649336f * s * postSide;
    if (exitHeight < 1.5f) return -1.492257f * s * postSide;
    return 0.0f;
}

float PaKeeperMiss::WideArrival(float exitIn, bool freeKick) {
    const float t = exitIn - 0.3f;
    return freeKick && t < 0.2f ? 0.2f : t;
}

void PaKeeperMiss::SetUp() {
    m_fContactTime = 9e20f;
    if (GetPlayer()) m_vContactPoint = GetPlayer()->GetPosition();
    m_bFixedContact = 1;
    m_bContactMotionPending = 1;
    m_bApproachFirst = 0;
    m_bLocked = 0;
    Interrupt(1);
    // Kind 4 also marks his data as a failing save, as PaKeeperSave does. An unknown kind builds
    // nothing, and without a plan the first Update ends the action.
    switch (m_nMissKind) {
        case 0: BuildWideLateMiss(); break;
        case 1: BuildWideSoonMiss(); break;
        case 2: BuildPointMiss(); break;
        case 3: BuildReverseMiss(); break;
        case 4:
            BuildDiveMiss(0);
            if (KeeperData* data = DataOf(GetPlayer())) data->m_bFailingSave = 1;
            break;
        case 5: BuildDiveMiss(1); break;
        default: break;
    }
}

// Returns the plan with one reference already taken. Submit gives that reference back, so a
// builder must end with it, and the plan must not be touched afterwards.
MotionUnit::CServerSidePlan* PaKeeperMiss::NewMissPlan(int32_t selection, bool withOther) {
    MotionUnit::CServerSidePlan* plan = CreatePlan(GetPlayer());
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, MotionUnit::kPlanKeeperHandlingSecond);
    SetPlanValue(*plan, kPlanValueSelection, selection);
    SetPlanValue(*plan, kPlanValueApproach, 2);
    if (withOther)
        if (Character* other = LastNonKeeperToucher()) SetPlanTargetCharacter(*plan, other);
    return plan;
}

bool PaKeeperMiss::Submit(MotionUnit::CServerSidePlan* plan) {
    const bool kept = ValidatePlan(*plan);
    if (kept) KeepPlanRef(plan);
    plan->Release();
    return kept;
}

namespace {

bool InFreeKick() {
    const Game* game = Game::m_pInstance;
    const GameState* state = game ? game->GetCurrentState() : nullptr;
    return state && state->IsA(CLASS_GSFREEKICK);
}

// Seconds until the ball is predicted to leave the pitch, or 0 when it stays in.
float ExitIn() {
    Ball* ball = TheBall();
    if (!ball) return 0.0f;
    ball->EnsurePrediction();
    const BallPhysics& physics = ball->GetPhysics();
    if (!ball->WillGoOut() || ball->GetPredictedExitSample() < 0) return 0.0f;
    return physics.GetTimeOfSample(ball->GetPredictedExitSample()) - physics.GetTimeOfSample(physics.CurrentSample());
}

}  // namespace

// Plays a reach at a ball that goes out near the post. Multiplying z by the sign of his x mirrors
// the sides, so both ends use the same numbers.
void PaKeeperMiss::BuildWideLateMiss() {
    Player* keeper = GetPlayer();
    Ball* ball = TheBall();
    if (!keeper || !ball) return;
    const Vector3 k = keeper->GetPosition();
    const float s = k.x > 0.0f ? 1.0f : -1.0f;
    const Vector3 e = ball->GetPredictedExitPoint();
    const float half = keeper->GetTeam() && keeper->GetTeam()->GetOwnGoal()
                           ? 0.5f * keeper->GetTeam()->GetOwnGoal()->GetMouthWidth()
                           : 3.66f;
    MotionUnit::CServerSidePlan* plan = NewMissPlan(55, true);
    SetPlanValue(*plan, kPlanValueMotionId, 2);
    SetPlanContactTime(*plan, WideArrival(ExitIn(), InFreeKick()));
    int32_t diveSide = 2, side = 2, band = 3;
    const bool wide = std::fabs(e.z) > half;
    if (e.z * s > half)
        diveSide = side = 0;
    else if (e.z * s < -half)
        diveSide = side = 1;
    const float postSide = e.z >= 0.0f ? 1.0f : -1.0f;
    const Vector3 post(OwnLineX(keeper), 0.0f, postSide * half, 1.0f);
    const float toPost = GroundDistance(post, k);
    Vector3 direction = Ground(k - reception::BallPosition());
    const float turn = WideLateTurn(e.y, s, postSide);
    if (wide && toPost >= 1.5f && toPost <= 3.5f && turn != 0.0f) {
        direction = TurnGround(Ground(post - k), turn);
        band = e.y < 0.4f ? 0 : 1;
    } else if (wide) {
        direction = Ground(k - Vector3(-OwnLineX(keeper), 0.0f, 0.0f, 1.0f));
        band = 2;
    }
    SetPlanValue(*plan, kPlanValueKeeperDiveSide, diveSide);
    SetPlanValue(*plan, kPlanValueKeeperSide, side);
    SetPlanValue(*plan, kPlanValueKeeperBand, band);
    SetPlanFacingPoint(*plan, Point(k + GroundUnit(direction)));
    m_vMissDirection = GroundUnit(direction);
    Submit(plan);
}

// The simplest miss, without a dive: he just reaches to the side on which the ball goes past.
// BuildDiveMiss falls back on it when its own plans are refused.
void PaKeeperMiss::BuildWideSoonMiss() {
    Player* keeper = GetPlayer();
    Ball* ball = TheBall();
    if (!keeper || !ball) return;
    const Vector3 k = keeper->GetPosition();
    const float s = k.x > 0.0f ? 1.0f : -1.0f;
    const Vector3 e = ball->GetPredictedExitPoint();
    MotionUnit::CServerSidePlan* plan = NewMissPlan(54, true);
    SetPlanValue(*plan, kPlanValueMotionId, KeeperData::kStanceSet);
    SetPlanContactTime(*plan, WideArrival(ExitIn(), InFreeKick()));
    SetPlanFacingPoint(*plan, Point(k + GroundUnit(k - reception::BallPosition())));
    SetPlanValue(*plan, kPlanValueKeeperBand, 2);
    SetPlanValue(*plan, kPlanValueKeeperDiveSide, 2);
    SetPlanValue(*plan, kPlanValueKeeperSide, e.z * s > k.z * s ? 0 : 1);
    Submit(plan);
}

// Misses at a given point without waiting, hence the contact time of 0. The comparison with the
// exit, half a metre to spare, tells whether the ball leaves on the far side of the point.
void PaKeeperMiss::BuildPointMiss() {
    Player* keeper = GetPlayer();
    Ball* ball = TheBall();
    if (!keeper || !ball) return;
    const Vector3 k = keeper->GetPosition();
    const float s = k.x > 0.0f ? 1.0f : -1.0f;
    const Vector3 e = ball->GetPredictedExitPoint();
    const Vector3& p = m_vMissPoint;
    MotionUnit::CServerSidePlan* plan = NewMissPlan(54, false);
    SetPlanContactTime(*plan, 0.0f);
    Vector3 direction(k.x, 0.0f, 0.0f, 0.0f);
    int32_t diveSide = 2, side = 0;
    bool turned = false;
    const bool shortOfExit = (p.z + 0.5f) * s < e.z * s;
    // Close to the goal's centre he stays upright. Farther out he dives, turned by 10 degrees, and
    // the dive side is then the opposite of the side value.
    if (std::fabs(p.z) < 0.5f) {
        side = shortOfExit ? 0 : 1;
    } else {
        turned = true;
        direction = TurnGround(direction, shortOfExit ? -0.1745329f : 0.1745329f);
        diveSide = shortOfExit ? 1 : 0;
        side = shortOfExit ? 0 : 1;
    }
    SetPlanValue(*plan, kPlanValueKeeperDiveSide, diveSide);
    SetPlanValue(*plan, kPlanValueKeeperSide, side);
    // Band 0 is for a low point reached with a dive. Without that, 0.1 m off centre is enough for
    // band 3, and a central point gets band 2.
    SetPlanValue(*plan, kPlanValueKeeperBand, turned && p.y < 0.5f ? 0 : std::fabs(p.z) > 0.1f ? 3 : 2);
    SetPlanFacingPoint(*plan, Point(k + GroundUnit(direction)));
    Submit(plan);
}

void PaKeeperMiss::BuildReverseMiss() {
    Player* keeper = GetPlayer();
    Ball* ball = TheBall();
    if (!keeper || !ball) return;
    const Vector3 k = keeper->GetPosition();
    const BallPhysics& physics = ball->GetPhysics();
    int32_t sample = -1;
    float distance = 0.0f;
    physics.FindClosestSample(BallVec(k.x, k.y, k.z, 1.0f), &sample, &distance, true);
    // Without a nearest sample the current one is used, which gives an arrival of 0 and an
    // immediate contact.
    if (sample < 0) sample = physics.CurrentSample();
    const Vector3 n = reception::SamplePoint(sample);
    float arrival = float(physics.SampleToFrame(sample) - physics.SampleToFrame(physics.CurrentSample())) *
                    reception::FrameTime();
    MotionUnit::CServerSidePlan* plan = NewMissPlan(56, true);
    SetPlanValue(*plan, kPlanValueMotionId, KeeperData::kStanceSet);
    SetPlanContactTime(*plan, arrival > 0.0f ? arrival : 0.0f);
    SetPlanFacingPoint(*plan, Point(k + GroundUnit(k - reception::BallPosition())));
    // The side frame is the heading of 2K - S, as it has always been.
    const Vector3 frame = Point(k * 2.0f - n);
    const Vector3 local = TurnGround(n - k, -Heading(Ground(frame)));
    SetPlanValue(*plan, kPlanValueKeeperSide, local.z > 0.0f ? 0 : 1);
    SetPlanValue(*plan, kPlanValueKeeperDiveSide, 2);
    SetPlanValue(*plan, kPlanValueKeeperBand, 3);
    Submit(plan);
}

// Dives for a point he will not hold, with the contact kind of a parry. The ball's speed and time
// at its nearest point pick how he recovers afterwards.
void PaKeeperMiss::BuildDiveMiss(int32_t variant) {
    Player* keeper = GetPlayer();
    Ball* ball = TheBall();
    if (!keeper || !ball) return;
    const Vector3 k = keeper->GetPosition();
    const BallPhysics& physics = ball->GetPhysics();
    int32_t sample = -1;
    float distance = 0.0f;
    physics.FindClosestSample(BallVec(k.x, k.y, k.z, 1.0f), &sample, &distance, true);
    const BallVec v = sample >= 0 ? physics.GetVelocityAtSample(sample) : BallVec();
    const float t = sample >= 0 ? physics.GetTimeOfSample(sample) - physics.GetTimeOfSample(physics.CurrentSample())
                                : 0.0f;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const KeeperData* data = DataOf(keeper);
    // A refused plan may come back with the contact time its motion would need, and the second
    // attempt uses that. It builds a fresh plan, since the refused one has been released.
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        MotionUnit::CServerSidePlan* plan = CreatePlan(keeper);
        plan->AddReference();
        SetPlanValue(*plan, kPlanValueType, kBallPlayPlanKeeperContact);
        SetPlanValue(*plan, kPlanValueSelection, 11);
        if (Character* other = LastNonKeeperToucher()) SetPlanTargetCharacter(*plan, other);
        SetPlanFacingPoint(*plan, Point(k + GroundUnit(m_vMissDirection)));
        SetPlanSpeed(*plan, 1.0f);
        SetPlanValue(*plan, kPlanValueOneTime, 1);
        SetPlanPoint(*plan, m_vMissPoint);
        plan->SetVectorParam(MotionUnit::kParamBallOffset,
                             Vector3(m_vMissPoint.x - k.x, 0.0f, m_vMissPoint.z - k.z, 0.0f));
        SetPlanContactTime(*plan, m_fMissTime + (GetAiTime() - m_fStamp) + 0.00001f);
        SetPlanValue(*plan, kPlanValueApproach, 2);
        SetPlanValue(*plan, kPlanValueKeeperRecovery, data ? data->GetRecoveryStyle(speed, t) : 0);
        SetPlanValue(*plan, kPlanValueMotionId, variant == 0 ? KeeperData::kStanceSet : 3);
        if (ValidatePlan(*plan)) {
            m_vContactPoint = m_vMissPoint;
            KeepPlanRef(plan);
            plan->Release();
            return;
        }
        // Once more at the time the motion proposes.
        float proposed = -1.0f;
        if (GetPlanValue(*plan, kPlanValueContactTime, proposed) && proposed > 0.0f) m_fMissTime = proposed;
        plan->Release();
    }
    // Reached only when both attempts were refused, so he still plays something.
    BuildWideSoonMiss();
}

void PaKeeperMiss::Enter() {
    m_bStruck = 1;
    PaOneTime::Enter();
}

void PaKeeperMiss::Exit() {
    // Kind 4 stands for a failing save, so it is counted with the failed ones.
    if (m_nMissKind == 4)
        if (KeeperData* data = DataOf(GetPlayer())) ++data->m_anSaveCounts[KeeperData::kSaveFailed];
    PaOneTime::Exit();
}

void PaKeeperMiss::Update() { KeeperActionUpdate(*this, m_bCommitted); }

int32_t PaKeeperMiss::OnMotionEnded() {
    const bool locked = IsLocked();
    const int32_t answer = KeeperActionMotionEnded(*this, m_bCommitted, locked);
    if (!locked) Lock();
    return answer;
}

void PaKeeperMiss::OnBallTouched(Character* toucher) {
    (void)toucher;
    KeeperActionTouched(*this);
}

// ---- Crosses -------------------------------------------------------------------------------------

PaKeeperCross::PaKeeperCross(Player* player, int32_t classId, bool fullSpeed)
    : PaOneTime(player), m_bFullSpeed(fullSpeed ? 1 : 0) {
    UseClass(classId);
}

PaKeeperCross::~PaKeeperCross() = default;

bool PaKeeperCross::IsPunch() const { return IsA(CLASS_PAKEEPERCROSSPUNCH); }

// The speed he is trusted to cover ground at, as a share of his run speed that grows with his
// ability from b to a. In open play a catch with ability 0.5 and run speed 8 gives (0.3 + 0.5 *
// 0.35) * 8 = 3.8 m/s; at a corner the same keeper gets 6.4. A punch aimed away gains 1 m/s.
float PaKeeperCross::ReachSpeed(float crossCatching, float runSpeeds, bool punch, bool corner, bool aimAway) {
    const float a = corner ? 0.9f : 0.65f;
    const float b = corner ? (punch ? 0.8f : 0.7f) : (punch ? 0.4f : 0.3f);
    float speed = (b + crossCatching * (a - b)) * runSpeeds;
    if (punch && aimAway) speed += 1.0f;
    return speed;
}

namespace {

bool JustAfterCorner() {
    const Game* game = Game::m_pInstance;
    const GameState* state = game ? game->GetCurrentState() : nullptr;
    // Holds for the first 5 s of the state that follows a corner, while the cross from it may
    // still be in the air.
    return game && state && game->GetPreviousStateId() == CLASS_GSCORNER && GetAiTime() - state->GetStartTime() < 5.0f;
}

}  // namespace

void PaKeeperCross::MakeTrajectory() {
    Ball* ball = TheBall();
    Player* keeper = GetPlayer();
    if (!ball || !keeper || !BallTrajectoryCache::m_pInstance) return;
    ball->CalculatePrediction();
    const BallPhysics& physics = ball->GetPhysics();
    const Vector3 k = keeper->GetPosition();
    int32_t nearest = -1;
    float distance = 0.0f;
    physics.FindClosestSample(BallVec(k.x, k.y, k.z, 1.0f), &nearest, &distance, true);
    // The search covers 3.5 s on both sides of the ball's nearest point, in time since its
    // release. Without a nearest sample the present moment is the centre.
    const float centre = nearest >= 0 ? physics.GetTimeOfSample(nearest) : GetAiTime() - GetBallReleaseTime();
    const int32_t n = int32_t(sizeof(kCrossHeights) / sizeof(kCrossHeights[0]));
    SetTrajectory(BallTrajectoryCache::m_pInstance->GetHeightCrossingTrajectory(n, kCrossHeights, centre - 3.5f,
                                                                                 centre + 3.5f));
}

void PaKeeperCross::PrimePlan(MotionUnit::CServerSidePlan& plan) {
    SetPlanValue(plan, kPlanValueType, kBallPlayPlanKeeperContact);
}

// Tests one point of the cross and hands the plan out if he can get there and the motion fits.
// Answering kTooEarly moves the search to a later point, while kGiveUp ends it. A time of -1 skips
// the tests on time and distance.
int32_t PaKeeperCross::FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                                MotionUnit::CServerSidePlan*& out) {
    out = nullptr;
    Player* keeper = GetPlayer();
    if (!keeper) return kGiveUp;
    const float t = attempt.time;
    if (t != -1.0f && t <= 0.15f) return kTooEarly;
    const bool punch = IsPunch();
    const float reach = ReachSpeed(GetBaseAbility(keeper, kCrossCatching, 0.5f), keeper->GetMaxSpeed(), punch,
                                   JustAfterCorner(), m_aimAway != 0);
    const Vector3& point = attempt.point;
    // At 3.8 m/s a point 5 m away takes 1.3 s, so a contact in 1 s is refused. The test for a
    // reach of 0 or less comes first, to keep the division valid.
    if (t != -1.0f && (reach <= 0.0f || GroundDistance(keeper->GetPosition(), point) / reach > t)) return kTooEarly;
    // The hands rule: the area of the point's own end.
    float margin = 0.0f;
    if (!punch) {
        Ball* ball = TheBall();
        const PitchGoal* goal = keeper->GetTeam() ? keeper->GetTeam()->GetOwnGoal() : nullptr;
        if (ball && goal) {
            ball->EnsurePrediction();
            if (ball->WillGoOut() && ball->GetPredictedExitPoint().y > goal->GetHeight()) margin = 0.5f;
        }
    }
    const Pitch* pitch = Pitch::m_pInstance;
    const PitchPenaltyArea* area = pitch ? &pitch->GetPenaltyArea(point.x > 0.0f ? 1 : 0) : nullptr;
    // The area at +x is the one whose inner line is positive.
    if (pitch && area && (area->GetFrontLineX() > 0.0f) != (point.x > 0.0f))
        area = &pitch->GetPenaltyArea(point.x > 0.0f ? 0 : 1);
    // A point outside the area but on the pitch may be followed by a better one, so the search
    // goes on; off the pitch it ends.
    if (!area || !area->Contains(point, margin, true))
        return pitch && pitch->Contains(point, 0.0f, true) ? kTooEarly : kGiveUp;
    SetPlanPoint(plan, point);
    plan.SetVectorParam(MotionUnit::kParamBallOffset,
                        Vector3(point.x - keeper->GetPosition().x, 0.0f, point.z - keeper->GetPosition().z, 0.0f));
    if (t == -1.0f)
        plan.SetFloatParam(MotionUnit::kParamSecondTime, GetBallTimeToRest());
    else
        SetPlanContactTime(plan, t + (punch && m_aimAway ? 0.05f : 0.0f));
    // Finishing: a contact motion at the cross's pace.
    SetPlanValue(plan, kPlanValueType, kBallPlayPlanKeeperContact);
    SetPlanSpeed(plan, m_bFullSpeed ? 1.0f : 0.8f);
    SetPlanValue(plan, kPlanValueSelection, m_nContactKind);
    SetPlanValue(plan, kPlanValueApproach, 2);
    if (Character* other = LastNonKeeperToucher()) SetPlanTargetCharacter(plan, other);
    SetPlanValue(plan, kPlanValueMotionId, 2);
    if (punch && m_aimAway) SetPlanValue(plan, kPlanValueOneTime, 1);
    if (punch) {
        SetPlanValue(plan, kPlanValueOutOfReach, 1);
        SetPlanValue(plan, kPlanValueFlag, 0);
    }
    // Comes after the type, contact kind and speed are filled in, because the plan is judged with
    // them.
    if (!ValidatePlan(plan)) return kTooEarly;
    out = &plan;
    return kFits;
}

void PaKeeperCross::Evaluate() {
    m_bRequestOption = 1;
    m_bFeasible = RequestContactMotion() ? 1 : 0;
}

void PaKeeperCross::Enter() { PaOneTime::Enter(); }

void PaKeeperCross::Exit() { PaOneTime::Exit(); }

void PaKeeperCross::OnPossessionChanged(bool gained) {
    if (!gained) {
        PaOneTime::OnPossessionChanged(gained);
        return;
    }
    // The ball is secured first, then this action ends, and the possession role is asked for last,
    // so that the role does not have to wait behind a running action.
    if (Ball* ball = TheBall()) KeepInHands(*ball, GetPlayer());
    EndWithTheBallHeld();
    if (Player* keeper = GetPlayer()) keeper->RequestRole(CLASS_PRKEEPERPOSSESSOR);
}

void PaKeeperCross::EmitCrossEvent() {
    Player* keeper = GetPlayer();
    Ball* ball = TheBall();
    if (!keeper || !ball) return;
    const PlayerAction* newest = reception::NewestTouch();
    KeeperActionEvent event{};
    event.playerId = keeper->GetPlayerId();
    event.team = keeper->GetTeamIndex();
    // Reads the newest touch to see whether a cross was answered, so the callers send this before
    // the keeper's own touch is added. Sent later, it would find his own action there and report 9
    // instead of 3 or 1.
    event.kind = newest && newest->IsA(CLASS_PACROSS) ? (IsPunch() ? 3 : 1) : 9;
    event.value = 0;
    event.ballSpeed = BallVelocity().Length();
    EventManager::ms_instance.Emit(event);
}

PaKeeperCrossPunch::PaKeeperCrossPunch(Player* player, bool fullSpeed)
    : PaKeeperCross(player, CLASS_PAKEEPERCROSSPUNCH, fullSpeed) {
    SetContactKind(kContactKind);
}

void PaKeeperCrossPunch::Evaluate(bool aimAway) {
    // Set before the evaluation, because FillPlan reads it for the reach, the contact time and the
    // one-time value.
    m_aimAway = aimAway ? 1 : 0;
    PaKeeperCross::Evaluate();
}

void PaKeeperCrossPunch::Strike() {
    Ball* ball = TheBall();
    Player* keeper = GetPlayer();
    if (!ball || !keeper) return;
    KeeperDeflection deflection(keeper, nullptr);
    // ChooseLow insists on a speed and fills in 10, but the punch draws its own speed below. Only
    // the ground direction is taken over, with a new y between -0.1 and 0.1.
    float unused = 0.0f;
    Vector3 d = GroundUnit(deflection.ChooseLow(unused, false));
    d.y = Random::FloatGenerator().GetFloat(0.2f) - 0.1f;
    d = Unit(d);
    const float speed = PunchSpeed(Random::FloatGenerator().GetFloat(5.0f));
    // Has to come before the kick, which makes the punch itself the latest touch.
    EmitCrossEvent();
    const Vector3 v = d * speed;
    BallLaunch launch;
    launch.SetupFromVelocity(ball->GetPhysics(), BallVec(v.x, v.y, v.z), BallVec());
    ball->Kick(this, launch);
}

PaKeeperCrossCatch::PaKeeperCrossCatch(Player* player, bool fullSpeed)
    : PaKeeperCross(player, CLASS_PAKEEPERCROSSCATCH, fullSpeed) {
    // The kind has to be set before Evaluate, since FillPlan writes it into the plan. The
    // evaluation runs here in the constructor, so m_bFeasible can be read as soon as the catch
    // exists; without a player or a game it is left out.
    SetContactKind(kContactKind);
    if (player && Game::m_pInstance) Evaluate();
}

// Returns 1 as soon as he holds the ball, and 0 while he is still on his way to it.
int32_t PaKeeperCrossCatch::UpdateUserControlled() {
    Step();
    const Ball* ball = TheBall();
    return ball && ball->GetHolder() == GetPlayer() ? 1 : 0;
}

void PaKeeperCrossCatch::OnPossessionChanged(bool gained) {
    if (!gained) {
        PaOneTime::OnPossessionChanged(gained);
        return;
    }
    // Sent before this action is pushed onto the touch list, so that the newest touch is still the
    // cross. The remaining steps keep the order of the base class.
    EmitCrossEvent();
    if (Ball* ball = TheBall()) {
        KeepInHands(*ball, GetPlayer());
        ball->GetLastTouchers().Push(this);
    }
    EndWithTheBallHeld();
    if (Player* keeper = GetPlayer()) keeper->RequestRole(CLASS_PRKEEPERPOSSESSOR);
}

namespace {

template <typename T>
Object* Make(void* owner) {
    // The owner arrives without a type and is taken as a Player unchecked, so these ids may be
    // made with a player and nothing else.
    return new T(static_cast<Player*>(owner));
}

// The cross base is made only through the punch and the catch.
ClassRecord gSaveRecord(CLASS_PAKEEPERSAVE, &Make<PaKeeperSave>);
ClassRecord gBlockRecord(CLASS_PAKEEPERBLOCK, &Make<PaKeeperBlock>);
ClassRecord gMissRecord(CLASS_PAKEEPERMISS, &Make<PaKeeperMiss>);
ClassRecord gPunchRecord(CLASS_PAKEEPERCROSSPUNCH, &Make<PaKeeperCrossPunch>);
ClassRecord gCatchRecord(CLASS_PAKEEPERCROSSCATCH, &Make<PaKeeperCrossCatch>);

}  // namespace

}  // namespace Ai
