/*
 * Plans a shot at goal and strikes it. A set-up call fixes the aim, the foot, the accuracy and the
 * speed, then plans the contact with the ball. When the strike frame comes, the aim is projected
 * afresh from where the ball then lies, a direction error is added, and the flight planning
 * settles speed, spin and elevation before the launch is handed to the ball. The steps pass their
 * results on through members such as the launch target, the speed, the elevation and the accuracy,
 * so their order matters. The set-piece shot fixes a velocity in its own set-up and plans its own
 * flight, but shares the strike.
 */
#include "ai/ballplay/PaShot.h"

#include <cmath>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/PlayerSwitcher.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/KeeperData.h"
#include "anim/motion/MotionTrack.h"
#include "ball/BallFlight.h"
#include "ball/BallLaunchCategory.h"
#include "ball/BallPhysics.h"
#include "anim/motion/ServerSidePlan.h"
#include "core/EventManager.h"
#include "platform/Print.h"

namespace Ai {

namespace {

constexpr float kBallRadius = 0.108f;
constexpr float kDegrees = 0.017453292f;
constexpr float kHalfGoal = ShotOpening::kHalfGoalWidth;
constexpr float kGoalWidth = 2.0f * kHalfGoal;
// The share of the half goal that a projected aim may use. The aim thus starts inside the posts,
// and only the later direction error or the keeper handling can carry it outside this limit.
constexpr float kAimClamp = 0.95f;
// In a reverse shot an angle this far from straight behind already counts as a full-width aim; see
// LateralFraction.
constexpr float kReverseFold = 0.9599311f;  // 55 degrees
// The kick floor is also the zero point of GetNormalisedKickSpeed.
constexpr float kHeadedFloor = 12.852f, kKickFloor = 18.711f;
// The upper end of the search in BisectLobElevation. A shot whose own elevation is already steeper
// gets no lob.
constexpr float kLobMaxElevation = 0.7853982f;  // 45 degrees
constexpr float kLobKeeperOffLine = 4.0f;
constexpr float kLobReachMargin = 0.2f;
// The most backspin a struck shot is given (of its launch's range), and the
// launch category of a shot struck at a set elevation.
constexpr float kMostBackspin = 0.25f;
// PowerUnderBar reads this category's spin limit to turn the backspin share into a spin rate, so
// it has to match the category such a shot is really launched in.
constexpr int kElevatedShotCategory = 11;

// One switch for all shots. While it is on, ChooseAimPoint measures the aim angle from straight up
// the pitch even for kind 0, instead of from the player's line to the goal.
bool gAimAtCentre = false;

using reception::Ground;
using reception::GroundUnit;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Uniform(float lo, float hi) { return lo + Random::FloatGenerator().GetFloat(hi - lo); }
// A normal deviate about zero by the Box-Muller method, in the unit of sigma. It uses up two
// draws. Taking one minus the first draw turns a draw of 0 into 1, which keeps the logarithm
// finite there.
float Gaussian(float sigma) {
    Random& random = Random::FloatGenerator();
    const float u1 = 1.0f - random.GetFloat01();
    const float u2 = random.GetFloat01();
    return sigma * std::sqrt(-2.0f * std::log(u1)) * std::cos(kTwoPi * u2);
}
float Ability(const Player* player, int32_t id, float fallback) { return GetBaseAbility(player, id, fallback); }
// Without a pitch instance the halves of a 105 by 68 metre pitch stand in, so the geometry below
// still works.
float HalfLength() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetLength() * 0.5f : 52.5f; }
float HalfWidth() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetWidth() * 0.5f : 34.0f; }
float BarHeight() {
    return Pitch::m_pInstance ? Pitch::m_pInstance->GetGoal(0).GetHeight() : ShotOpening::kBarHeight;
}
Vector3 BallPosition() { return reception::BallPosition(); }
// A missing ball counts as one at rest. The w of 0 marks the result as a direction and not a
// point.
Vector3 BallVelocity() {
    const Ball* ball = reception::GetBall();
    if (!ball) return Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    const BallVec v = const_cast<Ball*>(ball)->GetPhysics().GetVelocity();
    return Vector3(v.x, v.y, v.z, 0.0f);
}
// Turns a ground vector about the vertical, counter-clockwise as headings run.
Vector3 Turn(const Vector3& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // A quarter turn takes (x 1, z 0) to (x 0, z 1), so positive angles run from +x towards +z.
    return Vector3(v.x * c - v.z * s, v.y, v.x * s + v.z * c, v.w);
}
// The height of a ball launched at the speed and elevation after the
// horizontal distance, above its start.
float HeightAt(float speed, float elevation, float distance) {
    // A plain arc without drag or spin. At 20 m/s and 45 degrees the ball covers 10 m in 0.707 s
    // and has climbed 10 m less kHalfGravity times 0.5.
    const float c = std::cos(elevation);
    const float horizontal = speed * c;
    // A launch with no forward speed doesn't cover the distance; the hugely negative height makes
    // every test for passing over something fail.
    if (horizontal <= 0.0f) return -9e20f;
    const float t = distance / horizontal;
    return speed * std::sin(elevation) * t - kHalfGravity * t * t;
}

// The height of a shot launched at the speed and elevation, spinning back
// at the rate (radians a second), when it has flown the horizontal distance,
// above its start: the air's drag and the spin's lift as the ball's own
// flight has them, in small steps; far below the ground when it never gets
// there.
float FlightHeightAt(float speed, float elevation, float distance, float backspin) {
    // Steps of 1/120 s with at most 1200 of them follow the ball for 10 seconds of flight.
    constexpr float kStep = 1.0f / 120.0f;
    float vx = speed * std::cos(elevation), vy = speed * std::sin(elevation);
    float x = 0.0f, y = 0.0f;
    for (int32_t i = 0; i < 1200; ++i) {
        const float s = std::sqrt(vx * vx + vy * vy);
        // The share of its velocity the ball loses to drag in this step. It is divided by the
        // speed because it is multiplied by each velocity component below; the test keeps a ball
        // at rest from dividing by zero.
        const float slow = s > 0.0f ? BallDragForce(s) * BallPhysics::kInverseMass * kStep / s : 0.0f;
        const float lift = backspin * BallPhysics::kLiftCoefficient * BallLiftShare(s) * BallPhysics::kInverseMass * kStep;
        // The lift acts at right angles to the velocity, so backspin raises a flat shot but pulls
        // a climbing one back as well.
        const float ax = -vy * lift, ay = vx * lift;
        vx += ax - vx * slow;
        vy += ay - vy * slow - BallPhysics::kGravity * kStep;
        // Strong lift can turn the path back on itself. Past that point the ball no longer nears
        // the distance, so the search ends.
        if (vx <= 0.0f) break;
        const float nx = x + vx * kStep, ny = y + vy * kStep;
        // The height is interpolated between the last two points, as a step seldom ends exactly at
        // the distance. The forward speed is above zero here, so nx differs from x and the
        // division holds.
        if (nx >= distance) return y + (ny - y) * (distance - x) / (nx - x);
        x = nx, y = ny;
    }
    // A flight that falls short returns a height far below ground, which PowerUnderBar counts as
    // being under the bar.
    return -9e20f;
}

}  // namespace

KeeperReach GetKeeperReach(const Player* keeper, const Vector3& ball, const Vector3& aim, float speed) {
    (void)aim;
    // Without a keeper, his team or its own goal the default result goes back. Callers must read
    // canReach before they use the reach values.
    KeeperReach out;
    const Team* team = keeper ? keeper->GetTeam() : nullptr;
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    if (!goal) return out;
    const Vector3 k = keeper->GetPosition();
    // Body scale stays at 1 for a keeper without a motion track.
    float bodyScale = 1.0f;
    if (keeper->GetMotionHandle())
        if (const MotionUnit::CMotionTrack* track = keeper->GetMotionTrack()) bodyScale = track->GetBodyScale();
    const Vector3 goalCentre(goal->GetGoalLineX(), 0.0f, 0.0f, 1.0f);
    // The reach depends on how far he stands from the centre of his goal, how far the ball is from
    // him and the shot's speed. SolveLob and AimPastKeeper later read entries of out.r as heights.
    out.canReach = KeeperData::ComputeReach(reception::GroundDistance(k, goalCentre),
                                            reception::GroundDistance(ball, k), speed, bodyScale, out.r);
    return out;
}

bool IsAimAtCentre() { return gAimAtCentre; }
void SetAimAtCentre(bool on) { gAimAtCentre = on; }

// ---- Curves ----------------------------------------------------------------------------

float PaShot::KickPowerSpeed(float lo, float hi, float kickPower) { return lo + kickPower * (hi - lo); }

// Speed grows in a straight line from 24 m/s at 5 m to the kicker's own top speed at 35 m, and
// stays flat outside that range. For 20 m and a kick power of 0.5 the top is 36.5, so the result
// is 24 + 0.5 * 12.5 = 30.25.
float PaShot::DistanceSpeed(float distance, float kickPower) {
    const float d = Clamp(distance, 5.0f, 35.0f);
    return 24.0f + (d - 5.0f) / 30.0f * (KickPowerSpeed(33.0f, 40.0f, kickPower) - 24.0f);
}

float PaShot::AimSpread(float skill, bool human) {
    const float t = human ? Clamp((skill - 0.4f) / 0.4f, 0.0f, 1.0f) : 1.0f;
    return 1.2f + (1.0f - t) * (1.8f - 1.2f);
}

// Maps an aim angle to a place across the goal, from -1 to 1. A forward shot reaches the edge at
// 90 degrees.
float PaShot::LateralFraction(float a, bool reverse) {
    float f = 0.0f;
    // A reverse shot is measured from straight behind: 150 degrees folds to 30, and 30 / 55 gives
    // about 0.55. The sign of the angle is kept.
    if (reverse) {
        const float folded = a > 0.0f ? kPi - a : -kPi - a;
        f = folded / kReverseFold;
    } else {
        f = a / (kPi * 0.5f);
    }
    return Clamp(f, -1.0f, 1.0f);
}

