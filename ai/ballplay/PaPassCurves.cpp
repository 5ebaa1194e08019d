// The passes' flight-time curves, tables and launch arithmetic, from their
// inputs alone.
#include <cmath>

#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/PassLine.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Arc.h"
#include "ai/framework/Pitch.h"
#include "ball/BallLaunch.h"
#include "ball/BallPhysics.h"

namespace Ai {

namespace {

constexpr float kFarAway = 9e20f;
// Half of 9.81 m/s², so a ball falls kGravityHalf * T * T metres in T seconds.
constexpr float kGravityHalf = 4.905f;

float Clamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// The cross tables: per type, three rows of fourteen columns. -1 marks a
// column where the type cannot be played.
constexpr int32_t kCrossColumns = 14;
using CrossTable = float[3][kCrossColumns];

const CrossTable kCrossGridTimes[3] = {
    {{1.3f, 1.5f, 1.8f, 2.1f, 2.3f, 2.5f, 2.8f, 3.0f, 3.15f, 3.2f, 3.25f, 3.3f, 3.35f, 3.7f},
     {1.3f, 1.5f, 1.7f, 2.0f, 2.2f, 2.4f, 2.6f, 2.8f, 2.95f, 3.0f, 3.05f, 3.1f, 3.15f, 3.25f},
     {1.3f, 1.5f, 1.6f, 1.9f, 2.1f, 2.3f, 2.5f, 2.7f, 2.85f, 2.9f, 2.95f, 3.0f, 3.05f, 3.15f}},
    {{1.2f, 1.4f, 1.7f, 2.0f, 2.1f, 2.3f, 2.5f, 2.7f, 2.8f, 2.9f, 3.0f, 3.2f, 3.3f, 3.5f},
     {1.2f, 1.4f, 1.6f, 1.9f, 2.0f, 2.2f, 2.4f, 2.6f, 2.7f, 2.8f, 2.9f, 3.1f, 3.2f, 3.3f},
     {1.2f, 1.4f, 1.5f, 1.75f, 1.8f, 2.0f, 2.2f, 2.4f, 2.5f, 2.6f, 2.7f, 2.9f, 3.0f, 3.1f}},
    {{0.7f, 0.9f, 1.2f, 1.4f, 1.6f, 1.75f, 1.85f, 2.0f, 2.15f, 2.3f, 2.5f, 2.7f, 2.9f, 3.1f},
     {0.7f, 0.9f, 1.1f, 1.25f, 1.4f, 1.5f, 1.6f, 1.75f, 1.9f, 2.1f, 2.3f, 2.5f, 2.7f, 2.9f},
     {0.7f, 0.9f, 1.0f, 1.1f, 1.15f, 1.2f, 1.3f, 1.5f, 1.7f, 1.9f, 2.1f, 2.3f, 2.5f, 2.7f}},
};
// The distance in metres that each column of kCrossHeaderTimes stands for. Unlike the 5 m grid it
// differs by type and skill row, so CrossFlightTime has to search it. The -1 entries must sit in
// the same cells as those of kCrossHeaderTimes.
const CrossTable kCrossBreakpoints[3] = {
    {{6, 8, 13, 18, 23, 27.5f, 32.5f, 37.5f, 43, 48, 53, 58, 63, 68},
     {6, 8, 12.5f, 18, 22.5f, 27.5f, 32, 37, 42.5f, 48, 53, 58, 63, 68},
     {6, 8, 12, 17.5f, 22, 27, 32, 37, 42, 48, 53, 58, 63, 68}},
    {{2.5f, 7, 12.5f, 17, 22, 27, 32, 37, 42, 48, 53, 58, 63, 68},
     {2.5f, 7, 12, 17, 22, 27, 32, 37, 42, 47.5f, 53, 58, 63, 68},
     {2.5f, 7, 10.5f, 16.5f, 21, 26, 31, 37, 42, 47.5f, 52.5f, 58, 63, 68}},
    {{-1, -1, -1, -1, 19, 25, 30.5f, 36.5f, 42, 47, 52, 57, 62, 67},
     {-1, -1, -1, -1, 15.5f, 25, 30.5f, 35.5f, 40.5f, 46, 51, 56, 61, 66},
     {-1, -1, -1, -1, -1, -1, 20, 31, 37.5f, 43.5f, 50, 55.5f, 61, 66}},
};
const CrossTable kCrossHeaderTimes[3] = {
    {{1.0f, 1.1f, 1.5f, 1.8f, 2.0f, 2.2f, 2.55f, 2.75f, 2.9f, 3.0f, 3.05f, 3.1f, 3.15f, 3.2f},
     {1.0f, 1.1f, 1.4f, 1.7f, 1.9f, 2.1f, 2.3f, 2.5f, 2.7f, 2.8f, 2.85f, 2.9f, 2.95f, 3.0f},
     {1.0f, 1.1f, 1.2f, 1.6f, 1.8f, 2.0f, 2.2f, 2.45f, 2.6f, 2.7f, 2.75f, 2.8f, 2.85f, 2.9f}},
    {{0.6f, 0.9f, 1.4f, 1.7f, 1.8f, 2.0f, 2.2f, 2.4f, 2.55f, 2.7f, 2.9f, 3.05f, 3.2f, 3.3f},
     {0.6f, 0.9f, 1.2f, 1.6f, 1.7f, 1.9f, 2.1f, 2.3f, 2.45f, 2.6f, 2.8f, 3.0f, 3.2f, 3.3f},
     {0.6f, 0.9f, 1.0f, 1.4f, 1.4f, 1.65f, 1.9f, 2.1f, 2.25f, 2.4f, 2.6f, 2.8f, 3.0f, 3.2f}},
    {{-1, -1, -1, -1, 1.15f, 1.4f, 1.55f, 1.75f, 1.9f, 2.05f, 2.25f, 2.45f, 2.65f, 2.85f},
     {-1, -1, -1, -1, 1.1f, 1.15f, 1.3f, 1.5f, 1.65f, 1.85f, 2.05f, 2.25f, 2.45f, 2.65f},
     {-1, -1, -1, -1, -1, -1, 0.7f, 1.15f, 1.4f, 1.6f, 1.8f, 2.0f, 2.2f, 2.4f}},
};

// The time of the two rows' corners at a column, blended; any -1 corner
// makes the cross impossible.
float CrossCornerTime(const CrossTable& table, int32_t row, float rowFraction, int32_t column, float fraction) {
    // The right-hand column falls back to the left one at the table's end, so the last column's
    // time comes out whatever the fraction is.
    const int32_t c0 = column < 0 ? 0 : (column >= kCrossColumns ? kCrossColumns - 1 : column);
    const int32_t c1 = c0 + 1 < kCrossColumns ? c0 + 1 : c0;
    const float a = table[row][c0], b = table[row][c1], c = table[row + 1][c0], d = table[row + 1][c1];
    // This test must come before the blend: mixing -1 with a real time could give a plausible
    // positive number. A marked corner counts even when its weight is zero, so row 1 of type 2
    // cannot be played as a header at column 4, because row 2 has -1 there.
    if (a < 0.0f || b < 0.0f || c < 0.0f || d < 0.0f) return PaOneTime::kUnset;
    return Lerp(Lerp(a, b, fraction), Lerp(c, d, fraction), rowFraction);
}

}  // namespace

// Rounds to the nearest whole frame and adds a microsecond, which leaves the result just above the
// frame boundary instead of just below it. At 60 frames a second 0.51 s is 30.6 frames, becomes
// 31, and comes back as about 0.516668 s.
float RoundToFrames(float seconds, float framesPerSecond) {
    // Written as a negated test so that a NaN rate, as well as zero or a negative one, returns the
    // time unrounded.
    if (!(framesPerSecond > 0.0f)) return seconds;
    const float frames = std::floor(framesPerSecond * seconds + 0.5f);
    return frames / framesPerSecond + 1e-6f;
}

// Blends three straight lines over distance: shape 0 is the fastest ball, 0.5 the middle one and 1
// the slowest. At 7 m they give 0.27, 0.47 and 0.63 s; at 40 m 1.52, 1.88 and 2.57 s.
float GroundPassFlightTime(float shape, float distance, float minimum, float framesPerSecond) {
    constexpr float K = 1.3f, M = 0.9f;
    // Distances under 7 m count as 7 m, which keeps very short passes from getting a time near
    // zero. There is no upper cap, so beyond 40 m the lines simply run on.
    const float x = ((distance > 7.0f ? distance : 7.0f) - 7.0f) / 33.0f;
    const float fast = M * (0.3f + x * (1.3f * K - 0.3f));
    const float middle = M * (0.527f + x * (1.61f * K - 0.527f));
    const float slow = M * (0.7f + x * (2.2f * K - 0.7f));
    float t;
    if (shape < 0.5f)
        t = Lerp(fast, middle, 2.0f * shape);
    else if (shape > 0.5f)
        t = Lerp(middle, slow, 2.0f * (shape - 0.5f));
    else
        t = middle;
    // The minimum may slow the pass down, but no further than the slow line: at 7 m a minimum of 1
    // s still gives 0.63 s. A caller therefore cannot rely on getting its full minimum.
    if (t < minimum) t = minimum < slow ? minimum : slow;
    return RoundToFrames(t, framesPerSecond);
}

// Turns kick power into a mean speed of 18 to 27 m/s and uses the time at that speed as a second
// lower bound. With power 0.5 over 30 m the speed is 22.5 m/s and the bound 1.33 s, which
// overrides the fast line's 1.14 s.
float GroundPassTime(float kickPower, bool slow, float distance, float minimum, float framesPerSecond) {
    const float speed = 18.0f + 9.0f * kickPower;
    const float bySpeed = distance / speed;
    return GroundPassFlightTime(slow ? 1.0f : 0.0f, distance, minimum > bySpeed ? minimum : bySpeed,
                                framesPerSecond);
}

// 0 with an opponent within 3 m of the lane, 1 from 10 m, and 0.5 at 6.5 m. PlanGroundStrike uses
// the result as the curve's shape, so an open lane means a slower ball.
float LaneOpenness(float nearestDistance) { return Clamp((nearestDistance - 3.0f) / (10.0f - 3.0f), 0.0f, 1.0f); }

// Extends the line from one point through the other to the goal line, so the second point only
// gives the direction and a pass meant to stop short still counts. The mouth is taken as centred
// on z = 0.
bool PassLineRunsIntoGoal(const Vector3& from, const Vector3& to, const PitchGoal& goal, float margin) {
    const float line = goal.GetGoalLineX();
    const float dx = to.x - from.x, dz = to.z - from.z;
    // Only a ball played towards that goal line can reach it.
    if (dx * (line - from.x) <= 0.0f) return false;
    // The test above has already returned for dx = 0, so this division cannot be by zero.
    const float across = from.z + (line - from.x) / dx * dz;
    return std::fabs(across) <= goal.GetMouthWidth() * 0.5f + margin;
}

// Solves a trial launch on a local BallLaunch and reads only its horizontal speed. Since the
// direction does not matter for that, the trial pass is laid along +x from the ball's present
// position.
float GroundPassLaunchSpeed(const BallPhysics& ball, float distance, float time) {
    const BallVec from = ball.GetPosition();
    BallLaunch launch;
    launch.SetupGroundPass(ball, BallVec(from.x + distance, 0.0f, from.z, 1.0f), time, BallVec(), 0);
    const BallVec v = launch.initialState.m_velocity;
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// Lengthens the flight one frame at a time until the ball can leave the foot at topSpeed or less.
// If no time short of longest manages that, longest is returned without being tested, so the speed
// limit is not guaranteed then.
float GroundPassTimeWithinSpeed(const BallPhysics& ball, float distance, float time, float longest, float topSpeed,
                                float framesPerSecond) {
    // The loop needs a real frame step to move forward, hence the check on the rate.
    if (!(framesPerSecond > 0.0f) || !(distance > 0.0f)) return time;
    const float frame = 1.0f / framesPerSecond;
    for (float t = time; t < longest; t = RoundToFrames(t + frame, framesPerSecond))
        if (GroundPassLaunchSpeed(ball, distance, t) <= topSpeed) return t;
    return longest > time ? longest : time;
}

// Works on the ground plane only and returns the square, so callers compare with squared limits.
// For a segment from (0, 0) to (10, 0) and the point (5, 3), the cross product is 30 and 900 / 100
// gives 9.
float SquaredDistanceToSegment(const Vector3& point, const Vector3& start, const Vector3& end) {
    const float dx = end.x - start.x, dz = end.z - start.z;
    const float px = point.x - start.x, pz = point.z - start.z;
    const float length2 = dx * dx + dz * dz;
    const float along = dx * px + dz * pz;
    // A point behind the start is measured to the start. A segment of zero length ends here too,
    // before the division by length2.
    if (along <= 0.0f || length2 <= 0.0f) return px * px + pz * pz;
    if (along >= length2) {
        const float qx = point.x - end.x, qz = point.z - end.z;
        return qx * qx + qz * qz;
    }
    const float cross = dx * pz - dz * px;
    return cross * cross / length2;
}

float AirPassFlightTime(float shape, float distance, float framesPerSecond) {
    // c is 1 up to 15 m and falls to 0 at 20 m. The next line mixes it in so that a pass of 15 m
    // or less takes the quickest line whatever the shape: 1.28 s at 15 m.
    const float c = 1.0f - (Clamp(distance, 15.0f, 20.0f) - 15.0f) / 5.0f;
    const float a = shape + c - shape * c;
    const float s0 = 0.03f * distance + 1.4f, s5 = 0.025f * distance + 1.2f, s1 = 0.012f * distance + 1.1f;
    const float t = a <= 0.5f ? Lerp(s0, s5, 2.0f * a) : Lerp(s5, s1, 2.0f * (a - 0.5f));
    return RoundToFrames(t, framesPerSecond);
}

float FlightTimeFromTable(float distance, bool lowRow) {
    static const float kLow[10] = {0.5f, 0.9f, 1.0f, 1.3f, 1.7f, 1.9f, 2.1f, 2.3f, 2.5f, 2.5f};
    static const float kHigh[10] = {0.9f, 1.25f, 1.35f, 1.6f, 1.87f, 2.2f, 2.64f, 2.86f, 3.19f, 3.41f};
    const float* row = lowRow ? kLow : kHigh;
    // The table holds 5..50 m: below it the first column, from 50 m the last.
    const float x = Clamp(distance, 5.0f, 50.0f);
    // Column 0 is 5 m. For 12 m in the low row this gives column 1 and a fraction of 0.4, so the
    // time is 0.9 + 0.4 * 0.1 = 0.94 s.
    const int32_t i = int32_t(std::floor(x / 5.0f)) - 1;
    // At 50 m the index is the last one, and the blend below would read past the end of the row.
    if (i >= 9) return row[9];
    const float f = (x - 5.0f * std::floor(x / 5.0f)) / 5.0f;
    return row[i] + f * (row[i + 1] - row[i]);
}

// Playing straight back against the run (angle pi) caps the strength at 0.77. The cap rises to 1
// at a right angle and stays there for smaller angles; at three quarters of pi it is 0.885.
float TurnedStrengthLimit(float angleToRun) {
    const float u = Clamp(std::fabs(kPi - angleToRun) / (kPi * 0.5f), 0.0f, 1.0f);
    return Lerp(0.77f, 1.0f, u);
}

// Cuts the full range down to a band around the distance the strength asks for, and more skill
// makes the band wider. For 10 to 60 m with strength 0.5 and skill 1, lo is 12 and hi 56.25, the
// centre is 31.47 and half the width 3.75, which gives 27.72 to 35.22 m.
DistanceRange TailorAirRange(DistanceRange range, float strength, float skill) {
    const float span = range.max - range.min;
    // The insets at both ends equal half the band's width at strength 0 and strength 1. That keeps
    // the band inside the range at the extremes, so these constants must change together with the
    // end values of kWide and kNarrow.
    const float lo = range.min + (0.064f * skill + 0.016f) * 0.5f * span;
    const float hi = range.max - (0.115f * skill + 0.035f) * 0.5f * span;
    static const float kBreaks[4] = {0.0f, 0.1f, 0.5f, 1.0f};
    static const float kCentre[4] = {0.0f, 0.0f, 0.44f, 1.0f};
    static const float kWide[4] = {0.08f, 0.1f, 0.15f, 0.15f};
    static const float kNarrow[4] = {0.016f, 0.016f, 0.035f, 0.035f};
    const float s = Clamp(strength, 0.0f, 1.0f);
    // seg stops at 2 so that seg + 1 stays inside the four-entry tables.
    int32_t seg = 0;
    while (seg < 2 && s > kBreaks[seg + 1]) ++seg;
    const float b = (s - kBreaks[seg]) / (kBreaks[seg + 1] - kBreaks[seg]);
    const float centre = lo + (hi - lo) * Lerp(kCentre[seg], kCentre[seg + 1], b);
    const float narrow = Lerp(kNarrow[seg], kNarrow[seg + 1], b);
    const float wide = Lerp(kWide[seg], kWide[seg + 1], b);
    const float half = (skill * (wide - narrow) + narrow) * 0.5f * span;
    return DistanceRange{centre - half, centre + half};
}

// Both curves grow with the square of the distance: at 15 m a high throw takes 0.85 s and a low
// one 0.9 s. They cross at about 21 m, beyond which the high throw is the longer.
float ThrowInFlightTime(float distance, bool high) {
    return high ? distance * distance / 450.0f + 0.35f : distance * distance / 500.0f + 0.45f;
}

Vector3 DirectLaunchVelocity(const Vector3& groundDirection, float strength, float lift, bool driven) {
    // The strength is squared first, and the speed takes the square of that.
    const float p = strength * strength;
    // Radians: 0.35 to 0.49 for a driven ball and 0.524 to 0.734 for a lofted one as lift goes
    // from 0 to 1.
    const float elevation = driven ? 0.35f + 0.14f * lift : 0.524f + 0.21f * lift;
    // Only strong kicks gain much speed. Without lift, strength 0.5 gives 15 + 25 * 0.0625 = 16.6
    // m/s and strength 1 gives 40 m/s; lift then takes speed off.
    const float speed = 15.0f + 25.0f * p * p - lift * (driven ? 5.0f : 8.0f);
    Vector3 g(groundDirection.x, 0.0f, groundDirection.z, 0.0f);
    // A zero direction is left as it is, and the result then has only its upward part.
    if (g.LengthSquared() > 0.0f) g = g.Normalised();
    // The ground direction tilted up by the elevation: a unit direction.
    const float c = std::cos(elevation), s = std::sin(elevation);
    return Vector3(g.x * c * speed, s * speed, g.z * c * speed, 0.0f);
}

// A polynomial for arguments up to 1 and the reciprocal identity beyond. The polynomial gives pi /
// 4 at 1 to within float precision, so the two branches meet without a step.
float FastArcTangent(float x) {
    auto core = [](float v) { return v - 0.1438055f * v * std::fabs(v) - 0.07079637f * v * v * v; };
    if (std::fabs(x) <= 1.0f) return core(x);
    const float inverse = core(1.0f / x);
    return x > 0.0f ? kPi * 0.5f - inverse : -kPi * 0.5f - inverse;
}

// The horizontal speed is distance over time. The elevation is chosen so that the upward speed
// comes to about 4.905 * T, which brings the ball back to its starting height after T: 20 m in 2 s
// gives 10 m/s along and about 9.81 m/s up. The heights of start and target are not used, nor is
// air drag.
Vector3 LaunchVelocity(const Vector3& start, const Vector3& target, float time, bool air, float frameTime) {
    Vector3 g(target.x - start.x, 0.0f, target.z - start.z, 0.0f);
    float d = g.Length();
    // When start and target coincide there is no direction, so +x stands in for it.
    Vector3 u = d > 0.0f ? g * (1.0f / d) : Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    // Neither a flight shorter than a frame nor a pass shorter than a
    // centimetre divides by (almost) nothing.
    const float T = time > frameTime ? time : (frameTime > 0.0f ? frameTime : 1.0f / 60.0f);
    if (d < 0.01f) d = 0.01f;
    const float horizontal = d / T;
    if (!air) return Vector3(u.x * horizontal, 0.0f, u.z * horizontal, 0.0f);
    const float elevation = FastArcTangent(kGravityHalf * T * T / d);
    const float speed = horizontal / std::cos(elevation);
    return Vector3(u.x * horizontal, std::sin(elevation) * speed, u.z * horizontal, 0.0f);
}

// Turns the velocity into the frame of its own heading, where x is the horizontal speed and z is
// zero but for rounding, then scales it by 0.004. A ball at 25 m/s along the ground gets 0.1 on x.
Vector3 NaturalSpin(const Vector3& velocity) {
    const float heading = std::atan2(velocity.z, velocity.x);
    const float c = std::cos(-heading), s = std::sin(-heading);
    const float x = velocity.x * c - velocity.z * s, z = velocity.x * s + velocity.z * c;
    return Vector3(0.004f * x, 0.004f * velocity.y, 0.004f * z, 1.0f);
}

// Shortens the deviation from the natural spin to factor * ability, then scales it by the random
// r. The order matters, since the scatter may carry the result past the limit: factor 0.5 and
// ability 0.8 allow 0.4, and r = 0.5 makes that 0.44. Ability 1 has no scatter.
Vector3 LimitSpinDeviation(const Vector3& spin, const Vector3& natural, float factor, float ability, float r) {
    Vector3 deviation(spin.x - natural.x, spin.y - natural.y, spin.z - natural.z, 0.0f);
    const float limit = factor * ability;
    const float length = deviation.Length();
    if (length > limit) deviation = length > 0.0f ? deviation * (limit / length) : deviation;
    deviation = deviation * (1.0f + (1.0f - ability) * r);
    Vector3 out(natural.x + deviation.x, natural.y + deviation.y, natural.z + deviation.z, 1.0f);
    if (out.y == 0.0f) out.x = 0.0f;
    return out;
}

// Gives the signed turn that takes the pass out of the blocked arcs. A result of 0 can mean that
// the lane is already free, that no angle is open, or that the nearest opening is further than
// maxTurn, and the caller cannot tell these apart.
float TurnToFreeLane(float passAngle, const float* centres, const float* halfWidths, int32_t count, float maxTurn) {
    ArcSet blocked;
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        Arc arc(WrapAngleAdd(centres[i], -halfWidths[i]), WrapAngleAdd(centres[i], halfWidths[i]));
        // Arcs that miss the pass are ignored until one that holds it turns up. The ones skipped
        // before that are added by the second loop.
        if (!arc.Contains(passAngle) && !any) continue;
        any = true;
        blocked.AddMerged(arc, passAngle);
    }
    if (!any) return 0.0f;
    // Every blocked arc counts once one of them holds the pass.
    for (int32_t i = 0; i < count; ++i)
        blocked.AddMerged(Arc(WrapAngleAdd(centres[i], -halfWidths[i]), WrapAngleAdd(centres[i], halfWidths[i])),
                          passAngle);
    ArcSet open;
    open.AddComplement(blocked, passAngle);
    if (open.IsEmpty()) return 0.0f;
    const float to = open.SnapAngle(passAngle, 0.0f);
    const float turn = WrapAngleDiff(to, passAngle);
    return std::fabs(turn) > maxTurn ? 0.0f : turn;
}

// ---- Crosses ----

int32_t CrossTypeFor(bool setPiece, float strength, bool homeKnown, float lateral) {
    // A set piece goes by strength alone; the crosser's home position plays no part.
    if (setPiece) return strength > 0.8f ? 2 : 1;
    if (!homeKnown) return 1;
    // lateral is a share of the half-width, positive on the crosser's own side as ChooseCrossType
    // mirrors it. On a pitch 68 m wide 0.33 is about 11 m from the middle.
    if (lateral < -0.33f) return 2;
    if (lateral > 0.33f) return 0;
    return 1;
}

// lateral is in metres here and has the opposite sign to that of CrossTypeFor:
// PaCross::SetUpTowards makes it negative on the crosser's own side.
int32_t CrossKickedKind(float lateral) {
    if (lateral < -5.0f) return 21;
    if (lateral > 12.0f) return 1;
    return 16;
}

// Splits skill into a table row and the blend towards the next one, so 0.75 gives row 1 and
// fraction 0.5. The row is at most 1, which keeps row + 1 within the three rows.
void CrossSkillRows(float skill, int32_t& row, float& fraction) {
    const float s = Clamp(skill, 0.0f, 1.0f);
    if (s < 0.5f) {
        row = 0;
        fraction = 2.0f * s;
    } else {
        row = 1;
        fraction = 2.0f * (s - 0.5f);
    }
}

// Headed crosses search kCrossBreakpoints for their column, the others use the even 5 m grid.
// kUnset can only come from the header tables, as the grid has no -1 entry.
float CrossFlightTime(int32_t type, int32_t row, float fraction, float distance, bool header, float framesPerSecond) {
    if (type < 0 || type > 2) type = 1;
    row = row < 0 ? 0 : (row > 1 ? 1 : row);
    int32_t column = 0;
    float along = 0.0f;
    if (header) {
        // The first breakpoint beyond the distance closes the stretch the
        // time is blended over; beyond the last the last column's time.
        const CrossTable& breaks = kCrossBreakpoints[type];
        float previous = 0.0f;
        for (int32_t c = 0; c < kCrossColumns; ++c) {
            const float a = breaks[row][c], b = breaks[row + 1][c];
            // A column marked in either row becomes -1. It is then never beyond the distance and
            // does not move previous, so the search passes over it.
            const float here = (a < 0.0f || b < 0.0f) ? -1.0f : Lerp(a, b, fraction);
            if (here > distance) {
                if (c == 0) {
                    column = 0;
                    along = 0.0f;
                } else {
                    column = c - 1;
                    // For type 1 in row 0 at 14.75 m, the breakpoint 17 closes the stretch that
                    // began at 12.5, so along is 0.5 and the time is halfway between 1.4 and 1.7
                    // s. For type 2 at 15 m the first usable breakpoint is column 4, which leaves
                    // the marked column 3 as the left corner and yields kUnset.
                    along = here > previous ? (Clamp(distance, previous, here) - previous) / (here - previous) : 0.0f;
                }
                const float t = CrossCornerTime(kCrossHeaderTimes[type], row, fraction, column, along);
                // kUnset has to get out unrounded, because callers compare with it exactly.
                return t == PaOneTime::kUnset ? t : RoundToFrames(t, framesPerSecond);
            }
            if (here > previous) previous = here;
        }
        const float t = CrossCornerTime(kCrossHeaderTimes[type], row, fraction, kCrossColumns - 1, 0.0f);
        return t == PaOneTime::kUnset ? t : RoundToFrames(t, framesPerSecond);
    }
    column = int32_t(std::floor(distance / 5.0f)) - 1;
    along = (distance - 5.0f * std::floor(distance / 5.0f)) / 5.0f;
    // Under 5 m the first column's time is used without blending; from 70 m the next line does the
    // same with the last.
    if (column < 0) column = 0, along = 0.0f;
    if (column >= kCrossColumns - 1) column = kCrossColumns - 1, along = 0.0f;
    const float t = CrossCornerTime(kCrossGridTimes[type], row, fraction, column, along);
    return t == PaOneTime::kUnset ? t : RoundToFrames(t, framesPerSecond);
}

}  // namespace Ai
