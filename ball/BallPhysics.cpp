/*
 * Moves the ball by impulses, with a rule for each state: in flight gravity, drag and spin lift
 * act, on a surface friction works against the skid until the ball rolls, and rolling resistance
 * slows it until it rests. A launch replaces the state with its solved one and has the path
 * predicted; ResolveContact turns a pending contact into a bounce, a slide or a roll. The methods
 * change the shared velocity, spin, state and surface in place. Angular momentum has to stay equal
 * to spin times kInertia, since StickTest reads both.
 */
#include "ball/BallPhysics.h"

#include <cmath>

#include "ball/BallFlight.h"
#include "core/EventManager.h"

namespace {

const BallVec kUp{0.0f, 1.0f, 0.0f};
constexpr float kPi = 3.14159265358979f;

}  // namespace

// The polynomial approximates exp(-x/4); its fourth power, inverted, gives exp(x). For x = -1, q
// is about 1.2840 and the result about 0.3679. With x at or below 0 no term is negative, so q is
// at least 1 and the division cannot fail.
float BallPhysics::ExpNonPositive(float x) {
    float q = 1.0f - 0.2499987f * x + 0.03125758f * x * x - 0.002591371f * x * x * x + 0.000171562f * x * x * x * x;
    float q2 = q * q;
    return 1.0f / (q2 * q2);
}

BallPhysics::BallPhysics(BallEnvironment* environment, const BallTiming& timing, const BallGoalFrame& goals)
    : m_env(environment), m_timing(timing), m_goals(goals) {
    m_stepTime = m_timing.secondsPerFrame;
    Reset();
}

float BallPhysics::Random01() {
    if (m_env) return m_env->Random01();
    // Without a match around it the ball keeps its own small generator.
    m_randomState ^= m_randomState << 13;
    m_randomState ^= m_randomState >> 17;
    m_randomState ^= m_randomState << 5;
    // Dropping the low 8 bits leaves 24, which a float holds exactly, so the largest result stays
    // just below 1.
    return static_cast<float>(m_randomState >> 8) * (1.0f / 16777216.0f);
}

void BallPhysics::Reset() {
    m_position = BallVec(0.0f, kRadius, 0.0f, 1.0f);
    m_velocity = m_angularVelocity = m_angularMomentum = BallVec();
    m_state = kBallAtRest;
    m_surface = &BallSurface::Ground();
    m_stepTime = 2.0f * m_timing.secondsPerFrame;

    float angle = kPi - 2.0f * kPi * Random01();
    BallVec axis(1.0f - 2.0f * Random01(), 1.0f - 2.0f * Random01(), 1.0f - 2.0f * Random01());
    // Three draws can all land on 0.5 and give a zero axis, which has no direction to normalise.
    axis = LengthSq(axis) > 0.0f ? Normalised(axis) : kUp;
    m_orientation = QuatNormalised(QuatFromAxisAngle(axis, angle));

    ClearTrajectory();
    m_samples[0] = WithW(m_position, 0.0f);
    m_spins[0] = {BallVec(), m_surface};
    m_lastValid = 0;
    m_contactThisStep = m_contactThisFrame = false;
    m_pending = BallPendingContact();
    m_stopIndex = -1;
    m_apex = 0;
    m_checkpointIndex = 0;
    for (BallPose& p : m_poseRing) p = BallPose();
    m_poseRingIndex = 0;
    m_lastPose = BallPose();
}

void BallPhysics::SetPosition(const BallVec& p) {
    BallVec q = WithW(p, 1.0f);
    if (q.y < kRadius) q.y = kRadius;
    m_position = q;
}

void BallPhysics::UpdateHeld(const BallVec& jointTranslation, const BallQuat* jointOrientation) {
    BallVec next = jointTranslation * 0.0001f;
    if (next.y < kRadius) next.y = kRadius;
    m_state = kBallFlying;
    m_surface = nullptr;
    // m_position must still be the previous place here, so that the velocity is the joint's
    // movement over one frame: 0.1 further at 0.02 seconds a frame gives 5.
    m_velocity = (next - m_position) / m_timing.secondsPerFrame;
    m_angularVelocity = Cross(kUp, m_velocity) / kRadius;
    m_angularMomentum = m_angularVelocity * kInertia;
    // The frame's step below turns the ball by its rolling spin.
    if (jointOrientation) m_orientation = *jointOrientation;
    Update(true, next);
    m_notDriven = false;
}