// The result is in degrees. Above a quarter of the power it climbs evenly from the low elevation
// to 25: with a low of 5, a power of 0.625 is halfway and gives 15.
float PaShot::PowerElevation(float power, float lowElevation) {
    if (power < 0.25f) return 2.5f + (lowElevation - 2.5f) * power;
    return lowElevation + ((power - 0.25f) / 0.75f) * (25.0f - lowElevation);
}

// A soft shot is slowed to 0.85 of its speed at no power. The factor reaches exactly 1 at a
// quarter, where the constant part takes over without a jump.
float PaShot::PlacedSpeedFactor(float power) { return power < 0.25f ? 0.85f + 0.6f * power : 1.0f; }

float PaShot::PowerUnderBar(float distance, float kickPower, float accuracy) {
    // The height the ball's centre may reach at the line, above a ball
    // struck off the ground; the shot as high as his accuracy may lift it
    // and spinning back as hard as a struck shot does.
    const float under = BarHeight() - 2.0f * kBallRadius;
    // The same low elevation as in SetPower, 6 degrees for no kick power and 4 for full. The two
    // must stay in step, or the power found here would not describe the shot that is struck.
    const float low = 6.0f + (4.0f - 6.0f) * kickPower;
    // SetPower adds a random lift of up to this many degrees. Taking the whole of it tests the
    // highest shot that can come out; an accuracy of 0.5 adds 1.5 degrees.
    const float error = (1.0f - accuracy) * 3.0f;
    const float speed = DistanceSpeed(distance, kickPower);
    const float backspin = kMostBackspin * GetLaunchCategory(kElevatedShotCategory).spinMax.z;
    auto height = [&](float power) {
        return FlightHeightAt(speed * PlacedSpeedFactor(power), (PowerElevation(power, low) + error) * kDegrees,
                              distance, backspin);
    };
    // Both ends are tested first. Full power is returned when it already stays under the bar, and
    // none when even the softest shot goes over, so the search starts with one end that fits and
    // one that doesn't.
    if (height(1.0f) <= under) return 1.0f;
    if (height(0.0f) > under) return 0.0f;
    float lo = 0.0f, hi = 1.0f;
    // The halving relies on the height at the line rising with the power. Sixteen rounds narrow
    // the interval to 1/65536.
    for (int32_t i = 0; i < 16; ++i) {
        const float mid = 0.5f * (lo + hi);
        if (height(mid) <= under)
            lo = mid;
        else
            hi = mid;
    }
    // The lower end was itself tested and found to pass, so the result errs on the side of staying
    // under.
    return lo;
}

void PaShot::DirectionErrorBounds(float accuracy, float footSign, float turn, float goalSide, bool keeperOut,
                                  float& footSide, float& otherSide) {
    // Gives the two spreads, in radians, that ApplyDirectionError uses as sigmas on the side of
    // the kicking foot and on the other side. An accuracy of 0.8 gives 1.5 degrees for both.
    const float base = (1.0f - accuracy) * 7.5f * kDegrees;
    footSide = otherSide = base;
    // A shot turned more than 60 degrees from the body towards the foot's side widens that side's
    // spread. At 120 degrees the share is 0.5, so an accuracy of 0.8 moves from 1.5 half of the
    // way to 2.1, giving 1.8 degrees.
    if (footSign * turn > 60.0f * kDegrees) {
        const float wide = (1.0f - accuracy) * 10.5f * kDegrees;
        const float share = Clamp((std::fabs(turn) - 60.0f * kDegrees) / (120.0f * kDegrees), 0.0f, 1.0f);
        footSide = base + (wide - base) * share;
    }
    // The spread that leads back to the goal's centre is halved, so misses lean outwards from an
    // aim that is off centre. An aim dead on the centre takes the second branch.
    if (footSign * goalSide > 0.0f)
        otherSide *= 0.5f;
    else
        footSide *= 0.5f;
    // With the keeper far from his goal both spreads shrink to a fifth.
    if (keeperOut) {
        footSide *= 0.2f;
        otherSide *= 0.2f;
    }
}

// The keeper-aware lob, our own: a keeper who can reach the shot and stands
// over 4 m off his line between the ball and the goal is beaten over the
// top. The elevation is bisected from the shot's own up to 45 degrees for
// the lowest flight that passes over his top reach with 0.2 m to spare;
// that flight must still come under the bar at the goal line. A shot too
// fast for any such flight is slowed in 10% steps down to 60% of its speed.
float PaShot::BisectLobElevation(float speed, float elevation, float overDistance, float overHeight,
                                 float lineDistance, float underHeight) {
    // Returns the elevation in radians, or -1 when no flight will do, so callers test for zero or
    // more. Both heights are measured from the ball's start, and the point to clear must not lie
    // beyond the goal line.
    if (speed <= 0.0f || overDistance <= 0.0f || lineDistance < overDistance) return -1.0f;
    float lo = elevation > 0.0f ? elevation : 0.0f;
    float hi = kLobMaxElevation;
    if (lo > hi) return -1.0f;
    // If 45 degrees can't clear him at this speed, the search has no upper end to start from.
    if (HeightAt(speed, hi, overDistance) < overHeight) return -1.0f;
    // An elevation that already clears him is kept as it is. Otherwise the upper end stays a
    // flight that clears and the lower end one that doesn't.
    if (HeightAt(speed, lo, overDistance) < overHeight) {
        for (int32_t i = 0; i < 24; ++i) {
            const float mid = 0.5f * (lo + hi);
            if (HeightAt(speed, mid, overDistance) >= overHeight)
                hi = mid;
            else
                lo = mid;
        }
        // The upper end is taken since only that one is known to clear him.
        lo = hi;
    }
    // The lowest flight over him is the lowest at the line too.
    return HeightAt(speed, lo, lineDistance) <= underHeight ? lo : -1.0f;
}

// The limits are squared distances: 3.5 to 22 m for kind 6 and 3 to 20 m for kind 5. Other contact
// kinds have no limit here.
bool PaShot::IsInShootingRange(int32_t contactKind, float distanceToGoal) {
    const float d2 = distanceToGoal * distanceToGoal;
    if (contactKind == 6) return d2 >= 12.25f && d2 <= 484.0f;
    if (contactKind == 5) return d2 >= 9.0f && d2 <= 400.0f;
    return true;
}

// ---- Construction -----------------------------------------------------------------------

PaShot::PaShot(Player* player, int32_t classId) : PaOneTime(player) {
    UseClass(classId);
    m_vBallStart = BallPosition();
    m_origin = m_vBallStart;
    auto* tactics = player ? static_cast<BallUserTactics*>(player->GetBallUserContext()) : nullptr;
    // The shot owns its opening and frees it in Exit or in the destructor. After Exit the pointer
    // is null, which is why its users test it first.
    m_pOpening = new ShotOpening(tactics, this);
}

PaShot::~PaShot() {
    delete m_pOpening;
    m_pOpening = nullptr;
}

float PaShot::Skill(int32_t ability, float fallback) const { return Ability(GetPlayer(), ability, fallback); }

// The centre of the goal being attacked. Pitch end 1 shoots towards negative x; a player without a
// team is treated like the other end.
Vector3 PaShot::GoalCentre() const {
    const Player* player = GetPlayer();
    const Team* team = player ? player->GetTeam() : nullptr;
    return Vector3(team && team->GetPitchEnd() == 1 ? -HalfLength() : HalfLength(), 0.0f, 0.0f, 1.0f);
}

Player* PaShot::OpposingKeeper() const {
    const Player* player = GetPlayer();
    const Team* team = player ? player->GetTeam() : nullptr;
    const Team* other = team ? team->GetOpponent() : nullptr;
    return other ? other->GetKeeper() : nullptr;
}

bool PaShot::IsWeakFoot() const {
    const Player* player = GetPlayer();
    // Only the strike kinds 10 and 11 stand for a foot, so a header or any other strike is not
    // counted as weak.
    if (!player || (m_iFoot != 10 && m_iFoot != 11)) return false;
    // The foot flag names 11 as the strong foot, its absence 10.
    return m_iFoot != (player->GetFootFlag() ? 11 : 10);
}

float PaShot::AngleFactor() const {
    const Player* player = GetPlayer();
    if (!player) return 1.0f;
    const Vector3 facing = GroundUnit(player->GetOrientation());
    const Vector3 toGoal = GroundUnit(GoalCentre() - m_vBallStart);
    if (facing.LengthSquared() == 0.0f || toGoal.LengthSquared() == 0.0f) return 1.0f;
    // Falls from 1 when facing the goal to 0.95 side-on and 0.9 with the back to it.
    return 1.0f - 0.1f * ArcCos(facing.Dot(toGoal)) / kPi;
}

// A run factor of 0 gives 0.7 and one of 1 gives 1. Once the opening has been freed the result is
// 0.7.
float PaShot::OpeningFactor() const { return 0.7f + 0.3f * (m_pOpening ? m_pOpening->GetRunFactor() : 0.0f); }
float PaShot::HeaderOpeningFactor() const {
    return 0.85f + 0.15f * (m_pOpening ? m_pOpening->GetBallCrossFactor() : 0.0f);
}
float PaShot::FootFactor() const {
    return IsWeakFoot() ? 0.9f + 0.1f * Skill(kAbilityWithOtherFoot) : 1.0f;
}

// ---- Set-ups ------------------------------------------------------------------------------

int32_t PaShot::SetTarget(const Vector3& target, float power, int32_t kind) {
    Player* player = GetPlayer();
    if (!player) return 0;
    // A set-up by power. The order matters: the aim is needed to choose the strike kind, the
    // strike kind to rate the accuracy, and the accuracy to set the speed and the lift.
    m_vAimDir = target;
    m_iKind = kind;
    m_fPower = Clamp(power, 0.0f, 1.0f);
    m_vBallStart = BallPosition();
    m_origin = m_vBallStart;
    m_target = target;
    ChooseAimPoint();
    // The height is dropped because SetPower gives this shot an elevation, which then decides how
    // high it goes.
    m_vLaunchTarget.y = 0.0f;
    ProjectAimOnGoalLine();
    m_iFoot = ChooseStrikeKind(player, m_vLaunchTarget, 1);
    RateAccuracy();
    SetPower(m_fPower);
    return PlanContact();
}

