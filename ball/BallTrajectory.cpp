// The predicted trajectory: one sample per frame end, plus one at every
// bounce, and the queries the AI asks of it.
#include <cmath>

#include "ball/BallPhysics.h"

namespace {
// A contact found at the very start of a step is placed this far into it so
// that its sample still reads as a bounce (non-zero sub-frame time).
constexpr float kStartContactTime = 0.0000199f;
}  // namespace

void BallPhysics::ClearTrajectory() {
    m_current = 0;
    m_bounceCount = 0;
    for (int32_t& b : m_bounces) b = 0;
    m_complete = m_endsAtRest = m_correctToTarget = false;
}

void BallPhysics::WriteSample(const BallVec& position, float w) {
    m_samples[m_current] = WithW(position, w);
    m_spins[m_current] = {m_angularVelocity, IsFlightState(m_state) ? nullptr : m_surface};
    ++m_current;
}

void BallPhysics::AddBounce(int sample) {
    m_bounces[m_bounceCount < kBounceSlots ? m_bounceCount : kBounceSlots - 1] = sample;
    ++m_bounceCount;
}

void BallPhysics::RestAtEndOfArrays() {
    m_position.y = kRadius;
    ComeToRest();
    m_lastValid = m_current;
    WriteSample(m_position, 0.0f);
    m_endsAtRest = true;
}

int BallPhysics::SimulateTrajectory(bool withTarget) {
    const float dt = m_timing.secondsPerFrame;
    m_stopIndex = -1;
    if (withTarget) m_apex = 0;
    float h = m_stepTime;
    for (;;) {
        RefreshInertiaCache(BallSurface::Ground().normal);
        ++m_stepsTotal;
        if (++m_stepsPass > m_stepBudget) {
            m_checkpointState = static_cast<const BallState&>(*this);
            m_checkpointState.m_stepTime = h;
            m_checkpointIndex = m_current;
            m_lastValid = kSampleCount - 1;
            return 1;
        }
        if (m_state == kBallAtRest) {
            m_lastValid = m_current - 1 < kSampleCount - 1 ? m_current - 1 : kSampleCount - 1;
            m_endsAtRest = true;
            if (m_lastValid <= 0) {
                // A path that never moves still has two samples to read.
                m_samples[1] = m_samples[0];
                m_spins[1] = m_spins[0];
                m_lastValid = 1;
            }
            return 1;
        }
        if (m_current >= kSampleCount - 2) {
            RestAtEndOfArrays();
            return 1;
        }

        // One step ends on a frame boundary; bounces split it.
        float left = h;
        while (FindGroundContact(m_position, m_velocity, left)) {
            float t = m_pending.time > 0.0f ? m_pending.time : kStartContactTime;
            bool secondFrame = left > dt && t > left - dt;
            if (secondFrame) {
                WriteSample(m_position + m_velocity * (left - dt), 0.0f);
            }
            float frameStart = secondFrame ? left - dt : left - (left > dt ? 2.0f * dt : dt);
            float w = t - frameStart;
            BallVec point = m_pending.point;
            m_stepTime = t;
            StepVelocity();
            m_position = WithW(point, 1.0f);
            m_pending.timeLeft = left - t;
            ResolveContact();
            AddBounce(m_current);
            WriteSample(m_position, w);
            left -= t;
            if (m_current >= kSampleCount - 2) {
                RestAtEndOfArrays();
                return 1;
            }
            if (left <= 0.0f) break;
        }
        if (left > dt) WriteSample(m_position + m_velocity * (left - dt), 0.0f);
        BallVec end = m_position + m_velocity * (left > 0.0f ? left : 0.0f);
        SetPosition(end);
        WriteSample(m_position, 0.0f);
        if (left > 0.0f) {
            m_stepTime = left;
            StepVelocity();
        }
        h = 2.0f * dt;
        m_stepTime = h;
    }
}

void BallPhysics::Predict(bool correct) {
    const float dt = m_timing.secondsPerFrame;
    m_stopIndex = -1;
    m_stepsPass = 0;
    const BallState ballState = static_cast<const BallState&>(*this);
    int ballIndex;
    if (m_checkpointIndex == 0) {
        ClearTrajectory();
        ballIndex = 0;
        float w = m_stepTime < dt ? dt - m_stepTime : 0.0f;
        if (w != 0.0f) AddBounce(m_current);
        WriteSample(m_position, w);
    } else {
        ballIndex = m_current;
        static_cast<BallState&>(*this) = m_checkpointState;
        m_current = m_checkpointIndex;
        m_checkpointIndex = 0;
    }
    // Corrections towards a launch target join with launch solving.
    m_correctToTarget = correct;
    m_complete = true;
    const BallPendingContact pending = m_pending;
    SimulateTrajectory(false);
    m_pending = pending;

    static_cast<BallState&>(*this) = ballState;
    m_current = ballIndex;
    SyncStateToSample(m_current);
}

