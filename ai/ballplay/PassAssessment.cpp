/*
 * Rates a pass to one receiver and produces the points it can be aimed at. The receiver's reach
 * over the ball's flight time becomes a disc, and directions on its rim are blocked by the pitch
 * lines, the sector and range of the pass and the opponents' reach; options are taken from the
 * arcs left over. The geometry must come first and the opponents second, because a snapshot of the
 * geometric blocks is later compared with the full set. The stick-driven variant runs those two
 * halves separately, and a chooser uses it to score team-mates for a human's pass.
 */
#include "ai/ballplay/PassAssessment.h"

#include <cmath>

#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/PassRegionSolver.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerBehaviour.h"
#include "ai/framework/Team.h"
#include "ball/BallPhysics.h"

namespace Ai {

namespace {

// Opponents farther than this many R beyond the rim are not obstacles.
constexpr float kCandidateRange = 1.6f;
// Obstacles reach for this much longer than the flight.
constexpr float kObstacleTimeFactor = 1.1f;
// The lofted ball is out of reach above this height.
constexpr float kReachHeight = 2.0f;
// Seconds: with no flight time for the mode, the ball's speed is this.
constexpr float kDefaultBallSpeed = 15.0f;
// The ground passes' times asked for the interval list's ball speed.
constexpr float kLaneMinimumTime = 0.5f;
// The stretch's far side at most this many R beyond the disc's centre.
constexpr float kStretchFar = 1.8f;
// The forward arc: the goal's cone, the direction of play's cone, and the
// narrowest common part.
constexpr float kGoalCone = 60.0f * kDegreesToRadians;
constexpr float kPlayCone = 70.0f * kDegreesToRadians;
constexpr float kNarrowestForward = 50.0f * kDegreesToRadians;
// The through pass's lane beside the receiver, each side.
constexpr float kBeyondHalfWidth = 2.0f;
// Option tolerance in metres at the reference distance.
constexpr float kToleranceWithAngle = 1.0f;
// With no preferred angle, options ask for a wider margin in metres; MakeOptionAtArc turns it into
// an angle by dividing by the reference distance.
constexpr float kToleranceWithout = 4.0f;
constexpr float kRadiansToDegrees = 57.29578f;
// Caps the options taken from rim arcs in one run. The ball straight to the receiver is appended
// separately and does not count towards it.
constexpr int32_t kOptionsPerList = 2;
// Options and fallbacks stay this far inside the pitch's lines.
constexpr float kPitchMargin = 1.0f;
// The off-pitch rim: lines this far inside the pitch, moved to the receiver
// (less this) when he stands between them and the line.
constexpr float kOffPitchInset = 2.0f;
constexpr float kNearLineSlack = 0.5f;
// Half sizes used while no Pitch exists.
constexpr float kPitchHalfLength = 51.90185f;
constexpr float kPitchHalfWidth = 34.0f;
// Size of the local arc arrays; ArcsOf drops whatever lies beyond it.
constexpr int32_t kMaxArcs = 32;

float Heading(const Vector3& v) { return GetHeading(v); }

Vector3 Ground(Vector3 v) {
    v.y = 0.0f;
    return v;
}

float GroundLength(const Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
float GroundDistance(const Vector3& a, const Vector3& b) { return GroundLength(a - b); }

// A zero vector comes back for zero length instead of a division by zero, so callers that need a
// direction have to test for it.
Vector3 GroundUnit(const Vector3& v) {
    const float l = GroundLength(v);
    return l > 0.0f ? Vector3(v.x / l, 0.0f, v.z / l, 0.0f) : Vector3(0.0f, 0.0f, 0.0f, 0.0f);
}

// Angle 0 points along +x and a quarter turn along +z. Headings are fed back in here to get rim
// points and rays, so both must keep the same convention.
Vector3 Direction(float angle) { return Vector3(std::cos(angle), 0.0f, std::sin(angle), 0.0f); }

float Ability(const Player* player, int32_t id) { return GetBaseAbility(player, id, 0.5f); }

bool InSetPiece() {
    const Game* game = Game::m_pInstance;
    const GameState* state = game ? game->GetCurrentState() : nullptr;
    return state && state->IsA(CLASS_GSSETPIECE);
}

Vector3 BallPosition() {
    const Game* game = Game::m_pInstance;
    if (!game) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallVec ball = game->GetBall().GetPhysics().GetPosition();
    return Vector3(ball.x, ball.y, ball.z, 1.0f);
}

float PitchHalfLength() {
    const Pitch* pitch = Pitch::m_pInstance;
    return pitch ? pitch->GetLength() * 0.5f : kPitchHalfLength;
}

float PitchHalfWidth() {
    const Pitch* pitch = Pitch::m_pInstance;
    return pitch ? pitch->GetWidth() * 0.5f : kPitchHalfWidth;
}

// Where the line from the origin towards the point leaves the pitch shrunk
// by the margin, when it does so before the point; then onto the pitch that
// far inside its lines.
Vector3 KeepOnPitch(const Vector3& origin, Vector3 point) {
    const Pitch* pitch = Pitch::m_pInstance;
    if (!pitch) return point;
    const Vector3 along = Ground(point - origin);
    const float length = GroundLength(along);
    if (length > 0.0f) {
        // The direction has unit length, so the returned time is a distance in metres and compares
        // directly with the length. A point 30 m out whose line leaves the shrunk pitch after 22 m
        // is pulled back to 22 m.
        const float out = pitch->GetTimeToBoundary(Ground(origin), GroundUnit(along), kPitchMargin);
        if (out < length) point = Ground(origin) + GroundUnit(along) * out;
    }
    // Still needed after the shortening, which is skipped when origin and point coincide.
    pitch->ClampInside(point, kPitchMargin);
    return point;
}

// ---- What the assessment reads of a pass --------------------------------------

Vector3 PassStart(const PaPass& pass) { return Ground(pass.GetOrigin()); }

// The pass's own range: its first distance range (none set: 0 to 9e20).
void PassRange(const PaPass& pass, float& inner, float& outer) {
    const DistanceRange range = pass.GetRange(0);
    inner = range.min;
    // A range whose maximum does not exceed its minimum counts as open-ended.
    outer = range.max > range.min ? range.max : 9e20f;
}

bool PassAimPoint(const PaPass& pass, Vector3& out) { return pass.GetAimPoint(out); }

float PassAngleFigure(const PaPass& pass) { return pass.GetAngleTolerance(); }

// The pass keeps no preferred receiver's index for others to read yet.
int32_t PassPreferredReceiver(const PaPass& pass) {
    (void)pass;
    return -1;
}

bool PassIsLofted(const PaPass& pass) { return pass.GetLoftKind() == 2; }

// Seconds until the pass is struck (its lead).
float PassLead(const PaPass& pass) {
    const float contact = pass.GetContactTime();
    const float now = GetAiTime();
    // A contact time already past gives 0, which SetPower then replaces by its own estimate.
    return contact > now ? contact - now : 0.0f;
}

// A throw-in aimed far is the high throw.
bool PassThrowsHigh(const PaPass& pass) {
    (void)pass;
    return false;
}

// ---- The pass classes' flight-time curves for a passer ----------------------------

float FramesPerSecond() {
    const float frame = GameServices::Program().GetSecondsPerFrame();
    // Without a frame time the curves are evaluated at 60 frames a second, which also avoids
    // dividing by zero.
    return frame > 0.0f ? 1.0f / frame : 60.0f;
}

float GroundPassTimeFor(const Player* passer, bool slow, float distance, float minimum) {
    return GroundPassTime(passer ? Ability(passer, kKickPower) : 0.5f, slow, distance, minimum, FramesPerSecond());
}

// Arcs into an array, in list order.
int32_t ArcsOf(const ArcSet& set, Arc* out) {
    const int32_t count = set.GetArcs(out, kMaxArcs);
    // The cap keeps the callers' loops inside their arrays whatever count the set reports.
    return count < kMaxArcs ? count : kMaxArcs;
}

bool SameArcs(const ArcSet& a, const ArcSet& b) {
    Arc x[kMaxArcs], y[kMaxArcs];
    // The comparison depends on order: the same arcs stored in a different sequence count as
    // different.
    const int32_t n = ArcsOf(a, x);
    if (n != ArcsOf(b, y)) return false;
    for (int32_t i = 0; i < n; ++i)
        if (!(x[i] == y[i])) return false;
    return true;
}

void CopyArcs(const ArcSet& from, ArcSet& to) {
    Arc arcs[kMaxArcs];
    const int32_t n = ArcsOf(from, arcs);
    to.Clear();
    for (int32_t i = 0; i < n; ++i) to.Append(arcs[i]);
}

// Both crossings of the line through the origin along the direction, nearer
// first along it; false when it misses or only touches.
bool CrossLine(const Vector3& origin, const Vector3& direction, const Circle& circle, Vector3& near,
               Vector3& far) {
    Vector3 points[2];
    const Line line(Ground(origin), direction);
    // On false both outputs are left as they were, so the result has to be tested before near or
    // far is read.
    if (line.IntersectCircle(circle, points) != 2) return false;
    near = points[0];
    far = points[1];
    return true;
}

// The ray's crossings ahead of its origin: a touching ray has none.
int32_t CrossRay(const Vector3& origin, const Vector3& direction, const Circle& circle, Vector3 points[2]) {
    const Line ray(Ground(origin), direction);
    const int32_t count = ray.IntersectCircleWithin(circle, points);
    // Two nearly coincident points suggest a tangent. The unbounded line is asked as well, and the
    // pair is dropped when its two crossings coincide too.
    if (count == 2 && GroundDistance(points[0], points[1]) < 1e-5f) {
        Vector3 both[2];
        if (ray.IntersectCircle(circle, both) == 2 && GroundDistance(both[0], both[1]) < 1e-5f) return 0;
    }
    return count;
}

}  // namespace

// ---- TargetAssessment ---------------------------------------------------------

void TargetAssessment::SetUser(Player* player) {
    // The origin must already be set, because Refresh measures the reference distance from it.
    m_pUser = player;
    Refresh();
}

void TargetAssessment::Refresh() {
    if (!m_pUser) return;
    GetPlayerState(m_userPosition, m_userVelocity, m_pUser);
    m_referenceDistance = GroundDistance(m_userPosition, GetOrigin());
}

// Clears the results and the preferred angle but leaves user, origin, disc and mode alone, so a
// caller may set the mode before the reset inside Setup.
void TargetAssessment::Reset() {
    m_obstacleCount = 0;
    m_regionCount = 0;
    m_innerObstacle = 0;
    m_timeScale = 0.0f;
    m_preferredAngle = kUnsetLow;
    m_blocked.Clear();
    m_allowed.Clear();
    m_working.Clear();
    m_valid.Clear();
}

void TargetAssessment::GetPlayerState(Vector3& position, Vector3& velocity, const Player* player) const {
    position = Ground(player->GetPosition());
    position.w = 1.0f;
    // The velocity is the facing direction times the speed, so a player is taken to run the way he
    // faces. Points carry w = 1 and directions w = 0.
    velocity = Ground(player->GetOrientation()) * player->GetSpeed();
    velocity.w = 0.0f;
}

void TargetAssessment::AddCandidate(Player* player) {
    // Once the table is full, further opponents are ignored in team order.
    if (m_obstacleCount >= kMaxObstacles) return;
    Vector3 position, velocity;
    GetPlayerState(position, velocity, player);
    const float R = m_disc.radius;
    // The limit is measured from the rim to where the opponent stands, not to his reach. With R =
    // 4 m he is dropped when more than 4 + 6.4 = 10.4 m from the centre.
    if (GroundDistance(position, m_disc.centre) - R > kCandidateRange * R) return;
    Obstacle& record = m_obstacles[m_obstacleCount++];
    record.player = player;
    record.position = position;
    record.velocity = velocity;
    ComputeReach(record, kObstacleTimeFactor * m_timeScale, 1.0f);
    record.status = kUntested;
}

// Finds the farthest points the player can get to ahead and behind within the time, and takes the
// disc that spans the two. With v = 4, top speed 8, acceleration 4, braking -4 and 2 s, he gets 6
// m while speeding up plus 8 m at full speed, 14 m ahead; braking for the full 2 s brings him back
// to 0. The disc is then centred 7 m ahead with radius 7.
void TargetAssessment::ComputeReach(Obstacle& record, float t, float factor) const {
    const Player* player = record.player;
    const Vector3 velocity = Ground(record.velocity);
    float v = GroundLength(velocity);
    const float vmax = (player ? player->GetMaxSpeed() : Character::kTopSpeed) * GetReachSpeedFactor() * factor;
    // Keeps vmax - v from going negative, which would make the time to top speed negative.
    if (v > vmax) v = vmax;
    const float t1 = t + GetReactionTime(player);
    // Forward: accelerating to the top speed, then running at it.
    const float a = player ? player->GetSkillVarianceUpper() : 0.0f;
    // Time needed to reach top speed, limited to the time there is. Without an acceleration he
    // simply keeps his present speed throughout.
    float tau = a > 0.0f ? (vmax - v) / a : t1;
    if (tau > t1) tau = t1;
    if (tau < 0.0f) tau = 0.0f;
    const float sf = v * tau + a * tau * tau * 0.5f + (t1 - tau > 0.0f ? t1 - tau : 0.0f) * vmax;
    // Backward: braking, then running back at the top speed.
    const float b = player ? player->GetSkillVarianceLower() : 0.0f;
    // Time to go from v forwards to full speed backwards, so braking and the turn back are one
    // uniform acceleration. The distance sb turns negative once he ends up behind his start.
    float tau2 = b < 0.0f ? (-vmax - v) / b : t1;
    if (tau2 > t1) tau2 = t1;
    if (tau2 < 0.0f) tau2 = 0.0f;
    const float sb = v * tau2 + b * tau2 * tau2 * 0.5f - (t1 - tau2 > 0.0f ? t1 - tau2 : 0.0f) * vmax;
    // A player almost at rest has no usable running direction, so the disc is laid along the way
    // he faces.
    Vector3 u = velocity.LengthSquared() < 1e-5f ? GroundUnit(player ? player->GetOrientation() : Vector3(1, 0, 0))
                                                 : GroundUnit(velocity);
    record.reach.centre = Ground(record.position) + u * ((sf + sb) * 0.5f);
    record.reach.centre.w = 1.0f;
    float radius = (sf - sb) * 0.5f;
    // The obstacle factor is the opponents'; the user's own disc is his
    // reach as it stands.
    if (player != m_pUser) radius *= GetObstacleFactor();
    // Added after the obstacle factor, so an opposing keeper's extra reach is not scaled by it.
    if (player && m_pUser && player->IsKeeper() && player->GetTeamIndex() != m_pUser->GetTeamIndex())
        radius += PassAssessment::kKeeperReach;
    record.reach.radius = radius;
}

void TargetAssessment::RefreshTargetDisc() {
    if (!m_pUser) return;
    Obstacle own;
    own.player = m_pUser;
    own.position = m_userPosition;
    own.velocity = m_userVelocity;
    // Uses the time scale, so the flight time has to be updated before this call; otherwise the
    // disc belongs to an earlier pass.
    ComputeReach(own, m_timeScale, GetOwnReachFactor());
    m_disc = own.reach;
    // The end point keeps the centre from before the stretch. The forward arc and the gain towards
    // goal are measured from it, not from the shifted centre.
    m_endPoint = m_disc.centre;
    m_stretchShift = 0.0f;

    // The stretch along the pass line: the receiver can meet the ball
    // earlier on the near side, and run on to it on the far side.
    const Vector3 origin = Ground(GetOrigin());
    const float D = GroundDistance(origin, m_disc.centre);
    if (m_timeScale > 0.0f && m_referenceDistance > 0.0f && D > 0.0f) {
        const float R = m_disc.radius;
        const float a = m_pUser->GetTopSpeed() * GetReachSpeedFactor();
        // Mean speed of the ball over the reference distance. That distance is overwritten at the
        // end of this method, so it has to be read before then.
        const float V = m_referenceDistance / m_timeScale;
        const float m = R < D ? R : D;
        const float t = m / V;
        // How far the receiver runs while the ball crosses the near part of the disc, capped at
        // one radius.
        const float s = a * t < R ? a * t : R;
        if (D > R - s) {
            // Example: D = 20, R = 5, a = 8 and V = 16 give t = 0.3125 and s = 2.5. The near edge
            // becomes 20 - 0.83 - 2.5 = 16.67 and the far edge 20 + 7.5 = 27.5. The disc that
            // spanned 15 to 25 m now has its centre at 22.08 and radius 5.42.
            const float near = D - (m - R + s) * a / (a + V) + (s - R);
            float far = D + (R + a * t < kStretchFar * R ? R + a * t : kStretchFar * R);
            // A ball no faster than the receiver gives him the full stretch on the far side.
            if (V <= a) far = D + kStretchFar * R;
            const Vector3 u = GroundUnit(m_disc.centre - origin);
            m_disc.centre = origin + u * ((near + far) * 0.5f);
            m_disc.centre.w = 1.0f;
            m_disc.radius = (far - near) * 0.5f;
            m_stretchShift = (near + far) * 0.5f - D;
        }
    }
    // The intervals, the tolerance angle and the ground lane speed use the distance to the
    // stretched disc from here on.
    m_referenceDistance = GroundDistance(origin, m_disc.centre);
}

void TargetAssessment::TestCandidates() {
    for (int32_t i = 0; i < m_obstacleCount; ++i) {
        Obstacle& obstacle = m_obstacles[i];
        // The slot is filled in place but kept only when the count advances, so an opponent whose
        // circle does not cross leaves it to be overwritten by the next one.
        Region& region = m_regions[m_regionCount];
        if (IntersectCircles(m_disc, obstacle.reach, &region.crossing) == 2) {
            obstacle.status = kCuts;
            // Points into the obstacle array, so it holds until CollectObstacles refills that
            // array.
            region.obstacle = &obstacle;
            ++m_regionCount;
        } else {
            // Also reached when one circle lies wholly inside the other. Those cases are caught by
            // m_innerObstacle and BlockIfSwallowed.
            obstacle.status = kClear;
        }
    }
}

void TargetAssessment::BuildAllowedArcs() {
    m_allowed.Clear();
    m_allowed.AddComplement(m_blocked, m_preferredAngle);
}

bool TargetAssessment::MakeOptionAtArc(const Arc& arc, bool towardsGoal, PassOption& out) const {
    // Written as negated comparisons so that a NaN is refused too; the distance is a divisor just
    // below.
    if (!(arc.GetWidth() > 0.0f) || !(m_referenceDistance > 0.0f)) return false;
    const float metres = HasPreferredAngle() ? kToleranceWithAngle : kToleranceWithout;
    // At 20 m the 4 m margin gives about 11.5 degrees, and the 1 m margin used with a preferred
    // angle about 2.9.
    const float degrees = metres / m_referenceDistance * kRadiansToDegrees;
    float angle;
    // A preferred angle wins over the heading to the goal, and that over the middle of the arc.
    if (HasPreferredAngle()) {
        angle = m_preferredAngle;
    } else if (towardsGoal) {
        angle = Heading(GetAttackedGoalCentre() - m_disc.centre);
    } else {
        angle = arc.GetMidAngle();
    }
    angle = arc.ClosestInside(degrees * kDegreesToRadians, angle);
    out.target = PointAtAngle(angle);
    const Vector3 origin = GetOrigin();
    out.value = GroundDistance(out.target, origin);
    out.angle = Heading(out.target - origin);
    // A full circle stands for no limit on the direction; Evaluate later replaces it with the free
    // arc around the option where the interval list applies.
    out.arc = Arc::FullCircle();
    out.time = GetAiTime();
    return true;
}

Vector3 TargetAssessment::PointAtAngle(float angle) const {
    Vector3 point = m_disc.centre + Direction(angle) * m_disc.radius;
    point.y = 0.0f;
    point.w = 1.0f;
    return point;
}

float TargetAssessment::ScaleToPitch(float x) const { return x * (PitchHalfLength() - kOffPitchInset); }

float TargetAssessment::AngleAroundCentre(const Vector3& point) const { return Heading(point - m_disc.centre); }

void TargetAssessment::BlockRimBetween(const Vector3& p, const Vector3& q) {
    // The arc runs from p to q in the sense of growing angle. Swapping the two points would block
    // the opposite part of the rim.
    m_blocked.AddMerged(Arc(AngleAroundCentre(p), AngleAroundCentre(q)), 0.0f);
}

void TargetAssessment::BlockWholeRim() {
    // Clearing first leaves the full circle as the first arc, the one place where
    // IsWholeRimBlocked looks.
    m_blocked.Clear();
    m_blocked.Append(Arc::FullCircle());
}

bool TargetAssessment::IsWholeRimBlocked() const {
    Arc first;
    return m_blocked.GetArcs(&first, 1) > 0 && first.IsFullCircle();
}

void TargetAssessment::CollectObstacles() {
    m_obstacleCount = 0;
    m_regionCount = 0;
    m_innerObstacle = 0;
    const Team* team = m_pUser ? m_pUser->GetTeam() : nullptr;
    const Team* opponents = team ? team->GetOpponent() : nullptr;
    if (!opponents) return;
    for (int32_t i = 0; i < opponents->GetPlayerCount(); ++i) {
        Player* player = opponents->GetPlayer(i);
        if (!player || !AcceptsPlayer(player)) continue;
        const int32_t before = m_obstacleCount;
        AddCandidate(player);
        // AddCandidate returns nothing, so an unchanged count is the sign that the player was
        // refused. Once one inner obstacle is known, the test below is no longer needed.
        if (m_obstacleCount == before || m_innerObstacle) continue;
        const Obstacle& taken = m_obstacles[m_obstacleCount - 1];
        // True when his reach lies entirely within the disc, such as radius 2 at 3 m from the
        // centre of a disc of 6. It cuts no rim and so blocks no arc, and the flag is what stops
        // the pass straight to the receiver.
        if (GroundDistance(taken.reach.centre, m_disc.centre) < m_disc.radius - taken.reach.radius)
            m_innerObstacle = 1;
    }
}

void TargetAssessment::CopyBlockedToWorking() { CopyArcs(m_blocked, m_working); }

// ---- OptionAssessment ---------------------------------------------------------

void OptionAssessment::Reset() {
    TargetAssessment::Reset();
    m_groundCount = 0;
    m_throughCount = 0;
}

void OptionAssessment::SetMode(int32_t classId, bool lofted) {
    switch (classId) {
        case CLASS_PAAIRPASS:
        case CLASS_PAKNOCKDOWN:
        case CLASS_PAKEEPERAIRPASS:
        case CLASS_PASETPIECEAIRPASS:
        case CLASS_PATHROWIN: m_mode = lofted ? kLofted : kGround; break;
        case CLASS_PAGROUNDPASS:
        case CLASS_PAKEEPERGROUNDPASS:
        case CLASS_PASETPIECEGROUNDPASS: m_mode = kGround; break;
        case CLASS_PATHROUGHGROUNDPASS: m_mode = kThrough; break;
        // Any other class leaves the mode as it was.
        default: break;
    }
}

float OptionAssessment::CommonTimingShape(const Player* passer) {
    float shape = 0.0f;
    if (passer) {
        const uint8_t position = passer->GetPositionCode();
        // The position gives up to 0.5 and the two skills up to 0.25 each if they run from 0 to 1.
        // Code 5 with accuracy 0.8 and vision 0.6 gives 0.25 + 0.2 + 0.15 = 0.6.
        shape = position == 3 || position == 4 ? 0.5f : position == 5 ? 0.25f : 0.0f;
    }
    return shape + 0.25f * Ability(passer, kPassingAccuracy) + 0.25f * Ability(passer, kPassingVision);
}

float OptionAssessment::GetFlightTime(float distance) const {
    const Player* passer = GetPasser();
    // Common timing 1 selects the air pass curve; any other value selects the ground curve, with
    // the through variant chosen by the mode.
    if (m_commonTiming != 1) return GroundPassTimeFor(passer, m_mode == kThrough, distance, 0.0f);
    return AirPassFlightTime(CommonTimingShape(passer), distance, FramesPerSecond());
}

void OptionAssessment::MakeOptions() {
    // The lofted mode passes both tests and fills both lists; the other two modes fill one each.
    if (m_mode != kGround) MakeThroughOptions();
    if (m_mode != kThrough) MakeGroundOptions();
}

Vector3 TargetAssessment::GetAttackedGoalCentre() const {
    const Team* team = m_pUser ? m_pUser->GetTeam() : nullptr;
    const Pitch* pitch = Pitch::m_pInstance;
    const int32_t end = team ? team->GetPitchEnd() : 0;
    // The goal attacked is the one at the other end from the team's own. Without a pitch, end 0
    // attacks towards +x.
    const float x = pitch ? pitch->GetGoal(1 - end).GetGoalLineX() : (end == 0 ? kPitchHalfLength : -kPitchHalfLength);
    return Vector3(x, 0.0f, 0.0f, 1.0f);
}

Arc OptionAssessment::GetForwardArc() const {
    const Vector3 end = GetEndPoint();
    const float g = Heading(GetAttackedGoalCentre() - end);
    const Arc goalArc(WrapAngleAdd(g, -kGoalCone), WrapAngleAdd(g, kGoalCone));
    const Team* team = m_pUser ? m_pUser->GetTeam() : nullptr;
    const float h = team && team->GetPitchEnd() == 1 ? kPi : 0.0f;
    const Arc playArc(WrapAngleAdd(h, -kPlayCone), WrapAngleAdd(h, kPlayCone));
    // When the cones share nothing, the goal's cone is used alone, so a receiver who has to turn
    // back towards the goal still has a forward arc.
    if (!goalArc.Overlaps(playArc)) return goalArc;
    Arc first, second;
    goalArc.Intersection(playArc, &first, &second);
    // Example: a goal heading of 100 degrees gives a cone of 40 to 160, and play along 0 gives -70
    // to 70. They share 40 to 70, which is widened about its middle, 55, to 30 to 80. The second
    // piece can be ignored, as cones of 120 and 140 degrees cannot overlap twice.
    if (first.GetWidth() < kNarrowestForward) first.SetWidthAroundMid(kNarrowestForward);
    return first;
}

bool OptionAssessment::AppendOption(const PassOption& option, bool through) {
    PassOption* list = through ? m_through : m_ground;
    int32_t& count = through ? m_throughCount : m_groundCount;
    // A full list refuses the option and leaves the earlier ones unchanged.
    if (count >= kMaxOptions) return false;
    list[count] = option;
    list[count].owner = this;
    ++count;
    return true;
}

bool OptionAssessment::MakeOptionFromArc(const Arc& arc, bool towardsGoal, bool through) {
    PassOption option;
    if (!MakeOptionAtArc(arc, towardsGoal, option)) return false;
    return AppendOption(option, through);
}

void OptionAssessment::MakeGroundOptions() {
    // The allowed rim arcs that are also valid pass directions.
    ArcSet clipped;
    Arc allowed[kMaxArcs], valid[kMaxArcs];
    const int32_t na = ArcsOf(m_allowed, allowed);
    const int32_t nv = ArcsOf(m_valid, valid);
    for (int32_t i = 0; i < na; ++i)
        for (int32_t j = 0; j < nv; ++j) {
            Arc pieces[2];
            // Two arcs of a circle can overlap in two separate pieces, so both are examined; an
            // unused piece has no width and is skipped.
            allowed[i].Intersection(valid[j], &pieces[0], &pieces[1]);
            for (const Arc& piece : pieces) {
                if (!(piece.GetWidth() > 0.0f)) continue;
                if (HasPreferredAngle())
                    clipped.InsertByDistance(piece, m_preferredAngle);
                else
                    clipped.InsertByWidth(piece);
            }
        }
    Arc arcs[kMaxArcs];
    const int32_t n = ArcsOf(clipped, arcs);
    int32_t made = 0;
    // An arc that yields no option does not use up the limit; the loop goes on to the next one.
    for (int32_t i = 0; i < n && made < kOptionsPerList; ++i)
        if (MakeOptionFromArc(arcs[i], false, false)) ++made;
}

void OptionAssessment::MakeThroughOptions() {
    ArcSet free;
    // Works from the complement of the blocked arcs directly, without the cut against m_valid that
    // the ground options make, and asks for points towards the goal.
    free.AddComplement(m_blocked, m_preferredAngle);
    Arc arcs[kMaxArcs];
    const int32_t n = ArcsOf(free, arcs);
    int32_t made = 0;
    for (int32_t i = 0; i < n && made < kOptionsPerList; ++i)
        if (MakeOptionFromArc(arcs[i], true, true)) ++made;
}

const PassOption* OptionAssessment::GetReceiverOption() const {
    // In lofted mode the through list comes first and the ground list is the fallback.
    if (m_mode != kGround && m_throughCount > 0) return &m_through[0];
    if (m_mode != kThrough && m_groundCount > 0) return &m_ground[0];
    return nullptr;
}

Vector3 OptionAssessment::GetTargetTowardsGoal(float& gain) const {
    const Vector3 goal = GetAttackedGoalCentre();
    float g = Heading(goal - m_disc.centre);
    // The heading is fitted to the valid arcs, which were taken before opponents were added, so
    // this point ignores them.
    g = m_valid.SnapAngle(g, 0.0f);
    const Vector3 target = PointAtAngle(g);
    // Metres gained on the goal against the unstretched end point: from 30 m to 24 m is a gain of
    // 6, and a point farther away gives a negative value.
    gain = GroundDistance(goal, GetEndPoint()) - GroundDistance(goal, target);
    return target;
}

// ---- PassAssessment -----------------------------------------------------------

int32_t PassAssessment::CommonTimingFor(const PaPass* pass) {
    return pass && pass->IsA(CLASS_PAGROUNDPASS) ? 0 : 1;
}

PassAssessment* PassAssessment::CreateFor(PaPass* pass, Player* receiver, BallUserTactics* context, float power,
                                          int32_t commonTiming) {
    // The caller owns the returned object. The mode goes in before Update because it decides which
    // curve and which lists are used, and Setup does not reset it.
    PassAssessment* assessment = new PassAssessment(context);
    if (pass) assessment->SetMode(pass->GetClassRecord().GetId(), PassIsLofted(*pass));
    assessment->Setup(pass, receiver, commonTiming, power);
    assessment->Update();
    return assessment;
}

void PassAssessment::Reset() {
    OptionAssessment::Reset();
    m_intervals.Reset();
}

void PassAssessment::SetOrigin(const Vector3& origin) {
    m_origin = Ground(origin);
    m_origin.w = 1.0f;
}

Vector3 PassAssessment::FindPasserOrigin() const {
    if (m_pPass) return PassStart(*m_pPass);
    // At a set piece the pass starts from the ball, not from wherever the taker happens to stand
    // in his run-up.
    if (InSetPiece()) return Ground(BallPosition());
    const Player* passer = GetPasser();
    return passer ? Ground(passer->GetPosition()) : m_origin;
}

void PassAssessment::Setup(PaPass* pass, Player* receiver, int32_t commonTiming, float power) {
    // Comes first because it clears the preferred angle and the lists that the rest of the set-up
    // builds on.
    Reset();
    m_pPass = pass;
    if (pass)
        SetOrigin(PassStart(*pass));
    else if (m_pContext)
        SetOrigin(m_pContext->GetMemory().GetBallUsePoint());
    else if (GetPasser())
        SetOrigin(GetPasser()->GetPosition());
    if (pass)
        PassRange(*pass, m_range[0], m_range[1]);
    else
        m_range[0] = 0.0f, m_range[1] = 9e20f;
    m_stickArc = Arc::FullCircle();
    // Taken after m_origin is set, since that is the fallback when there is neither a pass, a set
    // piece nor a passer.
    m_passerOrigin = FindPasserOrigin();
    m_passerOrigin.w = 1.0f;
    if (receiver) {
        SetUser(receiver);
    } else {
        m_pUser = nullptr;
        // A reference distance of 0 is what Update and Evaluate test before giving up and blocking
        // the whole rim.
        m_referenceDistance = 0.0f;
    }
    m_commonTiming = commonTiming < 0 ? CommonTimingFor(pass) : commonTiming;
    m_preferredAngle = kUnsetLow;
    Refresh();
    SetPower(power);
}

void PassAssessment::SetPower(float power) {
    // Exactly -1 asks for the lead of the pass itself. The value is in seconds until the ball is
    // played.
    if (power == -1.0f) power = m_pPass ? PassLead(*m_pPass) : 0.0f;
    // Too short a lead is replaced by the time the passer needs to run to the ball, with the
    // minimum as the floor.
    if (power < kMinimumPower) {
        const Player* passer = GetPasser();
        const float run = passer ? GroundDistance(passer->GetPosition(), BallPosition()) / kRunToBallSpeed : 0.0f;
        power = run > kMinimumPower ? run : kMinimumPower;
    }
    m_power = power;
}

Player* PassAssessment::GetPasser() const {
    if (m_pContext) return m_pContext->GetPlayer();
    return m_pPass ? m_pPass->GetPlayer() : nullptr;
}

float PassAssessment::GetObstacleFactor() const {
    return m_pPass && m_pPass->IsA(CLASS_PAAIRPASS) ? kLoftedObstacleFactor : 1.0f;
}

float PassAssessment::GetFlightTime(float distance) const {
    const Player* passer = GetPasser();
    const PlayerBehaviour* activity = passer ? passer->GetActivity() : nullptr;
    if (activity && activity->IsA(CLASS_PATHROWIN)) {
        const bool high = m_pPass && PassThrowsHigh(*m_pPass);
        // A throw-in is recognised by what the passer is doing, not by the class of the pass, and
        // its flight is limited to one second.
        const float t = ThrowInFlightTime(distance, high);
        return t < 1.0f ? t : 1.0f;
    }
    return OptionAssessment::GetFlightTime(distance);
}

float PassAssessment::GetReactionTime(const Player* player) const {
    // The receiver's remaining run-up from the input layer, clamped to
    // 0..power: the input layer keeps none yet, so it is 0.
    (void)player;
    return 0.0f;
}

void PassAssessment::GetPlayerState(Vector3& position, Vector3& velocity, const Player* player) const {
    if (m_pContext && player) {
        PlayerPositionMemory& memory = m_pContext->GetMemory();
        const int32_t side = player->GetTeamIndex();
        const int32_t index = player->GetIndex();
        // With a context, the position and velocity are those the ball user remembers, carried
        // ahead by the memory's lookahead. A player without a valid record falls through to his
        // real state.
        if (side >= 0 && index >= 0 && index < PlayerPositionMemory::kPlayersPerSide &&
            memory.GetRecord(side, index).valid) {
            memory.GetPerceivedState(position, velocity, index, side, memory.GetLookahead());
            position = Ground(position);
            position.w = 1.0f;
            velocity = Ground(velocity);
            velocity.w = 0.0f;
            return;
        }
    }
    TargetAssessment::GetPlayerState(position, velocity, player);
}

bool PassAssessment::AcceptsPlayer(const Player* player) const {
    if (!m_pContext) return true;
    const int32_t side = player->GetTeamIndex();
    const int32_t index = player->GetIndex();
    if (side < 0 || index < 0 || index >= PlayerPositionMemory::kPlayersPerSide) return false;
    // Opponents without a valid record are left out altogether, so one the ball user does not know
    // about blocks nothing.
    return m_pContext->GetMemory().GetRecord(side, index).valid != 0;
}

void PassAssessment::ComputeReach(Obstacle& record, float t, float factor) const {
    TargetAssessment::ComputeReach(record, t, factor);
    // Where he is by the time the ball is played.
    const float lead = m_power - GetReactionTime(record.player);
    // Moves the centre and leaves the radius alone: at 5 m/s with 0.4 s until the ball is played,
    // the disc shifts 2 m along the run.
    record.reach.centre = record.reach.centre + Ground(record.velocity) * lead;
}

bool PassAssessment::IsValid() const {
    if (!m_pUser || m_pUser->IsHurt()) return false;
    const PlayerBehaviour* activity = m_pUser->GetActivity();
    return !(activity && activity->IsA(CLASS_PATACKLED));
}

bool PassAssessment::FitToSector() {
    m_savedDisc = m_disc;
    PassRegionSolver::Disc target;
    target.centre = m_disc.centre;
    target.radius = m_disc.radius;
    PassRegionSolver solver;
    solver.Init(&target, m_passerOrigin, m_secondStickArc.GetStart(), m_secondStickArc.GetEnd(), m_range[0],
                m_range[1], m_userPosition);
    // With no solution the disc keeps its old shape and the blocked rim carries the failure, so a
    // caller may ignore the return value.
    if (!solver.Solve()) {
        BlockWholeRim();
        return false;
    }
    m_disc.centre = solver.GetBest().centre;
    m_disc.centre.w = 1.0f;
    m_disc.radius = solver.GetBest().radius;
    return true;
}

void PassAssessment::FitToRegion() {
    // Without a pass, Setup leaves the range open and the stick arc a full circle, so there is
    // nothing to fit to.
    if (!m_pPass) return;
    PassRegionSolver::Disc target;
    target.centre = m_disc.centre;
    target.radius = m_disc.radius;
    PassRegionSolver solver;
    solver.Init(&target, m_origin, m_stickArc.GetStart(), m_stickArc.GetEnd(), m_range[0], m_range[1],
                m_userPosition);
    if (!solver.Solve()) {
        BlockWholeRim();
        return;
    }
    m_disc.centre = solver.GetBest().centre;
    m_disc.centre.w = 1.0f;
    m_disc.radius = solver.GetBest().radius;
}

void PassAssessment::BlockOutsideForwardArc() {
    const Arc forward = GetForwardArc();
    const Vector3 end = Ground(GetEndPoint());
    Vector3 one[2], two[2];
    // Both rays start at the unstretched end point, which may lie outside the shifted disc; the
    // number of crossings tells which case applies.
    const int32_t n1 = CrossRay(end, Direction(forward.GetStart()), m_disc, one);
    const int32_t n2 = CrossRay(end, Direction(forward.GetEnd()), m_disc, two);
    if (n1 == 1) {
        // The end point lies inside the disc.
        if (n2 >= 1) BlockRimBetween(two[n2 - 1], one[0]);
        return;
    }
    // From outside, a ray crosses near side first. Near to far blocks the part before the arc's
    // start, and far to near on the next line the part after its end.
    if (n1 == 2) BlockRimBetween(one[0], one[1]);
    if (n2 == 2) BlockRimBetween(two[1], two[0]);
    // When neither edge touches the disc, it lies wholly inside or wholly outside the arc, and the
    // heading to its centre decides which.
    if (n1 == 0 && n2 == 0 && !forward.Contains(Heading(m_disc.centre - end))) BlockWholeRim();
}

void PassAssessment::BlockOffPitchRim(bool nearLines) {
    const float halfLength = PitchHalfLength();
    const float halfWidth = PitchHalfWidth();
    float zb = halfWidth - kOffPitchInset;
    float xPlus = ScaleToPitch(1.0f);
    float xMinus = -xPlus;
    if (nearLines && m_pUser) {
        const Vector3 p = m_userPosition;
        // With a half width of 34 the line normally stands at 32. A receiver at |z| = 33.2 moves
        // it to 32.7, so a man close to the touchline can still be played to. Both side lines move
        // together, while the two end lines are moved separately.
        const float z = std::fabs(p.z) - kNearLineSlack;
        if (z > halfWidth - kOffPitchInset && z < halfWidth) zb = z;
        if (p.x - kNearLineSlack > halfLength - kOffPitchInset && p.x - kNearLineSlack < halfLength)
            xPlus = p.x - kNearLineSlack;
        if (p.x + kNearLineSlack < -(halfLength - kOffPitchInset) && p.x + kNearLineSlack > -halfLength)
            xMinus = p.x + kNearLineSlack;
    }
    const float R = m_disc.radius;
    const Vector3& C = m_disc.centre;
    // Each line with the sign of the side it bounds: the far side is where
    // the coordinate times the sign exceeds the line's.
    struct Bound {
        float line;
        bool alongZ;
    };
    const Bound bounds[4] = {{zb, true}, {-zb, true}, {xPlus, false}, {xMinus, false}};
    for (const Bound& bound : bounds) {
        const float c = bound.alongZ ? C.z : C.x;
        // Tells which side of the line is off the pitch, so the same test serves opposite lines.
        const float sign = bound.line >= 0.0f ? 1.0f : -1.0f;
        // Wholly beyond the line.
        if (sign * (c - bound.line) >= R) {
            BlockWholeRim();
            return;
        }
        // The line does not cut the disc, so it blocks nothing.
        if (!(bound.line > c - R && bound.line < c + R)) continue;
        const float k = (bound.line - c) / R;
        Arc far;
        if (bound.alongZ) {
            const float theta = std::asin(k < -1.0f ? -1.0f : k > 1.0f ? 1.0f : k);
            far = sign > 0.0f ? Arc(WrapAngleAdd(theta, 0.0f), WrapAngleAdd(kPi - theta, 0.0f))
                              : Arc(WrapAngleAdd(kPi - theta, 0.0f), WrapAngleAdd(theta, 0.0f));
        } else {
            // Along x the blocked part is centred on angle 0 for the positive line: k = 0.5 gives
            // 60 degrees, so -60 to 60 is blocked. The negative line takes the arc through 180
            // degrees instead.
            const float theta = ArcCos(k);
            far = sign > 0.0f ? Arc(WrapAngleAdd(-theta, 0.0f), theta) : Arc(theta, WrapAngleAdd(-theta, 0.0f));
        }
        m_blocked.AddMerged(far, 0.0f);
    }
}

void PassAssessment::BlockBeyondReceiver() {
    const Vector3 receiver = Ground(m_userPosition);
    const Vector3 u = GroundUnit(receiver - m_origin);
    // A receiver standing on the origin gives no direction, so no lane is blocked.
    if (u.LengthSquared() <= 0.0f) return;
    const Vector3 n(-u.z, 0.0f, u.x, 0.0f);
    const Vector3 first = receiver - n * kBeyondHalfWidth;
    const Vector3 second = receiver + n * kBeyondHalfWidth;
    Vector3 near1, far1, near2, far2;
    // If either edge of the lane fails to cut the disc, nothing is blocked.
    if (!CrossLine(m_origin, GroundUnit(first - m_origin), m_disc, near1, far1)) return;
    if (!CrossLine(m_origin, GroundUnit(second - m_origin), m_disc, near2, far2)) return;
    // The far crossings enclose the rim straight behind the receiver, which pushes a through ball
    // to one side of him. The edges fan out from the origin: 2 m each side at 20 m has grown to 3
    // m at 30 m.
    BlockRimBetween(far1, far2);
}

void PassAssessment::CarryIntervalArcs() {
    Arc arcs[kMaxArcs];
    const int32_t n = ArcsOf(m_intervals.GetBlockedArcs(), arcs);
    for (int32_t i = 0; i < n; ++i) {
        const Arc& arc = arcs[i];
        if (arc.IsFullCircle()) {
            BlockWholeRim();
            return;
        }
        Vector3 na, fa, nb, fb;
        const bool a = CrossLine(m_origin, Direction(arc.GetStart()), m_disc, na, fa);
        const bool b = CrossLine(m_origin, Direction(arc.GetEnd()), m_disc, nb, fb);
        // A shadow seen from the origin with both edges on the disc covers one piece of the near
        // rim and one of the far rim. The order of the points keeps the open flanks out of the
        // block.
        if (a && b) {
            BlockRimBetween(nb, na);
            BlockRimBetween(fa, fb);
        } else if (a) {
            // With just the starting edge on the disc, the shadow covers everything on the later
            // side of that edge; the branch below is its mirror image.
            BlockRimBetween(fa, na);
        } else if (b) {
            BlockRimBetween(nb, fb);
        } else if (arc.Contains(Heading(m_disc.centre - m_origin))) {
            BlockWholeRim();
            return;
        }
    }
}

void PassAssessment::GetFlightWindow(float& from, float& to) const {
    from = to = 0.0f;
    // A window of 0 to 0 means the ball is in reach all the way, as for ground timing.
    if (m_commonTiming != 1 || !(m_timeScale > 0.0f)) return;
    const float T = m_timeScale;
    float y0 = BallPosition().y;
    // Capping the start height keeps the constant term of the equation below from going negative,
    // so a ball starting higher counts as leaving reach at once.
    if (y0 > kReachHeight) y0 = kReachHeight;
    const float D = GroundDistance(m_origin, m_disc.centre);
    const float vh = D / T;
    // The upward speed that brings the ball down to its own radius after T seconds. With y0 = 0, T
    // = 2 and D = 30, leaving the radius aside, vy = 9.81 and vh = 15. The ball is above 2 m from
    // 0.23 s to 1.77 s, so the window is about 3.5 to 26.5 m.
    const float vy = (BallPhysics::kRadius - y0) / T + kHalfGravity * T;
    if (vy < 0.0f) return;
    // 4.905 t^2 - vy t + (2 - y0) = 0: when the ball passes the reach height.
    const float disc = vy * vy - 4.0f * kHalfGravity * (kReachHeight - y0);
    // A flight whose top stays below the reach height leaves the window empty.
    if (disc < 0.0f) return;
    const float root = std::sqrt(disc);
    const float t1 = (vy - root) / (2.0f * kHalfGravity);
    const float t2 = (vy + root) / (2.0f * kHalfGravity);
    from = vh * t1;
    to = vh * t2;
}

void PassAssessment::Update() {
    m_blocked.Clear();
    m_allowed.Clear();
    m_working.Clear();
    m_valid.Clear();
    m_groundCount = m_throughCount = 0;
    // Must precede the disc, whose size and stretch both depend on the time scale.
    UpdateFlightTime();
    RefreshTargetDisc();
    // Nothing to time the pass by: no option rather than a division by zero.
    if (!(m_timeScale > 0.0f) || !(m_referenceDistance > 0.0f)) {
        BlockWholeRim();
        CopyBlockedToWorking();
        return;
    }
    FitToSector();
    Vector3 aim;
    // Measured around the fitted centre, hence after FitToSector, which may move it.
    if (m_pPass && PassAimPoint(*m_pPass, aim)) m_preferredAngle = Heading(aim - m_disc.centre);
    if (m_mode == kThrough) BlockOutsideForwardArc();
    BlockOffPitchRim(true);
    if (m_pPass && m_pPass->GetClassRecord().GetId() == CLASS_PATHROUGHGROUNDPASS) BlockBeyondReceiver();
    FitToRegion();
    // Freezes the blocks that come from the geometry alone. Valid directions are read from this
    // copy, and MakeGroundOptions compares against it to see whether opponents added anything.
    CopyBlockedToWorking();
    m_valid.AddComplement(m_working, m_preferredAngle);
    Evaluate();
}

void PassAssessment::SetUpIntervals() {
    const float R = m_disc.radius;
    const float reference = m_referenceDistance;
    float from, to;
    GetFlightWindow(from, to);
    Arc search = Arc::FullCircle();
    // When the disc does not enclose the origin, the search is limited to the angle it fills,
    // within 45 to 180 degrees. R = 5 at D = 20 fills 29 degrees and is raised to 45; R = 10 fills
    // 60 and stays.
    if (R < reference) {
        const float D = GroundDistance(m_origin, m_disc.centre);
        float width = 2.0f * std::asin(D > R ? R / D : 1.0f);
        if (width < kPi * 0.25f) width = kPi * 0.25f;
        if (width > kPi) width = kPi;
        const float middle = Heading(m_disc.centre - m_origin);
        search = Arc(WrapAngleAdd(middle, -width * 0.5f), WrapAngleAdd(middle, width * 0.5f));
    }
    float speed = kDefaultBallSpeed;
    if (m_mode != kLofted) {
        // The minimum time keeps a very short pass from giving an extreme lane speed.
        const float t = GroundPassTimeFor(GetPasser(), m_mode == kThrough, reference, kLaneMinimumTime);
        if (t > 0.0f) speed = reference / t;
    }
    m_intervals.Init(m_pContext, search, from, to, m_pUser, reference, speed);
}

void PassAssessment::BlockIfSwallowed() {
    const float R = m_disc.radius;
    for (int32_t i = 0; i < m_obstacleCount; ++i) {
        const Circle& reach = m_obstacles[i].reach;
        // Such an opponent encloses the disc without crossing its rim, so TestCandidates records
        // no region for him. Example: reach 7 against R = 4 blocks all when the centres are less
        // than 3 m apart.
        if (reach.radius > R && GroundDistance(reach.centre, m_disc.centre) < reach.radius - R) {
            BlockWholeRim();
            return;
        }
    }
}

void PassAssessment::BlockRegions() {
    for (int32_t i = 0; i < m_regionCount; ++i) {
        const CircleCrossing& crossing = m_regions[i].crossing;
        const float a1 = AngleAroundCentre(crossing.points[0]);
        const float a2 = AngleAroundCentre(crossing.points[1]);
        const float b = AngleAroundCentre(crossing.circles[1].centre);
        // The crossings split the rim in two, and the part facing the opponent is the one he
        // covers. With crossings at 40 and 320 degrees and him at 0, the arc 40 to 320 misses him,
        // so 320 to 40 is blocked.
        const Arc forward(a1, a2);
        m_blocked.AddMerged(forward.Contains(b) ? forward : Arc(a2, a1), 0.0f);
    }
}

void PassAssessment::Evaluate() {
    // Cleared again here because the stick-driven variant calls this method without going through
    // the Update above.
    m_groundCount = m_throughCount = 0;
    // Nothing to time the pass by: no option rather than a division by zero.
    if (!(m_timeScale > 0.0f) || !(m_referenceDistance > 0.0f)) {
        BlockWholeRim();
        return;
    }
    const float R = m_disc.radius;
    SetUpIntervals();
    CollectObstacles();
    BlockIfSwallowed();
    TestCandidates();
    // The directions from O the opponents cut off, for a pass along the
    // ground.
    if (m_commonTiming != 1 && R < m_referenceDistance) m_intervals.BuildBlockedArcs();
    BlockRegions();
    CarryIntervalArcs();
    // Has to follow all the blocking steps, since it takes the complement of whatever is blocked
    // at this moment.
    BuildAllowedArcs();
    // The largest int32 value puts no practical limit on the number of free arcs.
    if (R < m_referenceDistance) m_intervals.BuildFreeArcs(2147483647);
    MakeOptions();
    for (int32_t i = 0; i < m_throughCount; ++i) m_through[i].arc = m_intervals.FindFreeArc(m_through[i].angle);
    if (m_commonTiming == 0)
        for (int32_t i = 0; i < m_groundCount; ++i) m_ground[i].arc = m_intervals.FindFreeArc(m_ground[i].angle);
    OnOptionsMade();
}

void PassAssessment::MakeGroundOptions() {
    PassOption option;
    // Under common timing there is a single option: the pass's own aim point or, failing that, the
    // receiver. The rim arcs are not used.
    if (m_commonTiming == 1) {
        Vector3 aim;
        if (m_pPass && PassAimPoint(*m_pPass, aim)) {
            option.target = Ground(aim);
            option.target.w = 1.0f;
            option.value = GroundDistance(aim, m_origin);
            option.angle = Heading(aim - m_origin);
            option.time = GetAiTime();
            AppendOption(option, false);
        } else if (MakeReceiverOption(option)) {
            AppendOption(option, false);
        }
        return;
    }
    // The ball straight to the receiver is offered when no opponent's reach lies inside the disc
    // and the blocked arcs are still the geometric ones, so no opponent has cut the rim.
    if (!m_innerObstacle && SameArcs(m_blocked, m_working) && MakeReceiverOption(option)) AppendOption(option, false);
    OptionAssessment::MakeGroundOptions();
    if (m_groundCount == 0 && MakeSafeOption(option)) AppendOption(option, false);
}

void PassAssessment::MakeThroughOptions() { OptionAssessment::MakeThroughOptions(); }

bool PassAssessment::MakeReceiverOption(PassOption& out) const {
    if (!m_pUser) return false;
    const Vector3 q = Ground(m_userPosition);
    const float d = GroundDistance(m_passerOrigin, q);
    // The limits themselves are allowed. Range and sector are measured from the passer's origin,
    // while the option's value and angle are measured from the ball's.
    if (d < m_range[0] || d > m_range[1]) return false;
    if (!m_secondStickArc.Contains(Heading(q - m_passerOrigin))) return false;
    Vector3 p = KeepOnPitch(m_origin, q);
    // Keeping the point on the pitch may have moved it, so it must still lie inside the disc.
    if (!(GroundDistance(p, m_disc.centre) < m_disc.radius)) return false;
    p.y = 0.0f;
    p.w = 1.0f;
    out.target = p;
    out.value = GroundDistance(p, m_origin);
    out.angle = Heading(p - m_origin);
    out.arc = Arc::FullCircle();
    out.time = GetAiTime();
    return true;
}

bool PassAssessment::MakeSafeOption(PassOption& out) const {
    Arc first;
    // The geometry alone rules out each direction, so there is no fallback either.
    if (m_working.GetArcs(&first, 1) > 0 && first.IsFullCircle()) return false;
    const Vector3 u = GroundUnit(m_disc.centre - m_origin) * m_disc.radius;
    const Vector3 p(u.z, 0.0f, -u.x, 0.0f);
    // The near point of the disc and its two flanks; the far point is not considered.
    const Vector3 candidates[3] = {m_disc.centre - u, m_disc.centre - p, m_disc.centre + p};
    int32_t best = 0;
    float bestScore = -1.0f;
    for (int32_t i = 0; i < 3; ++i) {
        const Vector3 toCandidate = Ground(candidates[i] - m_origin);
        const float reach = toCandidate.LengthSquared();
        float score = 9e20f;
        for (int32_t j = 0; j < m_obstacleCount; ++j) {
            const Vector3 toObstacle = Ground(m_obstacles[j].position - m_origin);
            // An opponent farther from the origin than the candidate cannot stand in the way of
            // the ball and is ignored.
            if (!(toObstacle.LengthSquared() < reach)) continue;
            const float lengths = std::sqrt(toObstacle.LengthSquared() * reach);
            const float cosine = lengths > 0.0f ? toObstacle.Dot(toCandidate) / lengths : 1.0f;
            // Grows with the angle between opponent and pass: 10 degrees gives 0.015 and 60
            // degrees 0.5. The smallest value counts, and a candidate with nobody nearer keeps
            // 9e20.
            const float s = 1.0f - cosine;
            if (s < score) score = s;
        }
        // A strict comparison, so on a tie the earlier candidate wins; with no opponents about,
        // that is the near point.
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    Vector3 w = Ground(candidates[best] - m_origin);
    const float length = GroundLength(w);
    // Lengthens a pass that falls short of the range: 6 m with a minimum of 8 is scaled by 1.33.
    // KeepOnPitch comes after it and may shorten the pass again.
    if (length < m_range[0] && length > 0.0f) w = w * (m_range[0] / length);
    Vector3 point = KeepOnPitch(m_origin, m_origin + w);
    point.y = 0.0f;
    point.w = 1.0f;
    out.target = point;
    out.value = GroundDistance(point, m_origin);
    out.angle = Heading(point - m_origin);
    out.arc = Arc::FullCircle();
    out.time = GetAiTime();
    return true;
}

void PassAssessment::Retarget(const Vector3& origin, const Vector3& aimPoint, float power) {
    float preferred = kUnsetLow;
    const PlayerBehaviour* activity = m_pUser ? m_pUser->GetActivity() : nullptr;
    // Must be worked out before the reset, which clears the option counts tested here.
    if (activity && activity->IsA(CLASS_PRRECEIVER) && (m_groundCount > 0 || m_throughCount > 0))
        preferred = Heading(aimPoint - m_userPosition);
    Reset();
    SetOrigin(origin);
    // Follows SetOrigin so that the reference distance belongs to the new origin. The option lists
    // stay empty until the next evaluation.
    Refresh();
    SetPower(power);
    // The reset clears the angle; the one just taken from the aim stays.
    m_preferredAngle = preferred;
}

// ---- UserPassAssessment -------------------------------------------------------

void UserPassAssessment::SetupForStick(PaPass* pass, int32_t classId, bool lofted, Player* receiver,
                                       const Vector3& stick, float power) {
    SetMode(classId, lofted);
    Setup(pass, receiver, -1, power);
    // Half the width of the sector around the stick. A figure of 30 degrees with the stick at 90
    // accepts 60 to 120; no pass or an idle stick accepts all directions.
    const float figure = pass ? PassAngleFigure(*pass) : kPi;
    if (figure < kPi && GroundLength(stick) > 0.0f) {
        const float heading = Heading(stick);
        m_secondStickArc = Arc(WrapAngleAdd(heading, -figure), WrapAngleAdd(heading, figure));
    } else {
        m_secondStickArc = Arc::FullCircle();
    }
    if (receiver) {
        // FindTarget sizes the disc from the time scale, so this order matters.
        UpdateFlightTime();
        FindTarget();
    }
}

void UserPassAssessment::FindTarget() {
    m_blocked.Clear();
    m_working.Clear();
    m_valid.Clear();
    RefreshTargetDisc();
    if (!(m_timeScale > 0.0f) || !(m_referenceDistance > 0.0f)) {
        BlockWholeRim();
        CopyBlockedToWorking();
        return;
    }
    FitToSector();
    // Leaving here keeps m_valid empty, which is how IsValid learns that the receiver cannot be
    // reached.
    if (IsWholeRimBlocked()) {
        CopyBlockedToWorking();
        return;
    }
    if (m_mode == kThrough) BlockOutsideForwardArc();
    if (m_pPass && m_pPass->GetClassRecord().GetId() == CLASS_PATHROUGHGROUNDPASS) BlockBeyondReceiver();
    FitToRegion();
    CopyBlockedToWorking();
    m_valid.AddComplement(m_working, m_preferredAngle);
}

void UserPassAssessment::Update() {
    // Runs just the opponents' half; SetupForStick or Retarget must have prepared the disc and the
    // geometric blocks.
    if (IsValid()) Evaluate();
}

void UserPassAssessment::Retarget(const Vector3& origin, const Vector3& aimPoint, float power) {
    PassAssessment::Retarget(origin, aimPoint, power);
    UpdateFlightTime();
    FindTarget();
}

// Besides a fit receiver, at least one direction must be left by the geometry.
bool UserPassAssessment::IsValid() const { return PassAssessment::IsValid() && !m_valid.IsEmpty(); }

// ---- The human pass's receiver ---------------------------------------------------

int32_t UserBallUserTactics::ChooseHumanPassReceiver(PaPass* pass, const Vector3& stick, float power,
                                                     Vector3& target) {
    constexpr int32_t kAccepted = 3;
    constexpr float kTooClose = 2.5f;
    constexpr float kBestScore = 100.0f;
    Player* owner = GetPlayer();
    const Team* team = GetTeam();
    if (!owner || !team) return -1;
    // An idle stick gives a zero vector. No team-mate then passes the test for being in front, and
    // the result is -1.
    const Vector3 direction = GroundUnit(stick);

    // 1. The ball point, the stick's aim and the angle weight.
    const Vector3 ballPoint = InSetPiece() ? Ground(BallPosition()) : Ground(owner->GetPosition());
    const Vector3 usePoint = Ground(GetMemory().GetBallUsePoint());
    Vector3 aim = usePoint;
    if (pass && !pass->IsA(CLASS_PAGROUNDPASS)) {
        float inner = 0.0f, outer = 0.0f;
        PassRange(*pass, inner, outer);
        // A bounded range puts the aim at its middle: 10 to 30 m aims 20 m along the stick.
        // Otherwise the aim stays at the ball, which favours near targets.
        if (outer < 9e20f) aim = usePoint + direction * ((inner + outer) * 0.5f);
    }
    // A through pass counts the angle off the stick half as much.
    const float weight = pass && pass->IsA(CLASS_PATHROUGHGROUNDPASS) ? 0.5f : 1.0f;
    const int32_t preferred = pass ? PassPreferredReceiver(*pass) : -1;

    // 2. The team-mates in front of the stick, nearest first.
    Player* candidates[kPlayersPerSide];
    float distances[kPlayersPerSide];
    int32_t count = 0;
    for (int32_t i = 0; i < team->GetPlayerCount() && count < kPlayersPerSide; ++i) {
        Player* mate = team->GetPlayer(i);
        if (!mate || mate == owner) continue;
        const Vector3 toMate = Ground(mate->GetPosition()) - ballPoint;
        const float distance = GroundLength(toMate);
        // Keeps team-mates more than 2.5 m away and less than 90 degrees off the stick.
        if (!(distance > kTooClose) || !(direction.Dot(toMate) > 0.0f)) continue;
        int32_t j = count++;
        // Insertion by distance; equal distances keep the team's order.
        while (j > 0 && distances[j - 1] > distance) {
            candidates[j] = candidates[j - 1];
            distances[j] = distances[j - 1];
            --j;
        }
        candidates[j] = mate;
        distances[j] = distance;
    }

    // 3. and 4. Up to three assessments with a valid target, each scored.
    const int32_t classId = pass ? pass->GetClassRecord().GetId() : CLASS_PAGROUNDPASS;
    const bool lofted = pass && PassIsLofted(*pass);
    int32_t best = -1;
    float bestScore = 0.0f;
    int32_t accepted = 0;
    // Receivers without a valid target do not count towards the three, so the search moves on to
    // farther team-mates.
    for (int32_t i = 0; i < count && accepted < kAccepted; ++i) {
        UserPassAssessment* assessment = new UserPassAssessment(this);
        assessment->SetupForStick(pass, classId, lofted, candidates[i], direction, power);
        assessment->Update();
        if (assessment->IsValid()) {
            ++accepted;
            float gain = 0.0f;
            const Vector3 point = assessment->GetTargetTowardsGoal(gain);
            const float c = direction.Dot(GroundUnit(Ground(candidates[i]->GetPosition()) - ballPoint));
            // Example: a target 20 m from the aim and a mate 60 degrees off the stick score 80 x
            // 0.5 = 40, or 80 x 0.75 = 60 for a through pass.
            float score = (kBestScore - GroundDistance(aim, point)) * (1.0f - weight * (1.0f - c));
            if (candidates[i]->GetIndex() == preferred) score = kBestScore;
            // The test on best lets the first valid receiver in even with a negative score, as
            // when his target is over 100 m from the aim.
            if (best < 0 || score > bestScore) {
                best = candidates[i]->GetIndex();
                bestScore = score;
                target = point;
            }
        }
        // 5. Every assessment goes once it is scored.
        delete assessment;
    }
    // Still -1 when nobody qualified, in which case target has not been written.
    return best;
}

}  // namespace Ai