int32_t PaShot::SetTargetPoint(const Vector3& target, bool groundRequest) {
    Player* player = GetPlayer();
    if (!player) return 0;
    m_vBallStart = BallPosition();
    m_origin = m_vBallStart;
    m_target = target;
    // A set-up by an exact point. Unlike SetTarget it sets no elevation; ChooseHeight draws a
    // target height instead.
    m_vAimDir = target;
    // Both the caller and the request check must agree before the shot turns into a reverse one.
    // The opening is told too, so that it treats the ball as staying on the ground.
    if (groundRequest && ReceiverRequest::CalculateIsGroundRequest()) {
        m_bReverse = 1;
        if (m_pOpening) m_pOpening->SetGround(true);
    }
    RateAccuracy();
    SetReverseSpeed();
    ComputeExplicitTarget(target);
    m_vLaunchTarget.y = 0.0f;
    ProjectAimOnGoalLine();
    m_iFoot = ChooseStrikeKind(player, m_vLaunchTarget, 1);
    // The height is drawn last because it needs the projected aim to judge how far the keeper
    // stands from the shot's line.
    ChooseHeight();
    return PlanContact();
}

// Turns the wanted target into an angle from a reference direction, the angle into a share of the
// goal's width, and the share into a point on the goal line.
void PaShot::ChooseAimPoint() {
    const Player* player = GetPlayer();
    const Team* team = player ? player->GetTeam() : nullptr;
    const bool secondSide = team && team->GetPitchEnd() == 1;
    const Vector3 goal = GoalCentre();
    const Vector3 from = player ? player->GetPosition() : m_vBallStart;
    Vector3 reference(secondSide ? -1.0f : 1.0f, 0.0f, 0.0f, 0.0f);
    if (m_iKind == 0 && !IsAimAtCentre()) {
        const Vector3 toGoal = GroundUnit(goal - from);
        if (toGoal.LengthSquared() > 0.0f) reference = toGoal;
    }
    // The target is a point, or a direction (w 0) as the tactics give it;
    // none at all means the goal.
    Vector3 toTarget = Ground(m_vAimDir - from);
    // An unset target holds a large negative marker. Comparing with half of it avoids relying on
    // exact equality.
    if (m_vAimDir.x <= kUnset * 0.5f)
        toTarget = Ground(goal - from);
    else if (m_vAimDir.w == 0.0f)
        toTarget = Ground(m_vAimDir);
    // A target with no ground length, such as the player's own spot, counts as straight ahead.
    float a = toTarget.LengthSquared() > 0.0f ? WrapAngleDiff(GetHeading(toTarget), GetHeading(reference)) : 0.0f;
    m_bReverse = std::fabs(a) > kReverseAngle && ReceiverRequest::CalculateIsGroundRequest() ? 1 : 0;
    // Kinds other than 0 get up to 22.5 degrees of random turn either way. The reverse choice
    // above is already made, so this turn cannot change it.
    if (m_iKind != 0) a = WrapAngleDiff(a + Uniform(-kPi / 8.0f, kPi / 8.0f), 0.0f);
    float lateral = LateralFraction(a, m_bReverse != 0);
    // A counter-clockwise turn leads towards +z when facing +x but towards -z when facing -x, so
    // the sign is flipped for the second end.
    if (secondSide) lateral = -lateral;
    const float skill = Skill(IsHeaded() ? kHeadingAccuracy : kShootingAccuracy);
    const bool human = player && player->GetController();
    const float w = AimSpread(skill, human);
    const float height = m_vAimDir.x <= kUnset * 0.5f || m_vAimDir.w == 0.0f ? 0.0f : m_vAimDir.y;
    // For a player without a controller, 45 degrees gives a lateral of 0.5, times the spread of
    // 1.2, so the aim lies at 0.6 of the half goal.
    m_vLaunchTarget = Vector3(goal.x, height, lateral * w * kHalfGoal, 1.0f);
    // A ball-use point on the goal mouth's doorstep is put in where it is.
    const auto* tactics = player ? static_cast<const BallUserTactics*>(player->GetBallUserContext()) : nullptr;
    if (tactics) {
        const Vector3 use = tactics->GetMemory().GetBallUsePoint();
        // The first test skips an unset point. Aiming at 1.1 times the goal's x puts the target
        // behind the line, which leaves a usable direction even for a ball lying on the line
        // itself.
        if (use.x > -9e19f && Ground(goal - use).Length() < kHalfGoal)
            m_vLaunchTarget = Vector3(goal.x * 1.1f, height, use.z, 1.0f);
    }
}

void PaShot::ProjectAimOnGoalLine() {
    // The unprojected aim is kept because Strike projects it again from where the ball is by then.
    m_vRawAim = m_vLaunchTarget;
    const Vector3 goal = GoalCentre();
    const Vector3 start = m_vBallStart;
    const float dx = m_vRawAim.x - start.x;
    float z = m_vRawAim.z;
    if (std::fabs(dx) > 1e-4f) {
        // Follows the line from the ball through the aim to the goal line. A ball at x 42.5 and z
        // 6 aimed at x 57.75 and z 0, with the line at 52.5, gives t = 10 / 15.25 = 0.66 and z =
        // 2.07.
        const float t = (goal.x - start.x) / dx;
        // If the goal line lies behind the direction of the aim, the raw z is kept instead of a
        // crossing behind the ball.
        if (t > 0.0f) z = start.z + (m_vRawAim.z - start.z) * t;
    }
    const float limit = kAimClamp * kHalfGoal;
    m_vLaunchTarget = Vector3(goal.x, m_vRawAim.y, Clamp(z, -limit, limit), 1.0f);
}

// Takes the given point as the aim, with the same rule for a ball close to goal as ChooseAimPoint,
// but the caller's height is kept.
void PaShot::ComputeExplicitTarget(const Vector3& target) {
    m_vLaunchTarget = target;
    m_vLaunchTarget.w = 1.0f;
    const Player* player = GetPlayer();
    const auto* tactics = player ? static_cast<const BallUserTactics*>(player->GetBallUserContext()) : nullptr;
    if (!tactics) return;
    const Vector3 goal = GoalCentre();
    const Vector3 use = tactics->GetMemory().GetBallUsePoint();
    if (use.x > -9e19f && Ground(goal - use).Length() < kHalfGoal)
        m_vLaunchTarget = Vector3(goal.x * 1.1f, target.y, use.z, 1.0f);
}

void PaShot::RateAccuracy() {
    Player* player = GetPlayer();
    if (!player) {
        m_fAccuracy = 0.5f;
        return;
    }
    const bool human = player->GetController() != nullptr;
    // A controlled player starts from full accuracy, so finishing adds nothing for him and only
    // the conditions below can lower the result.
    const float base = human ? 1.0f : Skill(kShootingAccuracy);
    const float d = Clamp(Ground(GoalCentre() - m_vBallStart).Length(), 5.0f, 15.0f);
    // Finishing counts in full within 5 m, by half at 10 m and not at all from 15 m.
    const float finish = Skill(kFinishing) * (1.0f - (d - 5.0f) / 10.0f);
    // The two skills are joined so that the sum can't pass 1. With 0.6 for shooting and 0.4 left
    // of finishing the result is 0.6 + 0.4 - 0.24 = 0.76.
    const float acc = base + finish - base * finish;
    float f = 1.0f;
    if (IsWeakFoot()) f = 0.3f + 0.7f * Skill(kAbilityWithOtherFoot);
    const Vector3 shot = GroundUnit(m_vLaunchTarget - m_vBallStart);
    const Vector3 facing = GroundUnit(player->GetPlannedOrientation());
    // Shooting at right angles to the planned facing multiplies by 0.65, shooting straight
    // backwards by 0.3.
    if (shot.LengthSquared() > 0.0f && facing.LengthSquared() > 0.0f)
        f *= 0.3f + 0.7f * (1.0f - ArcCos(shot.Dot(facing)) / kPi);
    const Ball* ball = reception::GetBall();
    const Vector3 velocity = BallVelocity();
    const float speed = velocity.Length();
    // A ball coming in faster than 9 m/s is harder to place, unless the player is the ball's
    // second holder.
    if (ball && ball->GetSecondHolder() != player && speed > 9.0f && shot.LengthSquared() > 0.0f) {
        const Vector3 v = velocity * (1.0f / speed);
        const float angle = ArcCos(v.Dot(shot));
        // The angle lies between the ball's path and the shot. Sending the ball on along its path
        // costs nothing; from about 120.6 degrees on, the share is 0 and the factor 0.3.
        const float g = angle < 2.104867f ? (2.104867f - angle) / 2.104867f : 0.0f;
        f *= 0.3f + 0.7f * g;
    }
    // However bad the conditions, at least half of the skill's accuracy is left. With 0.76 and a
    // factor of 0.65 the result is 0.38 + 0.65 * 0.38 = 0.627.
    m_fAccuracy = acc * 0.5f + f * (acc - acc * 0.5f);
}