void BallPhysics::Launch(const BallLaunch& launch) {
    m_launch = launch;
    m_launched = true;
    ClearTrajectory();
    m_stepTime = 2.0f * m_timing.secondsPerFrame;
    m_checkpointIndex = 0;
    switch (launch.type) {
        case kLaunchAirPass:
        case kLaunchShot:
        case kLaunchGroundPass:
        case kLaunchDirect: {
            // Only the BallState part is assigned, so the stored launch and the rest of the ball
            // keep their values. SetPosition then lifts a start below the radius and sets w to 1.
            static_cast<BallState&>(*this) = launch.initialState;
            SetPosition(m_position);
            m_stepTime = 2.0f * m_timing.secondsPerFrame;
            if (launch.type == kLaunchGroundPass && launch.fixedDuration) {
                WriteFixedDurationPass();
                break;
            }
            // A direct launch is predicted without correction, like one that carries noCorrection.
            Predict(launch.type != kLaunchDirect && !launch.noCorrection);
            break;
        }
        default:
            break;
    }
}

// Velocity of the ball's surface at the contact point, along the surface; zero means rolling. With
// n up and v = (1, 0, 0), the rolling spin is (0, 0, -1/r), whose cross term is (-1, 0, 0) and
// cancels v.
BallVec BallPhysics::Skid(const BallVec& v, const BallVec& w, const BallVec& n) const {
    return (v - n * Dot(n, v)) + Cross(n, w) * kRadius;
}

// Applies the impulse on trial, without changing the ball. If the skid would vanish or reverse,
// friction is strong enough to stop it, so callers switch to rolling instead of letting friction
// push the ball backwards. No skid at all also counts as sticking.
bool BallPhysics::StickTest(const BallVec& impulse, const BallVec& n) const {
    BallVec v2 = m_velocity + impulse * kInverseMass;
    BallVec w2 = (m_angularMomentum - Cross(n, impulse) * kRadius) / kInertia;
    BallVec u = Skid(m_velocity, m_angularVelocity, n);
    BallVec u2 = Skid(v2, w2, n);
    return Dot(u2, u) <= 0.0f;
}

void BallPhysics::SnapVelocityToSurface() {
    if ((m_state != kBallRolling && m_state != kBallSliding) || !m_surface) return;
    const BallVec& n = m_surface->normal;
    // For a unit normal this double cross product is the velocity without its part along n.
    if (std::fabs(Dot(m_velocity, n)) > 0.00001f) m_velocity = Cross(n, Cross(m_velocity, n));
    if (std::fabs(m_velocity.y) < 0.00001f) m_velocity.y = 0.0f;
}

BallVec BallPhysics::SlidingFriction() {
    const BallVec n = m_surface ? m_surface->normal : kUp;
    BallVec u = Skid(m_velocity, m_angularVelocity, n);
    float len = Length(u);
    if (len < 0.001f) {
        // This changes the state in the middle of StepVelocity, which therefore reads m_state
        // again before its rest test. The early return also avoids dividing by a skid near zero.
        m_state = kBallRolling;
        SnapVelocityToSurface();
        return BallVec();
    }
    return u * (-m_currentFriction * kMass * kGravity * m_stepTime * n.y / len);
}

