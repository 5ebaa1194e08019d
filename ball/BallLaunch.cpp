/*
 * Turns a requested pass, shot or plain velocity into the state the ball leaves with: velocity,
 * spin, position and whether it flies, slides or rolls. A solved launch resets itself, sets type
 * and end points, clamps them to a solver category, maps aim to spin, gets a speed or elevation
 * from the solver or a formula, and builds the state along the heading. Each step reads fields
 * that earlier ones wrote on the same object, so their order matters. Direct launches skip the
 * solver and take the velocity as given. The ball is only read; the result stays in initialState.
 */
#include "ball/BallLaunch.h"

#include <cmath>

#include "ball/BallLaunchCategory.h"
#include "ball/BallPhysics.h"

// Copies field by field and leaves solverEntry out, so the destination keeps its own entry. A
// field added to the launch has to be added here too, or InitSolved, which resets through this
// operator, will not reset it.
BallLaunch& BallLaunch::operator=(const BallLaunch& o) {
    if (this == &o) return *this;
    start = o.start;
    offset = o.offset;
    distance = o.distance;
    spin = o.spin;
    aim = o.aim;
    time = o.time;
    frames = o.frames;
    speed = o.speed;
    endSpeedFraction = o.endSpeedFraction;
    subKind = o.subKind;
    targetAboveStart = o.targetAboveStart;
    onGround = o.onGround;
    timed = o.timed;
    horizontalCorrectionOnly = o.horizontalCorrectionOnly;
    callerFlag = o.callerFlag;
    noCorrection = o.noCorrection;
    fixedDuration = o.fixedDuration;
    heightBand = o.heightBand;
    heightBandMin = o.heightBandMin;
    heightBandMax = o.heightBandMax;
    heightBandDirection = o.heightBandDirection;
    reserved = o.reserved;
    type = o.type;
    initialState = o.initialState;
    valid = o.valid;
    return *this;
}

// ---- Solving ----