void PaShot::SetPower(float power) {
    const float kickPower = Skill(kKickPower);
    if (m_bReverse) {
        m_fElevation = kReverseElevation;
        float c = 0.0f;
        // Two straight pieces that meet at 0.4: power up to 0.1 gives nothing, 0.5 gives 0.4, 0.75
        // gives 0.7 and full power gives 1.
        if (power > 0.5f)
            c = 0.4f + (power - 0.5f) / 0.5f * 0.6f;
        else if (power > 0.1f)
            c = (power - 0.1f) / 0.4f * 0.4f;
        const float d = Ground(m_vLaunchTarget - m_vBallStart).Length();
        // The speed range moves up with the distance, from 3 to 30 at 16.5 m or less to 30 to 60
        // at 48.5 m or more. At 32.5 m it runs from 16.5 to 45, so a share of 0.7 gives 36.45.
        const float t = Clamp((d + 1.5f - 18.0f) / 32.0f, 0.0f, 1.0f);
        const float low = 3.0f + 27.0f * t, high = 30.0f + 30.0f * t;
        float s = low + c * (high - low);
        // The speed error is up to a tenth either way at no accuracy and vanishes at full
        // accuracy.
        s *= 1.0f + (1.0f - m_fAccuracy) * Uniform(-0.1f, 0.1f);
        s = ShotOpening::EffectiveSpeed(s);
        const float ballSpeed = BallVelocity().Length();
        const float floor = -5.0f * Skill(kShootingAccuracy);
        // The shot may leave the ball slower than it came in, but by no more than 5 m/s times the
        // shooting skill; a skill of 0.6 allows a loss of 3.
        m_fSpeed = ballSpeed + (s - ballSpeed > floor ? s - ballSpeed : floor);
        return;
    }
    const float base = DistanceSpeed(Ground(GoalCentre() - m_vBallStart).Length(), kickPower);
    m_fSpeed = base * PlacedSpeedFactor(power);
    // These factors don't change the speed here. They are gathered in the power factor, which
    // lowers the cap in LimitSpeedForContact at the strike.
    m_fPowerFactor *= OpeningFactor() * AngleFactor();
    const float low = 6.0f + (4.0f - 6.0f) * kickPower;
    float degrees = PowerElevation(power, low);
    // The error only lifts the shot. PowerUnderBar counts on this same limit.
    degrees += Uniform(0.0f, (1.0f - m_fAccuracy) * 3.0f);
    m_fElevation = degrees * kDegrees;
}

void PaShot::SetReverseSpeed() {
    const float distance = Ground(m_target - m_vBallStart).Length();
    if (m_bReverse) {
        const float d = Clamp(distance, 5.0f, 30.0f);
        // The speed follows the distance number for number, with up to 1.5 added for short ones: 5
        // m gives 6.5, 17.5 m gives 18.25, and from 30 m on nothing is added.
        float s = distance + (1.0f - (d - 5.0f) / 25.0f) * 1.5f;
        s += (1.0f - m_fAccuracy) * Uniform(-5.0f, 5.0f);
        if (s < 5.0f) s = 5.0f;
        s = ShotOpening::EffectiveSpeed(s);
        const float ballSpeed = BallVelocity().Length();
        const float floor = -5.0f * Skill(kShootingAccuracy);
        m_fSpeed = ballSpeed + (s - ballSpeed > floor ? s - ballSpeed : floor);
        return;
    }
    m_fSpeed = DistanceSpeed(distance, Skill(kKickPower));
    // Close in, the speed is drawn between 80 and 100 percent, so short shots vary in pace.
    if (distance < 15.0f) m_fSpeed *= Uniform(0.8f, 1.0f);
    m_fPowerFactor *= OpeningFactor() * AngleFactor();
}

void PaShot::ChooseHeight() {
    if (m_bReverse) {
        // A reverse shot keeps its target height and only gains up to 5 percent of speed, less
        // with better accuracy.
        m_fSpeed *= 1.0f + Uniform(0.0f, (1.0f - m_fAccuracy) * 0.05f);
        return;
    }
    const float dist = Ground(GoalCentre() - m_vBallStart).Length();
    // The weights shift from low shots to high ones with the distance. At 23 m both have 0.45; the
    // middle keeps 0.1 throughout.
    const float f = (Clamp(dist, 8.0f, 38.0f) - 8.0f) / 30.0f;
    float low = 0.9f * (1.0f - f), mid = 0.1f, high = 0.9f * f;
    const Player* keeper = OpposingKeeper();
    if (keeper) {
        // A keeper far off the line of the shot leaves no room over him.
        const Vector3 line = Ground(m_vLaunchTarget - m_vBallStart);
        const float length = line.Length();
        if (length > 0.0f) {
            const Vector3 k = Ground(keeper->GetPosition() - m_vBallStart);
            // The cross product over the length is the keeper's distance from the shot's line, to
            // either side.
            if (std::fabs(k.x * line.z - k.z * line.x) / length > 3.0f) high = 0.0f;
        }
    }
    if (IsHeaded() && dist > 12.0f) high = 0.0f;
    // The draw runs over the sum of what is left, so removing the high band makes the other two
    // more likely without rescaling.
    const float total = low + mid + high;
    const float draw = Uniform(0.0f, total);
    // The scatter narrows from lo to hi with accuracy and widens with distance: 15 m leaves it
    // unchanged and 30 m makes it half as large again.
    auto width = [&](float lo, float hi) { return (lo + m_fAccuracy * (hi - lo)) * (dist / 15.0f + 1.0f) * 0.5f; };
    const float bar = BarHeight();
    float height = 0.0f;
    if (draw < low) {
        const float w = width(1.2f, 0.6f);
        // The sum of two draws folded about its middle makes heights close to the ground the most
        // likely, with the scatter as the upper limit.
        height = kBallRadius + std::fabs(Uniform(0.0f, w) + Uniform(0.0f, w) - w);
    } else if (draw < low + mid) {
        const float w = width(1.2f, 0.6f);
        height = bar * 0.5f + Uniform(-w * 0.5f, w * 0.5f);
    } else {
        const float d = Clamp(dist, 8.0f, 38.0f);
        // The chance of going too high is greatest at 20 m. An accuracy of 0.5 gives 0.45 there
        // and 0.18 at 8 m.
        const bool over = Uniform(0.0f, 1.0f) < (0.8f - 0.7f * m_fAccuracy) * (20.0f - std::fabs(20.0f - d)) / 20.0f;
        if (over) {
            // Starts where the ball just fits under the bar and goes up from there, so a small
            // draw meets the bar and a larger one clears it.
            height = bar - kBallRadius + Uniform(0.0f, width(1.4f, 0.6f));
        } else {
            const float w = width(1.2f, 0.6f);
            height = bar - kBallRadius - 2.0f * std::fabs(Uniform(-w * 0.5f, w * 0.5f));
        }
    }
    m_vLaunchTarget.y = height > 0.0f ? height : 0.0f;
}

void PaShot::UpdateNoCurl() {
    // This runs before ComputeSpin, which gives no curl while the flag is set.
    m_bNoCurl = 1;
    if (m_fElevation < 0.0f && m_vLaunchTarget.y > m_vBallStart.y && m_vLaunchTarget.y > 0.5f && !m_bReverse) {
        // Only a rising shot without a set elevation can be given curl. The share is 0 up to 15 m
        // and 1 from 20 m on, so at 17.5 m about half of these shots are curled.
        const float t = Clamp((Ground(m_vLaunchTarget - m_vBallStart).Length() - 15.0f) / 5.0f, 0.0f, 1.0f);
        m_bNoCurl = Uniform(0.0f, 1.0f) > t ? 1 : 0;
    }
}

// The launch velocity implied by the members so far. ComputeSpin needs it to find the spin that
// goes naturally with the launch.
Vector3 PaShot::LaunchVector() const {
    const Vector3 ground = Ground(m_vLaunchTarget - m_vBallStart);
    const float horizontal = ground.Length();
    Vector3 direction = m_vLaunchTarget - m_vBallStart;
    direction.w = 0.0f;
    float elevation = m_fElevation;
    if (elevation < 0.0f && m_bReverse) elevation = kReverseElevation;
    // A negative elevation means none is set, and the direction then points straight at the
    // target. Otherwise the rise is worked out from the elevation and the target's height is
    // ignored.
    if (elevation >= 0.0f) {
        direction = ground;
        direction.y = std::tan(elevation) * horizontal;
    }
    const float length = direction.Length();
    if (length <= 0.0f) return Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    return direction * ((m_fSpeed > 0.0f ? m_fSpeed : 0.0f) / length);
}

void PaShot::ComputeSpin() {
    const Player* player = GetPlayer();
    const bool kick = !IsHeaded();
    const int32_t footSide = m_iFoot == 10 ? 0 : (m_iFoot == 11 ? 1 : 2);
    // The command over spin grows with the shooting skill, from nothing at 10 m/s to the whole of
    // it at 25 m/s. The speed must therefore be limited before this runs.
    float s = Skill(kShootingAccuracy) * Clamp((m_fSpeed - 10.0f) / 15.0f, 0.0f, 1.0f);
    const bool stronger = player && m_iFoot == (player->GetFootFlag() ? 11 : 10);
    if (kick && !stronger) s *= Skill(kAbilityWithOtherFoot);
    // The parts are shares of the launch's range: y is the curl and z the backspin, which is
    // negative for a reverse shot.
    Vector3 spin(0.0f, 0.0f, m_bReverse ? -0.15f : Uniform(0.0f, kMostBackspin), 0.0f);
    if (kick && !m_bNoCurl) {
        float curl = 0.0f;
        if (m_bReverse) {
            curl = 0.25f * s * (footSide == 1 ? -1.0f : 1.0f);
            spin.x = -0.1f * curl;
        } else {
            const Vector3 facing = GroundUnit(player ? player->GetOrientation() : Vector3(1, 0, 0, 0));
            const Vector3 shot = GroundUnit(m_vLaunchTarget - m_vBallStart);
            const float angle = WrapAngleDiff(GetHeading(shot), GetHeading(facing));
            // The ball curls according to how far the shot is turned from the body, in full from 5
            // degrees. With 2.5 degrees and a command of 0.6 the curl is 0.5 * 0.6 * 0.8 = 0.24.
            curl = Clamp(angle / (5.0f * kDegrees), -1.0f, 1.0f) * s * 0.8f;
            spin.x = 0.1f * curl;
        }
        spin.y = curl;
    }
    // The spin is kept near the launch's own; how near, by the contact.
    const Vector3 natural = NaturalSpin(LaunchVector());
    const float factor = !kick ? 0.1f : (m_bReverse ? 1.0f : 1.2f);
    m_vSpin = LimitSpinDeviation(spin, natural, factor, s, Uniform(-0.3f, 0.3f));
    if (!kick) return;
    // The x part belongs to the curl and goes when the curl is gone.
    if (m_vSpin.y == 0.0f) m_vSpin.x = 0.0f;
    if (m_bWrongSide) {
        const float m = m_fArcMiss + 0.5f;
        m_vSpin.y = Clamp(m_vSpin.y + (footSide == 0 ? -m : m), -1.0f, 1.0f);
        m_vSpin.z = Clamp(m_vSpin.z - 0.5f * m, -1.0f, 1.0f);
    }
}