void BallPhysics::RefreshInertiaCache(const BallVec& n) {
    // Mass, radius and inertia are constants, so the normal alone decides whether the cached
    // inverse still holds.
    if (m_contactInverseValid && SameXyz(n, m_contactInverseNormal)) return;
    // K = I*E + m*r^2*(E - n*n^T); its inverse in closed form for unit n.
    const float a = kInertia + kMass * kRadius * kRadius;
    const float b = kMass * kRadius * kRadius;
    const float nn[3] = {n.x, n.y, n.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m_contactInverse[i][j] = (i == j ? 1.0f / a : 0.0f) + b / (a * kInertia) * nn[i] * nn[j];
    m_contactInverseNormal = n;
    m_contactInverseValid = true;
}

// The momentum about the contact point is not changed by impulses acting there, so dividing it by
// the inertia about that point gives the rolling spin. If kInertia were two thirds of m*r^2, a
// ball sliding without spin would roll on at 1 / (1 + 2/3) = 0.6 of its speed.
BallVec BallPhysics::RollingSpinAfterContact(const BallVec& n) {
    RefreshInertiaCache(n);
    BallVec l = m_angularVelocity * kInertia + Cross(n, m_velocity) * (kMass * kRadius);
    const float lv[3] = {l.x, l.y, l.z};
    float out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = m_contactInverse[i][0] * lv[0] + m_contactInverse[i][1] * lv[1] + m_contactInverse[i][2] * lv[2];
    return {out[0], out[1], out[2]};
}

void BallPhysics::ComeToRest() {
    m_state = kBallAtRest;
    m_surface = &BallSurface::Ground();
    m_velocity = m_angularVelocity = m_angularMomentum = BallVec();
}

// Quadratic drag with a dip centred on speed 28, where the exponent is 0: 0.012 * 784 - 8.1 is
// about 1.3, less than the 4.2 at speed 20. The square is negated because ExpNonPositive needs an
// argument of at most 0.
float BallDragForce(float s) {
    const float x = 0.2f * s - 5.6f;
    return 0.012f * s * s - 8.1f * BallPhysics::ExpNonPositive(-(x * x));
}

// Rises smoothly from almost 0 at rest through one half at speed 24 to about 0.88 at speed 30.
float BallLiftShare(float s) { return 1.0f / (1.0f + std::exp(8.0f - s / 3.0f)); }

BallVec BallPhysics::FlightVelocity() const {
    const BallVec& v = m_velocity;
    const float h = m_stepTime;
    float s = Length(v);
    float drag = BallDragForce(s);
    float lift = BallLiftShare(s);
    BallVec impulse(0.0f, -kMass * kGravity * h, 0.0f);
    if (s > 0.0f) impulse -= v * (drag * kDragScale * h / s);
    // Sideways to both spin and flight: forward spin (0, 0, -1) on a ball moving along +x gives
    // (0, -1, 0), so it dips, and backspin holds it up.
    impulse += Cross(m_angularVelocity, v) * (kLiftCoefficient * h * lift);
    return WithW(v + impulse * kInverseMass, v.w);
}

void BallPhysics::StepVelocity() {
    const int entryState = m_state;
    if (entryState == kBallAtRest) return;
    if (IsFlightState(entryState)) {
        m_velocity = FlightVelocity();
        return;
    }
    const BallVec n = m_surface ? m_surface->normal : kUp;
    BallVec v2, w2;
    if (entryState == kBallRolling) {
        float s = Length(m_velocity);
        float c = s > kRollingSpeedThreshold ? kFastRollingResistance : kSlowRollingResistance;
        v2 = m_velocity - m_velocity * (c * kInverseMass * m_stepTime);
        w2 = Cross(kUp, v2) / kRadius;
    } else {
        BallVec f = SlidingFriction();
        if (StickTest(f, n)) {
            w2 = RollingSpinAfterContact(n);
            // Written to the member rather than v2 because SnapVelocityToSurface works on
            // m_velocity; the result is read back below.
            m_velocity = Cross(w2, n) * kRadius;
            m_state = kBallRolling;
            SnapVelocityToSurface();
            v2 = m_velocity;
        } else {
            w2 = m_angularVelocity - Cross(n, f) * (kRadius / kInertia);
            v2 = m_velocity + f * kInverseMass;
        }
    }
    // Gravity pulls along the surface only; the vertical spin decays.
    w2.y *= 0.98f;
    const BallVec g(0.0f, kGravityImpulseY, 0.0f);
    v2 += g * kInverseMass;
    // On level ground this takes away exactly what the line above added; on a slope the downhill
    // part remains.
    v2 -= n * (Dot(g, n) * kInverseMass);
    // A slow ball that is still sliding is not stopped, because its remaining spin can set it
    // moving again.
    if (m_state == kBallRolling && LengthSq(v2) < kRestSpeed * kRestSpeed) {
        ComeToRest();
        return;
    }
    m_velocity = v2;
    m_angularVelocity = w2;
    m_angularMomentum = w2 * kInertia;
}

void BallPhysics::ResolveContact() {
    const BallPendingContact& c = m_pending;
    const BallVec n = c.surfaceCopy.normal;
    m_currentFriction = c.friction;
    m_currentRestitution = c.restitution;

    if (m_state == kBallRolling) {
        m_state = kBallSliding;
        SnapVelocityToSurface();
    }
    const BallVec vIn = m_velocity;
    // Reverses the approach speed relative to the surface and scales it by the restitution:
    // arriving at 10 on a still surface with 0.6, the ball gains 16 along n and leaves at 6.
    BallVec jn = n * (-(1.0f + m_currentRestitution) * kMass * Dot(m_velocity - c.surfaceVelocity, n));
    BallVec u = Skid(m_velocity, m_angularVelocity, n);
    float ulen = Length(u);
    BallVec jt = ulen > 0.0f ? u * (-m_currentFriction * Length(jn) / ulen) : BallVec();

    BallVec v2, w2;
    // The normal impulse can be left out of this test: it acts along n, so it changes neither the
    // skid nor the spin.
    bool stick = StickTest(jt, n);
    if (stick) {
        w2 = RollingSpinAfterContact(n);
        v2 = n * Dot(n, m_velocity) + jn * kInverseMass + Cross(w2, n) * kRadius;
    } else {
        w2 = (m_angularMomentum - Cross(n, jt) * kRadius) / kInertia;
        v2 = m_velocity + (jn + jt) * kInverseMass;
    }

    // A rebound slower than 1 along the normal is dropped, which ends a series of ever smaller
    // bounces. Only a ground contact also puts the ball on the surface.
    if (std::fabs(Dot(v2, n)) < 1.0f && m_state != kBallRolling && m_state != kBallSliding) {
        v2 -= n * Dot(v2, n);
        if (c.ground) {
            m_state = kBallSliding;
            m_surface = c.surface;
        }
    }

    if (stick && m_state == kBallSliding && c.surface == &BallSurface::Ground()) {
        // Landed without skid: roll on with the spin of the arriving ball.
        BallVec arriving = vIn;
        m_velocity = v2;
        m_state = kBallRolling;
        SnapVelocityToSurface();
        arriving.y = 0.0f;
        m_angularVelocity = Cross(kUp, arriving) / kRadius;
        m_angularMomentum = m_angularVelocity * kInertia;
        m_velocity.y = 0.0f;
        return;
    }

    w2.y *= 0.1f;
    if (c.character) {
        c.character->DeflectBall(vIn, c.point, v2, c.bodyPart);
        if (!(m_env && m_env->TakeKeepDeflection())) {
            // Keep a touch off the body playable: up and away, never faster
            // than it came. A ball slower than the lift keeps its own rise or
            // fall: lifted, one dropping against a chest was turned upwards
            // at every touch and hung there, touching the body again and
            // again, for seconds while nobody could play it.
            const float inSpeed = Length(vIn);
            if (inSpeed >= kBodyLiftSpeed && std::fabs(v2.y) < kBodyLiftSpeed) v2.y = kBodyLiftSpeed;
            float hs = std::sqrt(v2.x * v2.x + v2.z * v2.z);
            if (hs < kBodyLiftSpeed) {
                BallVec dir = hs > 0.0f ? BallVec(v2.x / hs, 0.0f, v2.z / hs) : Normalised(BallVec(n.x, 0.0f, n.z));
                v2.x = dir.x * kBodyLiftSpeed;
                v2.z = dir.z * kBodyLiftSpeed;
            }
            // Flattens a steep rebound: (0, 12, 5) has length 13, becomes (0, 6, 5), and is
            // rescaled to 9.75, about (0, 7.5, 6.2).
            if (v2.y > 10.0f) {
                float before = Length(v2);
                v2.y *= 0.5f;
                v2 = Normalised(v2) * (0.75f * before);
            }
            // Has to come last, because the minimum speeds above can make the ball faster than it
            // arrived. Arriving at 4 and leaving at 5, it is cut to 3.
            if (Length(v2) > inSpeed) v2 = Normalised(v2) * (0.75f * inSpeed);
        }
    }

    m_velocity = v2;
    m_angularVelocity = w2;
    m_angularMomentum = w2 * kInertia;
    const BallSurface& g = BallSurface::Ground();
    // A ball moving faster than 1 along the ground's normal, or with its centre more than 0.3
    // above the ground plane, is no longer held by a surface.
    if (m_state != kBallFlying &&
        (std::fabs(Dot(m_velocity, g.normal)) > 1.0f || Dot(m_position, g.normal) - g.distance > 0.3f)) {
        m_state = kBallFlying;
        m_surface = nullptr;
    }
    if (m_state == kBallRolling || m_state == kBallSliding) m_velocity.y = 0.0f;
}

void BallPhysics::AdvanceOrientation(float h) {
    float speed = Length(m_angularVelocity);
    if (speed == 0.0f) return;
    // Normalising after each turn keeps rounding errors from building up in the quaternion.
    m_orientation = QuatNormalised(m_orientation * QuatFromAxisAngle(m_angularVelocity / speed, speed * h));
}

// Reports to the character or the goal frame, whichever the kind names. m_pending is not cleared
// here, so another call would report the same contact again.
void BallPhysics::DeliverPendingContact() {
    if (m_pending.kind == BallPendingContact::kCharacter && m_pending.character)
        m_pending.character->HandleBallContact(m_pending.firstJoint, m_pending.secondJoint, 1);
    else if (m_pending.kind == BallPendingContact::kGoalFrame && m_env)
        m_env->OnGoalFrameContact(m_pending.subject);
}

void BallPhysics::RecordPose(float time) {
    m_lastPose = {WithW(m_position, time), m_orientation};
    // The index names the next slot to write, so once the ring is full the oldest pose is
    // replaced. The pose's w carries its time.
    m_poseRing[m_poseRingIndex] = m_lastPose;
    m_poseRingIndex = static_cast<uint16_t>((m_poseRingIndex + 1) % kPoseRingSize);
}

void BallPhysics::EmitContactEvent(int32_t kind, const BallVec& position, float speed) {
    BallContactEvent event;
    event.kind = kind;
    event.position = WithW(position, 1.0f);
    event.speed = speed;
    EventManager::ms_instance.Emit(event);
}