void BallPhysics::SyncStateToSample(int sample) {
    int next = sample < m_lastValid ? sample + 1 : sample;
    m_velocity = GetVelocityAtSample(sample);
    m_angularVelocity = m_spins[next].angularVelocity;
    m_angularMomentum = m_angularVelocity * kInertia;
    const BallSurface* surface = m_spins[next].surface;
    if (surface) {
        m_surface = surface;
        m_state = LengthSq(m_velocity) < kRestSpeed * kRestSpeed ? kBallAtRest : kBallSliding;
    } else {
        m_surface = nullptr;
        m_state = kBallFlying;
    }
}

int BallPhysics::FrameToSample(int frame) const {
    int sample = frame;
    int listed = m_bounceCount < kBounceSlots ? m_bounceCount : kBounceSlots;
    for (int i = 0; i < listed && m_bounces[i] <= sample; ++i) ++sample;
    return sample;
}

int BallPhysics::SampleToFrame(int sample) const {
    int listed = m_bounceCount < kBounceSlots ? m_bounceCount : kBounceSlots;
    int frame = sample;
    for (int i = 0; i < listed; ++i)
        if (m_bounces[i] <= sample) --frame;
    return frame > 0 ? frame : 0;
}

float BallPhysics::GetTimeOfSample(int sample) const {
    const float dt = m_timing.secondsPerFrame;
    int frame = SampleToFrame(sample);
    float w = m_samples[sample].w;
    // A bounce sample lies w into the frame that follows frame-end `frame`.
    return w == 0.0f ? static_cast<float>(frame) * dt : static_cast<float>(frame) * dt + w;
}

int BallPhysics::GetSampleAtTime(float t) const {
    return FrameToSample(static_cast<int>(std::floor(t * m_timing.framesPerSecond + 0.5f)));
}

BallVec BallPhysics::GetVelocityAtSample(int sample) const {
    const float dt = m_timing.secondsPerFrame;
    int i = sample, j = sample + 1;
    if (sample >= m_lastValid) {
        i = sample - 1;
        j = sample;
    }
    if (i < 0) return BallVec();
    const BallVec& a = m_samples[i];
    const BallVec& b = m_samples[j];
    float tau = b.w != 0.0f ? b.w : (a.w != 0.0f ? dt - a.w : dt);
    return (b - a) / tau;
}

void BallPhysics::FindClosestSample(const BallVec& point, int* index, float* distance, bool groundPlaneOnly) const {
    auto dist = [&](int i) {
        BallVec d = m_samples[i] - point;
        if (groundPlaneOnly) d.y = 0.0f;
        return Length(d);
    };
    float best = 3e20f;
    int bestIndex = -1;
    int stop = 0;
    for (int i = 0;; i += 10) {
        int j = i < m_lastValid ? i : m_lastValid;
        stop = j;
        float d = dist(j);
        if (d >= best) break;
        best = d;
        bestIndex = j;
        if (j == m_lastValid) break;
    }
    for (int k = stop - 20 > 0 ? stop - 20 : 0; k <= stop; ++k) {
        float d = dist(k);
        if (d < best) {
            best = d;
            bestIndex = k;
        }
    }
    *index = bestIndex;
    *distance = best;
}

float BallPhysics::GetTimeToClosestPoint(const BallVec& point, float* time) const {
    int index;
    float distance;
    FindClosestSample(point, &index, &distance, false);
    *time = index >= 0 ? GetTimeOfSample(index) : 0.0f;
    return *time;
}

void BallPhysics::SetTrajectoryHeightAt(int s, float height) {
    if (m_state == kBallAtRest || m_state == kBallRolling || m_state == kBallSliding) return;
    if (s <= 0 || s > m_lastValid) return;
    int listed = m_bounceCount < kBounceSlots ? m_bounceCount : kBounceSlots;
    int previous = 0, next = -1;
    for (int i = 0; i < listed; ++i) {
        if (m_bounces[i] < s && m_bounces[i] > previous) previous = m_bounces[i];
        if (m_bounces[i] > s && (next < 0 || m_bounces[i] < next)) next = m_bounces[i];
    }
    int a = previous > m_current ? previous : m_current;
    if (a >= s) return;
    float delta = height - m_samples[s].y;
    for (int k = a + 1; k < s; ++k) m_samples[k].y += delta * static_cast<float>(k - a) / static_cast<float>(s - a);
    if (next < 0) {
        m_samples[s].y += delta;
        return;
    }
    for (int k = s; k < next; ++k)
        m_samples[k].y += delta - static_cast<float>(k - s) * (delta - kRadius) / static_cast<float>(next - s);
}

HeightBandSearch BallPhysics::ChooseHeightBandSearch(bool directionFlag, bool bounced, float apexHeight,
                                                     float bandMax) {
    // Without a direction, the path's highest point decides: a path that rose
    // to the band's top came down into it.
    if (!directionFlag && apexHeight >= bandMax) return HeightBandSearch::kLastAtOrAboveMax;
    return bounced ? HeightBandSearch::kLastAtOrBelowMin : HeightBandSearch::kLastAtOrAboveMax;
}