void PaShot::ComputeHeaderElevation() {
    const Vector3 d = m_vLaunchTarget - m_vBallStart;
    const float horizontal = Ground(d).Length();
    // With no ground distance to the target the needed angle is taken as straight down.
    const float needed = horizontal < 1e-5f ? -kPi * 0.5f : std::atan(d.y / horizontal);
    const float skill = (Skill(kHeadingAccuracy) + Skill(kHeadingJump)) * 0.5f;
    int32_t count = 0;
    const Player* player = GetPlayer();
    const Team* other = player && player->GetTeam() ? player->GetTeam()->GetOpponent() : nullptr;
    for (int32_t i = 0; other && i < other->GetPlayerCount(); ++i) {
        const Player* p = other->GetPlayer(i);
        // Opponents within 4 m of the ball count, the keeper twice. The total is held at 4 so that
        // it stays inside the table of floors below.
        if (!p || Ground(p->GetPosition() - m_vBallStart).LengthSquared() >= 16.0f) continue;
        count += p->IsKeeper() ? 2 : 1;
    }
    if (count > 4) count = 4;
    static const float kFloors[5] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f};
    const float floor = kFloors[count];
    // The more crowded the header, the lower this can fall: it is 1 with nobody near and anywhere
    // from 0.2 to 1 with a count of 4.
    const float q = floor + Uniform(0.0f, 1.0f - floor);
    const float r = Uniform(0.0f, skill * q);
    // The lowest angle he can manage. A draw of 0 gives 30 degrees, which is cut to 15; 0.5 gives
    // -15 and 1 gives -60. Skill and room thus let him head the ball down.
    float achievable = (1.0f - r) * kPi * 0.5f - kPi / 3.0f;
    if (achievable > 15.0f * kDegrees) achievable = 15.0f * kDegrees;
    if (needed < achievable) {
        m_fElevation = achievable;
        // When he can't get the ball down to the target, the target is moved to suit the flight,
        // somewhat under the straight line. At 15 degrees over 10 m it lies 1.68 m above the
        // ball's start.
        const float y = m_vBallStart.y + horizontal * (std::tan(achievable) - 0.1f);
        m_vLaunchTarget.y = y > 0.0f ? y : 0.0f;
    } else {
        m_fElevation = needed;
    }
}

void PaShot::ApplyDirectionError() {
    const Player* player = GetPlayer();
    const Vector3 facing = GroundUnit(player ? player->GetPlannedOrientation() : Vector3(1, 0, 0, 0));
    const Vector3 shot = GroundUnit(m_vLaunchTarget - m_vBallStart);
    // With the target right above or below the ball there is no heading to turn, so the aim is
    // left alone.
    if (shot.LengthSquared() == 0.0f) return;
    const Vector3 goal = GoalCentre();
    const float shotYaw = GetHeading(shot);
    float error = 0.0f;
    // Strike kinds 8 and 9 have one fixed spread of 10 degrees, whatever the accuracy.
    if (m_iFoot == 8 || m_iFoot == 9) {
        error = Gaussian(10.0f * kDegrees);
    } else {
        const float turn = WrapAngleDiff(shotYaw, GetHeading(facing));
        const float goalSide = WrapAngleDiff(shotYaw, GetHeading(Ground(goal - m_vBallStart)));
        // Foot 10 has its own side counter-clockwise and foot 11 clockwise. The sign has to agree
        // with the one DirectionErrorBounds is given.
        const float f = m_iFoot == 10 ? 1.0f : -1.0f;
        const Player* keeper = OpposingKeeper();
        const bool keeperOut = keeper && Ground(keeper->GetPosition() - goal).Length() > 12.0f;
        float footSide = 0.0f, otherSide = 0.0f;
        DirectionErrorBounds(m_fAccuracy, f, turn, goalSide, keeperOut, footSide, otherSide);
        const float total = footSide + otherSide;
        if (total > 0.0f) {
            // Each side is picked in proportion to its spread. With 1.5 degrees on the foot's side
            // and 0.75 on the other, two thirds of the errors go to the foot's side, and small
            // errors are equally dense on both.
            const bool onFootSide = Uniform(0.0f, total) < footSide;
            error = std::fabs(Gaussian(onFootSide ? footSide : otherSide)) * (onFootSide ? f : -f);
        }
    }
    const float yaw = WrapAngleAdd(shotYaw, error);
    const float dx = std::cos(yaw), dz = std::sin(yaw);
    const float halfPitch = HalfWidth();
    // The distance along the new heading to the goal line. A heading parallel to the line gives -1
    // and is treated like one that leads away.
    const float t = std::fabs(dx) > 1e-6f ? (goal.x - m_vBallStart.x) / dx : -1.0f;
    float lateral = 0.0f;
    if (t <= 0.0f) {
        // A direction away from the goal line always ends wide.
        const float spare = halfPitch - kHalfGoal;
        // The ball ends between a quarter and three quarters of the way from the post to the side
        // line, on the side it was heading for.
        lateral = (kHalfGoal + spare * 0.25f + Uniform(0.0f, spare * 0.5f)) * (dz < 0.0f ? -1.0f : 1.0f);
    } else {
        // Shallow angles would cross the goal line very far out, so the crossing is held within a
        // random 40 to 60 percent of the half pitch width.
        const float limit = halfPitch * Uniform(0.4f, 0.6f);
        lateral = Clamp(m_vBallStart.z + dz * t, -limit, limit);
    }
    const float old = m_vLaunchTarget.z - goal.z;
    // For an aim more than a goal's width from the centre the error may bring the ball inwards but
    // not further out.
    if (std::fabs(old) > kGoalWidth) {
        const bool nearer = old < 0.0f ? lateral > old : lateral < old;
        if (!nearer) lateral = old;
    }
    m_vLaunchTarget = Vector3(goal.x, m_vLaunchTarget.y, goal.z + lateral, 1.0f);
}

void PaShot::ClampToReachableArc() {
    // The motion layer names no reachable arc for our kicking motions: the
    // whole circle is reachable and nothing is missed.
    m_fArcMiss = 0.0f;
    m_bWrongSide = 0;
}

void PaShot::LimitSpeedForContact() {
    float floor = kKickFloor, low = 33.0f, high = 40.0f;
    if (IsHeaded()) floor = kHeadedFloor, low = 24.0f, high = 28.0f;
    (void)floor;
    // The last factors join the power factor here, the opening for a header or the weaker foot for
    // a kick. A reverse shot gets none of them.
    if (!m_bReverse) m_fPowerFactor *= IsHeaded() ? HeaderOpeningFactor() : FootFactor();
    // With a kick power of 0.5 and a factor of 0.8 a kick is capped at 36.5 * 0.8 = 29.2 m/s. The
    // cap only lowers the speed.
    const float cap = KickPowerSpeed(low, high, Skill(kKickPower)) * m_fPowerFactor;
    if (m_fSpeed > cap) m_fSpeed = cap;
}

float PaShot::GetNormalisedKickSpeed() const {
    // An elevation above about 6.9 degrees counts as a full kick, whatever its speed.
    if (m_fElevation > 0.12f) return 1.0f;
    float m = KickPowerSpeed(33.0f, 40.0f, Skill(kKickPower));
    if (!m_bReverse) m *= AngleFactor() * OpeningFactor();
    // The smaller of the player's limit and the planned speed counts. The scale starts at the kick
    // floor: 18.711 gives 0, 40 gives 1, and anything slower is held at 0.
    if (m_fSpeed > 0.0f && m_fSpeed < m) m = m_fSpeed;
    const float n = (m - kKickFloor) / (40.0f - kKickFloor);
    return n > 0.0f ? n : 0.0f;
}

int32_t PaShot::GetHeightClass() const {
    // A class for the motion plan: 0 for a reverse shot below 20 m/s, 2 for a target from 1.05 m
    // up and 1 for the rest.
    if (m_bReverse && m_fSpeed < 20.0f) return 0;
    return m_vLaunchTarget.y >= 1.05f ? 2 : 1;
}

bool PaShot::IsInShootingRange(const Vector3& point) const {
    return IsInShootingRange(m_nContactKind, Ground(GoalCentre() - point).Length());
}

int32_t PaShot::SetContactKind(int32_t kind) {
    // The kick code goes out with the kicked event. Kinds not named here leave the code as it was.
    if (kind == 0 || kind == 5) m_iKickCode = 24;
    if (kind == 1 || kind == 6) m_iKickCode = 25;
    return PaOneTime::SetContactKind(kind);
}

// ---- The keeper --------------------------------------------------------------------

bool PaShot::SolveLob(const Vector3& keeper, const Vector3& keeperVelocity, const KeeperReach& reach) {
    (void)keeperVelocity;
    // Returns true after changing both the elevation and the speed; on false neither has been
    // touched.
    if (!reach.canReach || m_bReverse || m_fSpeed <= 0.0f) return false;
    const Vector3 goal = GoalCentre();
    if (std::fabs(goal.x - keeper.x) <= kLobKeeperOffLine) return false;
    const Vector3 line = Ground(m_vLaunchTarget - m_vBallStart);
    const float length = line.Length();
    if (length <= 0.0f) return false;
    // How far along the shot's line the keeper stands. He must be between the ball and the target,
    // or there is nobody to pass over.
    const float along = Ground(keeper - m_vBallStart).Dot(line) / length;
    if (along <= 0.0f || along >= length) return false;
    // Both limits are taken relative to the ball's start, because HeightAt measures from there.
    const float over = reach.r[7] + kLobReachMargin - m_vBallStart.y;
    const float under = BarHeight() - kBallRadius - m_vBallStart.y;
    const float start = m_fElevation > 0.0f ? m_fElevation : 0.0f;
    for (int32_t step = 0; step <= 4; ++step) {
        // A shot of 30 m/s is tried at 30, 27, 24, 21 and 18. The first speed that allows a lob
        // wins, so no more pace is given up than needed.
        const float speed = m_fSpeed * (1.0f - 0.1f * float(step));
        const float elevation = BisectLobElevation(speed, start, along, over, length, under);
        if (elevation >= 0.0f) {
            m_fElevation = elevation;
            m_fSpeed = speed;
            return true;
        }
    }
    return false;
}