namespace {

constexpr float kR = BallPhysics::kRadius;
constexpr float kHalfPi = 1.57079632679f;
const BallVec kUp{0.0f, 1.0f, 0.0f};

float Clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
BallVec ClampVec(const BallVec& v, const BallVec& lo, const BallVec& hi) {
    return {Clampf(v.x, lo.x, hi.x), Clampf(v.y, lo.y, hi.y), Clampf(v.z, lo.z, hi.z)};
}
BallVec ClampAim(const BallVec& a) { return ClampVec(a, BallVec(-1, -1, -1), BallVec(1, 1, 1)); }

// Turns v by angle about the vertical, the same way the x axis becomes a heading.
BallVec TurnAboutVertical(const BallVec& v, float angle) {
    // At zero elevation an angle of -heading takes (1, 0, 0) to (cos heading, 0, sin heading),
    // which matches Heading(). A positive angle therefore lowers the heading.
    float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// The launch's rational arc tangent for |t| <= 1.
float AtanRational(float t) {
    // At the end of the range, t = 1, this gives 1.43158 / 1.82276 = 0.7854, a quarter of pi.
    // Larger arguments have to be folded back through 1 / t first, as StraightLineElevation does.
    float t2 = t * t;
    return (t + 0.43157974f * t * t2) / (1.0f + 0.76443946f * t2 + 0.05831938f * t2 * t2);
}

// The swerve a vertical spin gives, turned into the launch direction.
float SwerveYaw(float speed, float spinY) { return 0.000375748f * std::sqrt(speed) * spinY; }

// Truncates and adds one, so a whole number of frames also gains one: 1.5 s at 60 frames per
// second gives 91.
int FramesFor(float time, float fps) { return static_cast<int>(time * fps) + 1; }

}  // namespace

void BallLaunch::SetEndpoints(const BallVec& s, const BallVec& target) {
    start = WithW(s, 0.0f);
    offset = target - s;
    // Horizontal length only; the height difference stays in offset.y and reaches the solvers as a
    // separate input.
    distance = std::sqrt(offset.x * offset.x + offset.z * offset.z);
    targetAboveStart = offset.y > 0.0f;
}

// Solved launches start at least a radius high and, except for ground
// passes, aim no lower than just above the ground.
static void SetSolvedEndpoints(BallLaunch& l, BallVec s, BallVec target) {
    // Reads l.type, so the type must be set before this call. Both points are copies: the ball's
    // own position is not raised, and the initial state later takes that unraised position.
    if (s.y < kR) s.y = kR;
    if (l.type != kLaunchGroundPass && l.type != kLaunchNothing && target.y <= kR + 0.001f) target.y = kR + 0.001f;
    l.SetEndpoints(s, target);
}

void BallLaunch::InitSolved() {
    *this = BallLaunch();
    // The assignment above does not touch solverEntry, so without this line a reused launch would
    // keep the entry of its previous solve.
    solverEntry = nullptr;
    initialState.m_angularVelocity = initialState.m_angularMomentum = BallVec();
}

// A zero horizontal offset gives heading 0, the x axis, which agrees with the direction
// ClampToCategory picks for that case.
float BallLaunch::Heading() const { return std::atan2(offset.z, offset.x); }

BallVec BallLaunch::Direction(float speed, float elevation, float extraYaw, float heading) {
    BallVec d(std::cos(elevation), std::sin(elevation), 0.0f);
    // The extra yaw is subtracted from the heading, so the ball starts to one side of the target
    // line by the swerve its vertical spin is expected to give.
    return TurnAboutVertical(d, extraYaw - heading) * speed;
}

void BallLaunch::ApplySpin(float heading, float extraYaw) {
    // The spin is held in the launch's own frame, with x along the heading, and is turned into the
    // world here. Angular momentum must be refreshed whenever the angular velocity changes.
    initialState.m_angularVelocity = TurnAboutVertical(spin, extraYaw - heading);
    initialState.m_angularMomentum = initialState.m_angularVelocity * BallPhysics::kInertia;
}

// Velocity and spin must already be in initialState, because the choice of state depends on both.
// It may also change the velocity.
void BallLaunch::ClassifyInitialState(const BallPhysics& ball) {
    BallState& s = initialState;
    s.m_position = WithW(ball.m_position, 1.0f);
    s.m_orientation = ball.m_orientation;
    s.m_stepTime = 2.0f * ball.Timing().secondsPerFrame;
    // Either a rise faster than 1 m/s or a centre clearly above resting height counts as flight. A
    // ball on the ground with a vertical speed of 0.8 stays down and loses that speed below.
    if (s.m_velocity.y > 1.0f || s.m_position.y > 1.0001f * kR) {
        s.m_state = kBallFlying;
        s.m_surface = nullptr;
        return;
    }
    s.m_velocity.y = 0.0f;
    s.m_surface = &BallSurface::Ground();
    // The contact point's slip tells rolling from sliding.
    BallVec slip = s.m_velocity + Cross(kUp, s.m_angularVelocity) * kR;
    // Rolling spin is Cross(kUp, v) / kR, for which the slip cancels to zero. Spin about the
    // vertical adds nothing to the slip, so a ball can roll while it also spins like a top.
    if (Length(s.m_velocity) < 0.00001f)
        s.m_state = kBallAtRest;
    else
        s.m_state = Length(slip) < 0.00001f ? kBallRolling : kBallSliding;
}

void BallLaunch::ClampToCategory(const BallLaunchCategory& c, float fps) {
    // The end point moves along the same heading while the height difference stays. Start is
    // untouched, so after a clamp the launch aims nearer or farther than the requested target.
    float d = Clampf(distance, c.distanceMin, c.distanceMax);
    if (d != distance) {
        // A launch straight up has no heading: it is taken along x.
        float sx = distance > 0.0f ? offset.x / distance : 1.0f;
        float sz = distance > 0.0f ? offset.z / distance : 0.0f;
        offset.x = sx * d;
        offset.z = sz * d;
        distance = d;
    }
    // Only passes use subKind 1; shots carry no time and keep their zero. A time slightly over the
    // maximum is tolerated: with timeMax 2, a time of 2.9 stays, while 3.1 drops to 2. The frame
    // count is then derived again to match.
    if (subKind == 1) {
        if (time < c.timeMin) time = c.timeMin;
        if (time > 1.5f * c.timeMax) time = c.timeMax;
        frames = FramesFor(time, fps);
    }
    spin = ClampVec(spin, c.spinMin, c.spinMax);
}

void BallLaunch::MapAimToSpin(const BallLaunchCategory& c) {
    // Each axis maps -1 to the minimum, 0 to the middle and 1 to the maximum. With a range of -50
    // to 150, an aim of 0.5 gives -50 + 0.75 * 200 = 100. The aim must already be clamped, or the
    // spin leaves the range.
    spin = c.spinMin + BallVec((aim.x + 1.0f) * 0.5f * (c.spinMax.x - c.spinMin.x),
                               (aim.y + 1.0f) * 0.5f * (c.spinMax.y - c.spinMin.y),
                               (aim.z + 1.0f) * 0.5f * (c.spinMax.z - c.spinMin.z));
}

// Elevation of the straight line along o, positive upwards, with 0 for a zero vector.
float BallLaunch::StraightLineElevation(const BallVec& o) {
    float length = Length(o);
    if (length <= 0.0f) return 0.0f;
    float sine = o.y / length;
    float cos2 = 1.0f - sine * sine;
    if (cos2 <= 0.0f) return sine > 0.0f ? kHalfPi : -kHalfPi;
    float t = sine / std::sqrt(cos2);
    // Steep lines use the complement to keep the argument within 1. For o = (3, 4, 0) the sine is
    // 0.8 and t is 1.333, so the result is pi/2 - atan(0.75), about 0.927 rad.
    if (t > 1.0f) return kHalfPi - AtanRational(1.0f / t);
    if (t < -1.0f) return -kHalfPi - AtanRational(1.0f / t);
    return AtanRational(t);
}

// ---- Air passes ----

int BallLaunch::AirPassCategoryForHeight(float height) {
    LaunchSolverSets& sets = LaunchSolverSets::ms_instance;
    // Entry 0 is left out of the search because it is the fallback for heights that no other band
    // holds. Where two bands share a bound, the earlier entry wins.
    for (int i = 1; i < LaunchSolverSets::kAirCount; ++i) {
        const BallLaunchCategory& c = *sets.air[i].category;
        if (height >= c.heightMin - 0.00001f && height <= c.heightMax + 0.00001f) return c.id;
    }
    return sets.air[0].category->id;
}

void BallLaunch::PrepareAirPass(const BallPhysics& ball, const BallVec& target, float t, const BallVec& a,
                                const LaunchSolverEntry* entry) {
    InitSolved();
    type = kLaunchAirPass;
    subKind = 1;
    timed = 1;
    // Needs the type set above, since the floor under the target's height depends on it.
    SetSolvedEndpoints(*this, ball.m_position, target);
    time = t;
    frames = FramesFor(t, ball.Timing().framesPerSecond);
    aim = ClampAim(a);
    solverEntry = entry;
    // Clamping comes before AirPassInputs so that the solver sees distance and time within the
    // category's range. The entry must not be null.
    ClampToCategory(*entry->category, ball.Timing().framesPerSecond);
    MapAimToSpin(*entry->category);
}

// Writes three values whatever the category uses, so the buffer needs room for three; the return
// value is the number the category takes.
int BallLaunch::AirPassInputs(float* in) const {
    in[0] = distance;
    in[1] = time;
    in[2] = offset.y;
    return solverEntry->category->inputs[0];
}

void BallLaunch::FinishAirPass(const BallPhysics& ball, float speed, float elevation) {
    if (solverEntry->category->inputs[0] == 3) speed *= 1.006f;
    float heading = Heading();
    // The swerve correction uses the final speed, so it follows the scaling above. It turns the
    // velocity only; the spin stays aligned with the uncorrected heading.
    initialState.m_velocity = Direction(speed, elevation, SwerveYaw(speed, spin.y), heading);
    ApplySpin(heading, 0.0f);
    ClassifyInitialState(ball);
    // Overrides a ground state that the classification may have chosen for a ball lying on the
    // pitch: an air pass starts in flight with no surface.
    initialState.m_state = kBallFlying;
    initialState.m_surface = nullptr;
    valid = 1;
}

static void SolveAirPass(BallLaunch& l, const BallPhysics& ball, const BallVec& target, float time,
                         const BallVec& aim, int id) {
    LaunchSolverSets& sets = LaunchSolverSets::ms_instance;
    l.PrepareAirPass(ball, target, time, aim, FindLaunchSolver(sets.air, LaunchSolverSets::kAirCount, id));
    float in[3], out[2];
    l.AirPassInputs(in);
    l.solverEntry->Run(0, in, out);
    l.FinishAirPass(ball, out[0], out[1]);
}

void BallLaunch::SetupAirPass(const BallPhysics& ball, const BallVec& target, float t, const BallVec& a) {
    SolveAirPass(*this, ball, target, t, a, 6);
}

void BallLaunch::SetupAirPassByHeight(const BallPhysics& ball, const BallVec& target, float t, const BallVec& a) {
    BallVec s = ball.m_position;
    // The same raise as in SetSolvedEndpoints, so that the category is chosen from the height the
    // solver will measure from.
    if (s.y < kR) s.y = kR;
    SolveAirPass(*this, ball, target, t, a, AirPassCategoryForHeight(target.y - s.y));
}

void BallLaunch::SetupAirPassTimed(const BallPhysics& ball, const BallVec& target, float t, const BallVec& a) {
    SolveAirPass(*this, ball, target, t, a, 8);
}

// ---- Ground passes ----

int BallLaunch::GroundPassCategory(float d) {
    // The lowest id wins where ranges meet, and a distance outside them all falls to category 5,
    // whose limits ClampToCategory then applies.
    for (int id = 0; id <= 5; ++id) {
        const BallLaunchCategory& c = GetLaunchCategory(id);
        if (d >= c.distanceMin && d <= c.distanceMax) return id;
    }
    return 5;
}

float BallLaunch::AnalyticGroundPassSpeed(float d, float t) {
    // Kept as it has always been: the rolling law inverts with
    // 1 - exp(-ct/m), not exp(-ct/m); very short passes tolerate it.
    const float c = BallPhysics::kSlowRollingResistance, m = BallPhysics::kMass;
    return d * c / (m * BallPhysics::ExpNonPositive(-c * t / m)) * 1.08f;
}

void BallLaunch::PrepareGroundPass(const BallPhysics& ball, const BallVec& target, float t, const BallVec& a,
                                   int32_t caller, const LaunchSolverEntry* entry) {
    InitSolved();
    type = kLaunchGroundPass;
    subKind = 1;
    timed = 1;
    onGround = 1;
    callerFlag = caller;
    BallVec to = target;
    to.y = kR;
    SetSolvedEndpoints(*this, ball.m_position, to);
    time = t;
    frames = FramesFor(t, ball.Timing().framesPerSecond);
    aim = ClampAim(a);
    // With these two at zero, MapAimToSpin puts the x and y spin in the middle of the category's
    // range; only z follows the caller's aim.
    aim.x = aim.y = 0.0f;
    solverEntry = entry;
    ClampToCategory(*entry->category, ball.Timing().framesPerSecond);
    MapAimToSpin(*entry->category);
}

void BallLaunch::FinishGroundPass(const BallPhysics& ball, float speed) {
    const BallLaunchCategory& c = *solverEntry->category;
    float heading = Heading();
    BallVec v = Direction(speed, 0.0f, 0.0f, heading);
    // The hop is fixed by the category and does not depend on the solved speed. If it is 1 m/s or
    // less and the ball is on the ground, ClassifyInitialState removes it again.
    v.y = c.speedMin * std::sin(c.elevationMin);
    initialState.m_velocity = v;
    ApplySpin(heading, 0.0f);
    BallVec rolling = Cross(kUp, v) / kR;
    // A pass that hops gets only 30 percent of the rolling spin, so it slides if it is then
    // classed as on the ground.
    if (v.y > 0.00001f) rolling = rolling * 0.3f;
    initialState.m_angularVelocity = initialState.m_angularVelocity + BallVec(0.0f, speed, 0.0f) + rolling;
    // ApplySpin computed the momentum before the extra spin was added, so it is computed again.
    initialState.m_angularMomentum = initialState.m_angularVelocity * BallPhysics::kInertia;
    ClassifyInitialState(ball);
    valid = 1;
}

void BallLaunch::SetupGroundPass(const BallPhysics& ball, const BallVec& target, float t, const BallVec& a,
                                 int32_t caller) {
    LaunchSolverSets& sets = LaunchSolverSets::ms_instance;
    BallVec s = ball.m_position;
    float d = std::sqrt((target.x - s.x) * (target.x - s.x) + (target.z - s.z) * (target.z - s.z));
    // The category comes from the unclamped distance; the clamp inside PrepareGroundPass then
    // works within that category.
    LaunchSolverEntry* entry = FindLaunchSolver(sets.ground, LaunchSolverSets::kGroundCount, GroundPassCategory(d));
    PrepareGroundPass(ball, target, t, a, caller, entry);
    float speed;
    if (entry->category->kind != BallLaunchCategory::kKindNetworks) {
        speed = AnalyticGroundPassSpeed(distance, time);
    } else {
        float in[2] = {distance, time};
        entry->Run(0, in, &speed);
    }
    FinishGroundPass(ball, speed);
}

void BallLaunch::SetupFixedGroundPass(const BallPhysics& ball, const BallVec& target, float t, float fraction) {
    InitSolved();
    type = kLaunchGroundPass;
    noCorrection = 1;
    fixedDuration = 1;
    BallVec to = target;
    to.y = kR;
    SetSolvedEndpoints(*this, ball.m_position, to);
    time = t;
    frames = FramesFor(t, ball.Timing().framesPerSecond);
    endSpeedFraction = Clampf(fraction, 0.0f, 1.0f);
    // No solver runs here: velocity is zero and solverEntry stays null. The launch carries the end
    // points, duration and end speed fraction, and a ball on the ground is classed as at rest.
    initialState.m_velocity = BallVec();
    ClassifyInitialState(ball);
    valid = 1;
}

// ---- Shots ----

float BallLaunch::MaxShotDistance(float speed, float height) {
    LaunchSolverSets& sets = LaunchSolverSets::ms_instance;
    float in[2] = {speed, height}, reach = 0.0f;
    // Asks entry 10 for direct and other shots alike, so both kinds are judged by the same reach.
    FindLaunchSolver(sets.shots, LaunchSolverSets::kShotCount, 10)->Run(2, in, &reach);
    return reach;
}

// What every kind of shot sets first: a fresh solved launch of the shot
// type with its height band, end points and speed.
void BallLaunch::BeginShot(const BallPhysics& ball, const BallVec& target, const LaunchHeightBand& band,
                           float shotSpeed) {
    InitSolved();
    type = kLaunchShot;
    subKind = 2;
    heightBand = band.flag;
    heightBandMin = band.minimum;
    heightBandMax = band.maximum;
    heightBandDirection = band.direction;
    SetSolvedEndpoints(*this, ball.m_position, target);
    speed = shotSpeed;
}

void BallLaunch::PrepareShot(const BallPhysics& ball, const BallVec& target, const BallVec& a, bool directShot,
                             const LaunchHeightBand& band, float shotSpeed, const LaunchSolverEntry* entry) {
    BeginShot(ball, target, band, shotSpeed);
    onGround = directShot ? 1 : 0;
    time = 0.0f;
    frames = 0;
    aim = ClampAim(a);
    solverEntry = entry;
    // BeginShot set subKind 2, so only distance and spin are clamped here and the zero time stays.
    ClampToCategory(*entry->category, ball.Timing().framesPerSecond);
    MapAimToSpin(*entry->category);
}

void BallLaunch::FinishShot(const BallPhysics& ball, float theta) {
    const BallLaunchCategory& c = *solverEntry->category;
    // Raises the solved angle in steps: 0.15 with spin.z 80 and a level target 25 m away becomes
    // 0.15 + 0.1 + 0.08 + 0.08 = 0.41 rad.
    theta += 0.1f;
    if (spin.z > 0.0f) theta += 0.001f * spin.z;
    if (distance > 20.0f && offset.y >= 0.0f) theta += 0.08f;
    float alpha = StraightLineElevation(offset);
    // An angle below the straight line to the target is lifted to it, even where that line is
    // steeper than elevationMax.
    if (theta < alpha)
        theta = alpha;
    else if (theta > c.elevationMax)
        theta = c.elevationMax;
    float heading = Heading();
    initialState.m_velocity = Direction(speed, theta, SwerveYaw(speed, spin.y), heading);
    ApplySpin(heading, 0.0f);
    BallState& s = initialState;
    s.m_position = WithW(ball.m_position, 1.0f);
    s.m_orientation = ball.m_orientation;
    s.m_stepTime = 2.0f * ball.Timing().secondsPerFrame;
    // Decides by vertical speed alone, unlike ClassifyInitialState: a shot off the ground rising
    // at 0.5 m/s flies and keeps that speed.
    if (std::fabs(s.m_velocity.y) > 0.00001f) {
        s.m_state = kBallFlying;
        s.m_surface = nullptr;
    } else {
        s.m_state = kBallSliding;
        s.m_surface = &BallSurface::Ground();
        s.m_velocity = s.m_velocity - kUp * Dot(s.m_velocity, kUp);
    }
    valid = 1;
}

void BallLaunch::SolveShot(const BallPhysics& ball) {
    const LaunchSolverEntry* entry = solverEntry;
    float in[3] = {distance, offset.y, speed}, theta = 0.0f;
    entry->Run(0, in, &theta);
    FinishShot(ball, theta);
}

void BallLaunch::SetupShot(const BallPhysics& ball, const BallVec& target, const BallVec& a, bool directShot,
                           const LaunchHeightBand& band, float shotSpeed) {
    LaunchSolverSets& sets = LaunchSolverSets::ms_instance;
    // Repeats the limits of SetSolvedEndpoints, so that reach is tested on the same distance and
    // height the launch will use.
    BallVec s = ball.m_position;
    if (s.y < kR) s.y = kR;
    BallVec to = target;
    if (to.y <= kR + 0.001f) to.y = kR + 0.001f;
    float d = std::sqrt((to.x - s.x) * (to.x - s.x) + (to.z - s.z) * (to.z - s.z));
    float h = to.y - s.y;
    float reach = MaxShotDistance(shotSpeed, h);
    // A shot is also solved when it can roll there. With resistance proportional to speed, a ball
    // rolls mass * speed / resistance in all, and three quarters of that must cover the distance.
    if (d < reach || 0.75f * BallPhysics::kMass * shotSpeed / BallPhysics::kFastRollingResistance >= d) {
        LaunchSolverEntry* entry =
            FindLaunchSolver(sets.shots, LaunchSolverSets::kShotCount, directShot ? 10 : 11);
        PrepareShot(ball, target, a, directShot, band, shotSpeed, entry);
        // Set after PrepareShot, whose reset would wipe it. A shot that passes only the rolling
        // test is left untimed.
        timed = d < reach ? 1 : 0;
        SolveShot(ball);
        return;
    }
    // Out of reach: struck hard at a fixed elevation and left to fly.
    BeginShot(ball, target, band, shotSpeed);
    onGround = directShot ? 1 : 0;
    noCorrection = 1;
    // BeginShot has set the offset that Heading() needs. At 30 m/s, 0.7 rad gives about 22.9
    // forward and 19.3 up.
    BallVec velocity = Direction(shotSpeed, 0.7f, 0.0f, Heading());
    // The type is already kLaunchShot, so this call keeps the end points, height band, speed and
    // flags set above instead of resetting them.
    SetupFromVelocity(ball, velocity, a);
    type = kLaunchShot;
}

void BallLaunch::SetupShotAtElevation(const BallPhysics& ball, const BallVec& target, const BallVec& a,
                                      const LaunchHeightBand& band, float elevation, float shotSpeed) {
    // Entry 11 supplies only the spin range. Distance is not clamped and the elevation is used as
    // given, with no swerve correction.
    LaunchSolverEntry* entry = FindLaunchSolver(LaunchSolverSets::ms_instance.shots, LaunchSolverSets::kShotCount, 11);
    BeginShot(ball, target, band, shotSpeed);
    horizontalCorrectionOnly = 1;
    aim = ClampAim(a);
    solverEntry = entry;
    MapAimToSpin(*entry->category);
    float heading = Heading();
    initialState.m_velocity = Direction(shotSpeed, elevation, 0.0f, heading);
    ApplySpin(heading, 0.0f);
    initialState.m_position = WithW(ball.m_position, 1.0f);
    initialState.m_orientation = ball.m_orientation;
    initialState.m_stepTime = 2.0f * ball.Timing().secondsPerFrame;
    initialState.m_state = kBallFlying;
    initialState.m_surface = nullptr;
    valid = 1;
}

// ---- Direct launches ----

void BallLaunch::SetupRolling(const BallPhysics& ball, const BallVec& velocity, const BallVec& extraSpin) {
    InitSolved();
    type = kLaunchDirect;
    noCorrection = 1;
    // Both end points are the ball's position, so distance is zero and the heading carries no
    // meaning.
    SetEndpoints(ball.m_position, ball.m_position);
    initialState.m_velocity = velocity;
    // The first term makes the contact point stand still, so the ball rolls. An extra spin about
    // the vertical keeps that; an x or z part makes it slide.
    initialState.m_angularVelocity = Cross(kUp, velocity) / kR + extraSpin;
    initialState.m_angularMomentum = initialState.m_angularVelocity * BallPhysics::kInertia;
    ClassifyInitialState(ball);
    valid = 1;
}

void BallLaunch::SetupFromVelocity(const BallPhysics& ball, const BallVec& velocity, const BallVec& request,
                                   bool goalNet) {
    // Read before anything is reset, since it decides whether the launch starts afresh or builds
    // on a shot already begun.
    const int32_t keepType = type == kLaunchShot ? kLaunchShot : kLaunchDirect;
    if (keepType != kLaunchShot) {
        InitSolved();
        SetEndpoints(ball.m_position, ball.m_position);
    }
    type = kLaunchDirect;
    noCorrection = 1;
    BallVec r = ClampAim(request);
    // A request of 0.25 becomes a spin of 50, or 0.625 with goalNet, which maps -1 to 1 onto 0 to
    // 1 and so gives no negative spin.
    spin = goalNet ? (r + BallVec(1, 1, 1)) * 0.5f : r * 200.0f;
    initialState.m_velocity = velocity;
    // The heading comes from the velocity because a direct launch has a zero offset.
    ApplySpin(std::atan2(velocity.z, velocity.x), 0.0f);
    ClassifyInitialState(ball);
    type = keepType;
    valid = 1;
}