void PaShot::PlanFlight() {
    // The order is fixed: the spin depends on the curl flag and on the limited speed, and the
    // keeper's reach is judged at that same speed.
    UpdateNoCurl();
    LimitSpeedForContact();
    ComputeSpin();
    if (IsHeaded()) ComputeHeaderElevation();
    Player* keeper = OpposingKeeper();
    KeeperReach reach;
    if (keeper) reach = GetKeeperReach(keeper, m_vBallStart, m_vLaunchTarget, m_fSpeed);
    if (keeper && reach.canReach) {
        const Vector3 k = Ground(keeper->GetPosition());
        const Vector3 b = Ground(m_vBallStart);
        const Vector3 a = Ground(m_vLaunchTarget);
        // The keeper only matters for the bend when he is closer to the target than the ball is.
        const bool nearer = (a - k).Length() < (a - b).Length();
        if (nearer && std::fabs(m_vLaunchTarget.z) < kGoalWidth) {
            // Bent round him: the keeper's line across the shot, and the aim
            // moved off his side by the curl.
            const Vector3 upfield(GoalCentre().x > 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f, 0.0f);
            Vector3 toBall = GroundUnit(b - k);
            const float off = WrapAngleDiff(GetHeading(toBall), GetHeading(upfield));
            // His line to the ball is held within 45 degrees of straight up the pitch, so that the
            // line across it doesn't swing round too far for a ball wide of goal.
            if (std::fabs(off) > 0.7853982f) toBall = Turn(upfield, off > 0.0f ? 0.7853982f : -0.7853982f);
            const Vector3 across(-toBall.z, 0.0f, toBall.x, 0.0f);
            const Vector3 shot = GroundUnit(a - b);
            // Near zero the shot runs parallel to the keeper's line. There is then no crossing,
            // and the aim stays as it is.
            const float denominator = shot.x * across.z - shot.z * across.x;
            if (std::fabs(denominator) > 1e-5f) {
                const Vector3 kb = k - b;
                const float u = (kb.x * across.z - kb.z * across.x) / denominator;
                const Vector3 c = b + shot * u;
                const float L = (a - b).Length(), e = (c - b).Length();
                // A crossing further from the target than the ball is means he can't be met on the
                // way. He then counts as out of reach, which also rules out the lob below.
                if ((c - a).Length() <= L) {
                    // The bend has its full effect halfway along and none at either end. Over 20 m
                    // a crossing at 5 m gives 0.5.
                    const float f = (e < L - e ? e : L - e) / (L * 0.5f);
                    // Negative values move the crossing away from the keeper, positive ones
                    // towards him.
                    const float s = -3.0f * m_vSpin.x * f;
                    Vector3 moved = c + (k - c) * s;
                    const Vector3 plus = GroundUnit(Turn(c - b, 0.5f)), minus = GroundUnit(Turn(c - b, -0.5f));
                    const Vector3 m = moved - b;
                    const float dPlus = std::fabs(m.x * plus.z - m.z * plus.x);
                    const float dMinus = std::fabs(m.x * minus.z - m.z * minus.x);
                    // When the moved point lies on the side that doesn't suit the sign, it is
                    // mirrored about the crossing to the same distance on the other side.
                    if ((dPlus < dMinus && s < 0.0f) || (dMinus < dPlus && s > 0.0f))
                        moved = moved - (k - c) * (2.0f * s);
                    // The target now lies at the keeper's line and no longer on the goal line. Its
                    // height is kept.
                    m_vLaunchTarget = Vector3(moved.x, m_vLaunchTarget.y, moved.z, 1.0f);
                } else {
                    reach.canReach = false;
                }
            }
        }
    }
    if (keeper && reach.canReach && !m_bReverse)
        SolveLob(keeper->GetPosition(), keeper->GetDirection() * keeper->GetSpeed(), reach);
    // Shots still without an elevation are settled here. A reverse shot takes its fixed one; a
    // short, low shot gets 2.5 degrees and at least 30 m/s.
    if (m_fElevation < 0.0f) {
        if (m_bReverse) {
            m_fElevation = kReverseElevation;
        } else if (Ground(m_vLaunchTarget - m_vBallStart).Length() < 10.0f && m_vLaunchTarget.y < 0.5f &&
                   m_vBallStart.y < 0.5f) {
            if (m_fSpeed < 30.0f) m_fSpeed = 30.0f;
            m_fElevation = 0.04363323f;
        }
    }
    if (keeper && reach.canReach && m_fElevation < 0.0f && m_vLaunchTarget.y < m_vBallStart.y) m_bNoCurl = 0;
    Ball* ball = reception::GetBall();
    // Without a ball no launch is built. Strike looks at m_bLaunchBuilt before it kicks.
    if (!ball) return;
    const BallVec aim(m_vLaunchTarget.x, m_vLaunchTarget.y, m_vLaunchTarget.z, 1.0f);
    const BallVec spin(m_vSpin.x, m_vSpin.y, m_vSpin.z, 0.0f);
    const LaunchHeightBand band;
    // With an elevation the launch is built from it. Otherwise it is given just the target, the
    // speed and the curl flag.
    if (m_fElevation >= 0.0f)
        m_launch.SetupShotAtElevation(ball->GetPhysics(), aim, spin, band, m_fElevation, m_fSpeed);
    else
        m_launch.SetupShot(ball->GetPhysics(), aim, spin, m_bNoCurl != 0, band, m_fSpeed);
    m_bLaunchBuilt = 1;
}

// ---- Motion --------------------------------------------------------------------------

int32_t PaShot::PlanContact() {
    if (m_nContactKind == 3 || m_nContactKind == 4) {
        if (!m_strictContact) m_bRequestOption = 0;
        m_nRequestKind = 4;
    }
    m_nRequestOptions |= 1;
    // A shot that follows another touch can't use the ball's present place, so it has its own
    // start point and range check.
    if (m_followUpFlag) return BuildStandingPlan();
    Player* player = GetPlayer();
    if (!player) return 0;
    // A player who has yet to reach the ball needs a contact motion. The return value of 0 tells
    // the caller that the shot is out of range or no motion was found.
    if (m_bStartedWithoutBall) {
        if (!IsInShootingRange(m_vBallStart)) return 0;
        return RequestContactMotion() ? 1 : 0;
    }
    m_vBallStart = BallPosition();
    return BuildPlan();
}

int32_t PaShot::BuildPlan() {
    Player* player = GetPlayer();
    if (!player) return 0;
    // The ball at the feet: the kick is struck when its frame comes (or,
    // without one, once its time has passed).
    m_bFixedContact = 1;
    m_vContactPoint = BallPosition();
    // The contact is set 0.3 s ahead. The plan below gets it as time left from now, while the
    // member holds the clock time.
    m_fContactTime = GetAiTime() + 0.3f;
    m_bContactMotionPending = 1;
    MotionUnit::CServerSidePlan* plan = CreatePlan(player);
    // This reference keeps the plan alive through validation and adoption, and the Release at the
    // end gives it back whether or not the plan was adopted.
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, kBallPlayPlanStrike);
    SetPlanValue(*plan, kPlanValueSelection, m_nContactKind);
    SetPlanValue(*plan, kPlanValueDetail, m_iFoot);
    SetPlanValue(*plan, kPlanValueStrikeDetail, GetHeightClass());
    SetPlanValue(*plan, kPlanValueMotionId, 5);
    SetPlanPoint(*plan, m_vLaunchTarget);
    SetPlanContactTime(*plan, m_fContactTime - GetAiTime());
    if (ValidatePlan(*plan)) AdoptStrikePlan(plan);
    plan->Release();
    // Without a motion the kick is still struck at its time.
    return 1;
}

int32_t PaShot::BuildStandingPlan() {
    // A shot that follows a first touch meets the ball where the touch sends
    // it.
    if (PlayerAction* followed = GetFollowUpAction())
        if (followed->IsA(CLASS_PAONETIME)) {
            const auto* control = static_cast<PaOneTime*>(followed);
            m_vBallStart = control->GetTarget();
        }
    // The range is judged from where the first touch is meant to send the ball, not from where it
    // lies now.
    if (!IsInShootingRange(m_vBallStart)) return 0;
    return BuildPlan();
}

void PaShot::MakeTrajectory() {
    if (m_nContactKind == 0 || m_nContactKind == 1 || m_nContactKind == 5 || m_nContactKind == 6) {
        const Ball* ball = reception::GetBall();
        // A ball last played by somebody else gets at least 0.2 s before contact. One the player
        // has just played himself may be met sooner.
        if (!(ball && ball->GetLastPlayedBy() == GetPlayer()) && m_fWindowStart < 0.2f) m_fWindowStart = 0.2f;
    }
    // An open window defaults to 0.2 to 5 seconds from now.
    const float from = m_fWindowStart > 0.0f ? m_fWindowStart : 0.2f;
    const float to = m_fWindowEnd < kNever ? m_fWindowEnd : 5.0f;
    SetTrajectory(GetTrajectoryWindow(from, to));
    m_bTrajectoryHeld = m_pTrajectory ? 1 : 0;
}

// ---- Entry, steps, exit ------------------------------------------------------------------

void PaShot::Enter() {
    PaOneTime::Enter();
    const Player* player = GetPlayer();
    m_bHeldBall = player && player->HasBall() ? 1 : 0;
}

void PaShot::Exit() {
    // Afterwards the opening factors fall back to their lowest values, because they test for null.
    delete m_pOpening;
    m_pOpening = nullptr;
    PaOneTime::Exit();
}

void PaShot::CheckMissedStrike() { StrikeIfFrameMissed(BallPosition()); }

void PaShot::Update() {
    // This comes first so that a strike frame passed over since the last update still produces its
    // kick before the action can finish.
    CheckMissedStrike();
    // An interrupted shot that is locked and hasn't been struck ends here without a kick.
    if (m_bInterrupted && m_bLocked && !m_bStruck) {
        Finish();
        return;
    }
    PaOneTime::Update();
}

int32_t PaShot::UpdateUserControlled() {
    Update();
    return 1;
}

int32_t PaShot::OnBallStrikeFrame(float first, float second) {
    (void)first, (void)second;
    if (m_bInterrupted) {
        OnInterruptedStrike();
        return 1;
    }
    // Guards against kicking twice. The flag is set again after Strike because Strike can return
    // early, and a strike that came to nothing must not be tried again.
    if (!m_bStruck) {
        Strike();
        m_bStruck = 1;
        m_postContact = 1;
    }
    return 1;
}

// ---- The strike -----------------------------------------------------------------------

void PaShot::Strike() {
    Player* player = GetPlayer();
    Ball* ball = reception::GetBall();
    // A player without a ball-use context never shoots: nothing is struck.
    auto* tactics = player ? static_cast<BallUserTactics*>(player->GetBallUserContext()) : nullptr;
    if (!player || !tactics || !ball) return;
    m_bStruck = 1;
    PlayerSwitcher::ResetAll();
    Vector3 aimed = m_vLaunchTarget;
    // The ball may have moved since the set-up, so an ordinary shot is projected again from the
    // raw aim before the error is added. A set-piece shot keeps its target and gets no error.
    if (!IsA(CLASS_PASETPIECESHOT)) {
        m_vBallStart = BallPosition();
        m_origin = m_vBallStart;
        m_vLaunchTarget = m_vRawAim.x > kUnset * 0.5f ? m_vRawAim : m_vLaunchTarget;
        ProjectAimOnGoalLine();
        aimed = m_vLaunchTarget;
        ApplyDirectionError();
    }
    const Vector3 erred = m_vLaunchTarget;
    tactics->SetActive(false);
    ClampToReachableArc();
    PlanFlight();
    // Without a launch nothing is kicked and no event goes out, though the shot already counts as
    // struck.
    if (!m_bLaunchBuilt) return;
    if (GameServices::Program().IsLoggingSteps()) LogStrike(aimed, erred);
    ball->Kick(this, GetLaunch());
    // The defenders judge the flight the ball has just been given.
    GameServices::TeamPlay().NotifyShot(player);
    player->EmitStrikeEvent(this, m_iFoot);
    EmitBallKicked();
    RateDanger();
    ReportStrike();
}

// The first aim is the one before the direction error and the second the one after it. The launch
// target printed beside them can differ again, since the flight planning may move it. An unset
// accuracy or elevation prints as -1.
void PaShot::LogStrike(const Vector3& aimed, const Vector3& erred) const {
    const Player* player = GetPlayer();
    if (!player) return;
    const Vector3 shot = GroundUnit(m_vLaunchTarget - m_vBallStart);
    const Vector3 facing = GroundUnit(player->GetPlannedOrientation());
    const float turn =
        shot.LengthSquared() > 0.0f && facing.LengthSquared() > 0.0f ? ArcCos(shot.Dot(facing)) / kDegrees : 0.0f;
    const Player* keeper = OpposingKeeper();
    const Vector3 k = keeper ? keeper->GetPosition() : Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    // A set-piece shot is aimed by its taker and never rated.
    const float accuracy = m_fAccuracy > kUnset * 0.5f ? m_fAccuracy : -1.0f;
    platform::Printf(
        "AI shot strike: %s (team %d) from %.1f m at (%.1f, %.1f), accuracy %.2f (shooting %.2f, finishing %.2f, "
        "%s foot, other foot %.2f, turned %.0f deg, ball in at %.1f m/s); aimed at z %.2f, erred to z %.2f, "
        "launched to (%.1f, %.2f, %.2f) at %.1f m/s, elevation %.1f deg, spin (%.2f, %.2f, %.2f); keeper at (%.1f, "
        "%.1f)\n",
        player->GetSurname() ? player->GetSurname() : "?", int(player->GetTeamIndex()),
        double(Ground(GoalCentre() - m_vBallStart).Length()), double(m_vBallStart.x), double(m_vBallStart.z),
        double(accuracy), double(Skill(kShootingAccuracy)), double(Skill(kFinishing)), IsWeakFoot() ? "weak" : "strong",
        double(Skill(kAbilityWithOtherFoot)), double(turn), double(BallVelocity().Length()), double(aimed.z),
        double(erred.z), double(m_vLaunchTarget.x), double(m_vLaunchTarget.y), double(m_vLaunchTarget.z),
        double(m_fSpeed), double(m_fElevation >= 0.0f ? m_fElevation / kDegrees : -1.0f), double(m_vSpin.x),
        double(m_vSpin.y), double(m_vSpin.z), double(k.x), double(k.z));
}

void PaShot::ReportStrike() {
    Ball* ball = reception::GetBall();
    if (!ball) return;
    ball->GetShotTally().OnShotStruck(GetPlayer(), Ground(GoalCentre() - m_vBallStart).Length(), m_fSpeed);
}

void PaShot::EmitBallKicked() {
    Player* player = GetPlayer();
    Ball* ball = reception::GetBall();
    if (!player || !ball) return;
    BallKickedEvent event{};
    event.playerId = player->GetPlayerId();
    event.team = player->GetTeamIndex();
    event.kickKind = m_iKickCode;
    event.nearestOpponent = 0;
    const PlayerRole* role = player->GetCurrentRole();
    if (auto* tactics = static_cast<BallUserTactics*>(player->GetBallUserContext()))
        if (!(role && role->IsA(CLASS_PRPENALTYTAKER))) {
            const Vector3 nearest = tactics->GetMemory().GetNearestOpponentNow();
            const Vector3 use = tactics->GetMemory().GetBallUsePoint();
            // The distance is cut to whole metres. It is 0 when no opponent is known, and a
            // penalty taker leaves it at 0 as well.
            event.nearestOpponent = nearest.x < kNever * 0.5f ? int32_t(Ground(nearest - use).Length()) : 0;
        }
    event.noReceiver = 0;
    event.start = m_vBallStart;
    // The prediction has to exist before WillGoOut is asked. For a ball on its way out the event
    // names the exit point in place of the aim.
    if (!ball->IsExitPredicted()) ball->EnsurePrediction();
    event.target = ball->WillGoOut() ? ball->GetPredictedExitPoint() : m_vLaunchTarget;
    event.receiverId = -1;
    event.ballSpeed = m_fSpeed;
    EventManager::ms_instance.Emit(event);
}

float PaShot::RateDanger() {
    // The four factors are stored so that GetDangerFactors can hand them out later without rating
    // the shot again.
    const ShotDanger danger = RateShotDanger(GetPlayer(), m_vBallStart, m_vLaunchTarget);
    m_fDistanceFactor = danger.distance;
    m_fAngleFactor = danger.angle;
    m_fBlockFactor = danger.block;
    m_fPressureFactor = danger.pressure;
    return danger.Product();
}

float PaShot::GetDangerFactors(ShotDanger& out) const {
    out.distance = m_fDistanceFactor;
    out.angle = m_fAngleFactor;
    out.block = m_fBlockFactor;
    out.pressure = m_fPressureFactor;
    return out.Product();
}

// ---- The set-piece shot ---------------------------------------------------------------

PaSetPieceShot::PaSetPieceShot(Player* player) : PaShot(player, CLASS_PASETPIECESHOT) {
    m_bStartedWithoutBall = 0;
    m_bApproachFirst = 0;
}

void PaSetPieceShot::Enter() {
    m_bStartedWithoutBall = 0;
    m_bApproachFirst = 0;
    // Goes straight to PlayerAction::Enter, past the Enter of PaShot and PaOneTime, so the ball
    // user has to be registered here.
    PlayerAction::Enter();
    if (Ball* ball = reception::GetBall()) ball->AddBallUser(this);
    // Submits the plan that the set-up kept. A refused plan leaves the flag at 0.
    if (!m_bPlanSubmitted && m_pPlan) m_bPlanSubmitted = SubmitPlan(*m_pPlan) ? 1 : 0;
}

float PaSetPieceShot::SetUpSpeed(float kickPowerAbility, float a, float b) {
    const float top = 31.0f + 5.0f * kickPowerAbility;
    // The two inputs take off up to 17 percent. A kick power of 0.8 has a top of 35 m/s, which
    // becomes 29.05 when both are 1, and nothing falls below 26.
    const float scaled = top * (0.83f + 0.17f * (1.0f - (a + b) * 0.5f));
    return scaled > 26.0f ? scaled : 26.0f;
}

bool PaSetPieceShot::HeadsAwayFromGoal(const Vector3& ball, const Vector3& velocity) {
    // True for a ball moving towards the halfway line or level with the goal line. A ball exactly
    // on halfway gives false.
    return (ball.x > 0.0f && velocity.x <= 0.0f) || (ball.x < 0.0f && velocity.x >= 0.0f);
}

void PaSetPieceShot::SetUpShot(const Vector3& offset, float strength, float a, float b) {
    const Player* player = GetPlayer();
    m_vBallStart = BallPosition();
    m_origin = m_vBallStart;
    Vector3 direction = GroundUnit(offset);
    // The lift: 6 degrees for the weakest kicker to 4 for the strongest.
    const float lift = 6.0f + (4.0f - 6.0f) * Skill(kKickPower);
    // The ground part has length 1 here, so a strength of 1 gives nearly the lift angle itself.
    // Normalising afterwards makes the speed the whole pace and not just the ground part.
    direction.y = std::sin(lift / 57.29578f) * strength;
    direction = direction.Normalised();
    direction.w = 0.0f;
    const float speed = SetUpSpeed(Ability(player, kKickPower, 0.5f), a, b);
    m_vShotVelocity = direction * speed;
    m_vShotTarget = m_vBallStart + offset;
    m_vShotTarget.w = 1.0f;
    m_vLaunchTarget = m_vShotTarget;
    // The raw aim is set along with the launch target so that the two don't disagree.
    m_vRawAim = m_vShotTarget;
    m_fSpeed = speed;
    m_iFoot = player && player->GetFootFlag() ? 11 : 10;
    // This comes last because the plan takes its target, foot and ball start from the members set
    // above.
    StartShotMotion();
}

int32_t PaSetPieceShot::StartShotMotion() {
    Player* player = GetPlayer();
    if (!player) return 0;
    m_bFixedContact = 1;
    m_vContactPoint = BallPosition();
    // The contact comes half a second from now, later than the 0.3 s of an ordinary shot.
    m_fContactTime = GetAiTime() + 0.5f;
    m_bContactMotionPending = 1;
    MotionUnit::CServerSidePlan* plan = CreatePlan(player);
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, kBallPlayPlanStrike);
    SetPlanValue(*plan, kPlanValueSelection, m_nContactKind);
    SetPlanValue(*plan, kPlanValueDetail, m_iFoot);
    SetPlanPoint(*plan, m_vShotTarget);
    // The curl on the easy side of the foot, or a kick from near halfway,
    // is run at in full.
    const float curl = m_vSpin.y;
    const bool easy = (m_iFoot == 10 && curl <= 0.2f) || (m_iFoot == 11 && curl >= -0.2f);
    SetPlanSpeed(*plan, easy || std::fabs(m_vBallStart.x) < 25.0f ? 1.0f : 0.65f);
    int32_t kept = 0;
    if (ValidatePlan(*plan)) {
        // The plan is only kept here; Enter submits it. Clearing the flag makes Enter do so for a
        // new plan as well.
        KeepPlanRef(plan);
        m_bPlanSubmitted = 0;
        kept = 1;
    }
    plan->Release();
    return kept;
}

void PaSetPieceShot::SetFlagValue(float value) {
    // ComputeShot passes this value to the launch as its speed, in place of the pace worked out in
    // SetUpShot.
    m_fFlagValue = value;
    m_bDirect = 1;
}

void PaSetPieceShot::SetFlagValueWithExtra(float value) {
    SetFlagValue(value);
    m_words[0] = 1;
}

void PaSetPieceShot::PlanFlight() { ComputeShot(); }

void PaSetPieceShot::ComputeShot() {
    Ball* ball = reception::GetBall();
    if (!ball) return;
    const BallPhysics& physics = ball->GetPhysics();
    const BallVec spin(m_vSpin.x, m_vSpin.y, m_vSpin.z, 0.0f);
    const Vector3 b = BallPosition();
    const Vector3 v = m_vShotVelocity;
    if (m_bDirect) {
        const BallVec aim(v.x, v.y, v.z, 1.0f);
        // The extra flag has no effect when the upward part of the set-up velocity is above 0.4.
        const bool extra = m_words[0] != 0 && !(v.y > 0.4f);
        m_launch.SetupShot(physics, aim, spin, extra, LaunchHeightBand(), m_fFlagValue);
        m_bLaunchBuilt = 1;
        return;
    }
    const Player* player = GetPlayer();
    const Team* team = player ? player->GetTeam() : nullptr;
    Player* keeper = team && team->GetOpponent() ? team->GetOpponent()->GetKeeper() : nullptr;
    KeeperReach reach;
    if (keeper) reach = GetKeeperReach(keeper, b, m_vShotTarget, -1.0f);
    // With no keeper to beat, or a ball not moving towards the nearer goal, the set-up velocity is
    // launched unchanged.
    if (!keeper || !reach.canReach || HeadsAwayFromGoal(b, v)) {
        m_launch.SetupFromVelocity(physics, BallVec(v.x, v.y, v.z, 0.0f), spin);
        m_bLaunchBuilt = 1;
        return;
    }
    const Vector3 k = keeper->GetPosition();
    const Vector3 aim = AimPastKeeper(b, v, k, reach);
    // The members follow the new aim, because the log, the kicked event and the danger rating read
    // them after the launch.
    m_vLaunchTarget = aim;
    m_vRawAim = aim;
    m_bAimFlag = 1;
    // The new aim keeps the pace of the set-up; only the direction changes.
    m_launch.SetupShot(physics, BallVec(aim.x, aim.y, aim.z, 1.0f), spin, false, LaunchHeightBand(), v.Length());
    m_bLaunchBuilt = 1;
}

Vector3 PaSetPieceShot::AimPastKeeper(const Vector3& b, const Vector3& v, const Vector3& k, const KeeperReach& reach) {
    const float half = HalfLength();
    const float lineX = b.x > 0.0f ? half : -half;
    const float bar = BarHeight();
    Random& random = Random::FloatGenerator();
    // Where the set-up line meets the goal line, and its elevation.
    const float t = std::fabs(v.x) > 1e-5f ? (half - std::fabs(b.x)) / std::fabs(v.x) : 0.0f;
    const Vector3 p(b.x + v.x * t, 0.0f, b.z + v.z * t, 1.0f);
    const float horizontalSpeed = Ground(v).Length();
    const float elevation = horizontalSpeed > 0.0f ? std::atan2(v.y, horizontalSpeed) : 0.0f;
    // The keeper's side line: turned from his view up the pitch by where
    // the ball lies, and the aim where the shot line crosses it.
    const Vector3 fromKeeper = Ground(b - k);
    const float a = WrapAngleDiff(GetHeading(fromKeeper), GetHeading(Vector3(-k.x, 0.0f, 0.0f, 0.0f)));
    // The turn depends on how far to the side the ball lies: 10 degrees gives -20, 45 gives -15
    // and -45 stays -45.
    const float r = a > kPi / 6.0f ? a - kPi / 3.0f : (a < -kPi / 6.0f ? a : a - kPi / 6.0f);
    const Vector3 d1 = Turn(fromKeeper, r);
    const Vector3 d2 = GroundUnit(Turn(d1, kPi * 0.5f));
    const Vector3 shot = GroundUnit(p - b);
    Vector3 x = p;
    const float denominator = shot.x * d2.z - shot.z * d2.x;
    if (std::fabs(denominator) > 1e-5f) {
        const Vector3 kb = Ground(k - b);
        // The distance along the shot to the keeper's side line. If the two are parallel, the goal
        // line point is kept instead.
        const float u = (kb.x * d2.z - kb.z * d2.x) / denominator;
        x = Ground(b) + shot * u;
        x.w = 1.0f;
    }
    // Allows for the curl by shifting the point along the side line. A spin of 0.5 over 20 m moves
    // it 1.6 m.
    x = x - d2 * (0.16f * m_vSpin.y * Ground(x - b).Length());
    x.w = 1.0f;
    if (Pitch::m_pInstance && !Pitch::m_pInstance->Contains(x, 0.5f, true)) {
        // Outside the pitch: the shot line's crossing of the line along z
        // half a metre in front of the keeper.
        const float frontX = k.x + (k.x > 0.0f ? -0.5f : 0.5f);
        const float s = std::fabs(shot.x) > 1e-5f ? (frontX - b.x) / shot.x : 0.0f;
        x = Vector3(frontX, 0.0f, b.z + shot.z * s, 1.0f);
    }
    // The flight's height at X: a plain ballistic arc at the set-up's pace.
    const float h = b.y + HeightAt(v.Length(), elevation, Ground(x - b).Length());
    const float toKeeper = Ground(x - k).Length();
    const float sideOfKeeper = (x.z - k.z) >= 0.0f ? 1.0f : -1.0f;
    // Placed shots stay 0.3 m inside the post.
    const float post = kHalfGoal - 0.3f;
    Vector3 aim = x;
    // A ball due in the last 0.6 m under the bar goes for the top 0.1 m in about one case in ten.
    // The random draw is made only when the height fits.
    if (h > bar - 0.6f && h <= bar && random.GetFloat(100.0f) > 90.0f) {
        aim = Vector3(lineX, bar - random.GetFloat(0.1f), x.z, 1.0f);
    } else if (h > reach.r[7] + 0.2f) {
        // Already clear of his top reach by 0.2 m, so the height is left as it is, even if that is
        // above the bar.
        aim = Vector3(lineX, h, x.z, 1.0f);
    } else if (h > reach.r[6] - 0.5f || h > reach.r[4] - 0.5f) {
        // Our band placement: a ball in the reach of his upper body goes up
        // over the band's top by the weight's share of the room under the
        // bar, and out along the line away from him by the same share of its
        // distance from him.
        const float top = h > reach.r[6] - 0.5f ? reach.r[6] : reach.r[4];
        const float weight = h > reach.r[6] - 0.5f ? 0.5f : 0.375f;
        // With the bar at 2.4 and the band's top at 2.0, a weight of 0.5 gives 2.2. The clamp
        // keeps the whole ball under the bar.
        const float height = Clamp(top + weight * (bar - top), 0.0f, bar - kBallRadius);
        const float z = Clamp(x.z + sideOfKeeper * weight * toKeeper, -post, post);
        aim = Vector3(lineX, height, z, 1.0f);
    } else {
        // Our low placement: kept along the ground and pushed wide of him,
        // 0.8 of its distance from him, inside the posts.
        const float z = Clamp(x.z + sideOfKeeper * 0.8f * (toKeeper > 1.0f ? toKeeper : 1.0f), -post, post);
        // The sideways push counts him as at least 1 m away, so the ball moves 0.8 m or more even
        // when it would pass right by him.
        aim = Vector3(lineX, reach.r[0] * 0.8f + kBallRadius, z, 1.0f);
    }
    // The first two branches take z straight from the crossing, so a point outside the goal is
    // brought back inside the post here.
    if (std::fabs(aim.z) > kHalfGoal) aim.z = aim.z > 0.0f ? post : -post;
    return aim;
}

void PaSetPieceShot::Strike() {
    // PaShot::Strike leaves the ball's start alone for a set piece, so it is refreshed here for
    // the log, the event and the danger rating.
    m_vBallStart = BallPosition();
    m_origin = m_vBallStart;
    PaShot::Strike();
}

// ---- Factory -----------------------------------------------------------------------

namespace {

Object* MakeShot(void* owner) { return new PaShot(static_cast<Player*>(owner)); }

// Building this record at program start ties the class id to the function that creates the shot.
ClassRecord gShotRecord(CLASS_PASHOT, &MakeShot);

}  // namespace

}  // namespace Ai
