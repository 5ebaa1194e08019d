// The predicted trajectory: one sample per frame end, plus one at every
// bounce, and the queries the AI asks of it.
#include <cmath>
#include <vector>

#include "ball/BallPhysics.h"

namespace {
// A contact found at the very start of a step is placed this far into it so
// that its sample still reads as a bounce (non-zero sub-frame time).
constexpr float kStartContactTime = 0.0000199f;
}  // namespace

// The samples and m_lastValid keep their old values here; the pass that follows must set a new
// m_lastValid before the path is read.
void BallPhysics::ClearTrajectory() {
    m_current = 0;
    m_bounceCount = 0;
    for (int32_t& b : m_bounces) b = 0;
    m_complete = m_endsAtRest = m_correctToTarget = false;
}

// A w of zero marks a frame end; otherwise it is the time into a frame, for a bounce or a start
// partway. There is no bound check: SimulateTrajectory stops at kSampleCount - 2, because a step
// entered at 797 can add two samples and the resting sample then takes 799, the last slot.
void BallPhysics::WriteSample(const BallVec& position, float w) {
    m_samples[m_current] = WithW(position, w);
    m_spins[m_current] = {m_angularVelocity, IsFlightState(m_state) ? nullptr : m_surface};
    ++m_current;
}

// Call it before WriteSample, while m_current is still the index the bounce sample will get. Past
// 45 bounces the last slot is overwritten but the count goes on, so readers clamp the count to
// kBounceSlots.
void BallPhysics::AddBounce(int sample) {
    m_bounces[m_bounceCount < kBounceSlots ? m_bounceCount : kBounceSlots - 1] = sample;
    ++m_bounceCount;
}

// The height is forced to ground contact first, so a path that fills the arrays in mid-air still
// ends lying on the ground.
void BallPhysics::RestAtEndOfArrays() {
    m_position.y = kRadius;
    ComeToRest();
    m_lastValid = m_current;
    WriteSample(m_position, 0.0f);
    m_endsAtRest = true;
}

// Moves the ball's own state forward, writing samples from m_current on, until it rests, the
// arrays fill, the step budget runs out or, with a target, a launch rule stops it. Callers save
// and restore the state around it.
int BallPhysics::SimulateTrajectory(bool withTarget) {
    const float dt = m_timing.secondsPerFrame;
    m_stopIndex = -1;
    if (withTarget) m_apex = 0;
    float h = m_stepTime;
    for (;;) {
        RefreshInertiaCache(BallSurface::Ground().normal);
        ++m_stepsTotal;
        // Predict clears m_stepsPass once, so both runs of a targeted prediction share this
        // budget. When it runs out, the state, step length and write index are kept, and the
        // non-zero m_checkpointIndex makes the next Predict resume from them.
        if (++m_stepsPass > m_stepBudget) {
            m_checkpointState = static_cast<const BallState&>(*this);
            m_checkpointState.m_stepTime = h;
            m_checkpointIndex = m_current;
            m_lastValid = kSampleCount - 1;
            return 1;
        }
        // The stop rule comes before the rest and array checks, so a target met on the final
        // sample still counts.
        if (withTarget && m_current > 0) {
            if (m_samples[m_current - 1].y > m_samples[m_apex].y) m_apex = m_current - 1;
            if (LaunchStopRule()) return 1;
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
        // The prediction looks for ground contacts only; bodies, goal frame and nets do not bend
        // it. One step may hold several bounces, each shortening what is left.
        while (FindGroundContact(m_position, m_velocity, left)) {
            float t = m_pending.time > 0.0f ? m_pending.time : kStartContactTime;
            // A step of two frames has its inner boundary at left - dt. At 60 Hz with left =
            // 0.0333, a contact at t = 0.02 lies in the second frame, so the boundary first gets
            // its own sample, using the velocity from before the bounce.
            bool secondFrame = left > dt && t > left - dt;
            if (secondFrame) {
                WriteSample(m_position + m_velocity * (left - dt), 0.0f);
            }
            // frameStart is relative to the current moment and can be negative after an earlier
            // bounce. With left = 0.0233 and t = 0.005 it is -0.01, so w = 0.015. A contact
            // exactly on the inner boundary gives w = dt, not zero, and so still reads as a
            // bounce.
            float frameStart = secondFrame ? left - dt : left - (left > dt ? 2.0f * dt : dt);
            float w = t - frameStart;
            BallVec point = m_pending.point;
            // The contact point was found with the velocity from the start of the stretch. The
            // velocity is advanced by t only now, and before ResolveContact, so the bounce acts on
            // the speed at impact.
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
        // The ball's SetPosition override keeps the centre from ending below the ground, which a
        // plain assignment would not.
        SetPosition(end);
        WriteSample(m_position, 0.0f);
        if (left > 0.0f) {
            m_stepTime = left;
            StepVelocity();
        }
        // The first step may be shorter, to finish the frame the ball is in. Later ones span two
        // frames, so between bounces the velocity changes once per two frames while each frame end
        // still gets a sample.
        h = 2.0f * dt;
        m_stepTime = h;
    }
}

// Runs the simulation on the ball's own members, then puts the saved state back, so the ball
// itself does not move. Without a checkpoint a new path starts at sample 0; with one, the old path
// is continued.
void BallPhysics::Predict(bool correct) {
    const float dt = m_timing.secondsPerFrame;
    m_stopIndex = -1;
    m_stepsPass = 0;
    const BallState ballState = static_cast<const BallState&>(*this);
    int ballIndex;
    const bool firstPass = m_checkpointIndex == 0;
    if (firstPass) {
        ClearTrajectory();
        ballIndex = 0;
        // A step shorter than a frame means the ball is partway through one. With m_stepTime =
        // 0.01 at 60 Hz, sample 0 gets w = 0.0067 and is listed as a bounce, so it is not counted
        // as a frame end.
        float w = m_stepTime < dt ? dt - m_stepTime : 0.0f;
        if (w != 0.0f) AddBounce(m_current);
        WriteSample(m_position, w);
    } else {
        // On a resumed pass m_current is the ball's place on the path, while the checkpoint tells
        // where writing stopped; the ball's index returns at the end. Clearing the checkpoint lets
        // the next call start afresh unless the budget runs out again.
        ballIndex = m_current;
        static_cast<BallState&>(*this) = m_checkpointState;
        m_current = m_checkpointIndex;
        m_checkpointIndex = 0;
    }
    m_correctToTarget = correct;
    m_complete = true;
    // The simulation's ground search overwrites m_pending, so the ball's own contact is set aside
    // and put back afterwards.
    const BallPendingContact pending = m_pending;
    if (correct && firstPass) {
        m_targetReached = false;
        m_targetTime = 0.0f;
        m_missVector = BallVec();
        m_closestDistance = 100.0f;
        SimulateTrajectory(true);
        // A resumed pass goes on without its target.
        m_correctToTarget = false;
        // When the path ended before a stop rule fired, it stands uncorrected.
        if (m_targetReached) {
            ApplyCorrections();
            // The rest of the path is simulated from the corrected target
            // sample; the velocity comes from the samples leading to it.
            const int k = m_current;
            RecountBounces(k);
            // m_lastValid must be k before the sync, so that the velocity is taken from k - 1 to k
            // and not towards an outdated sample after it. The sync leaves the position alone,
            // hence the separate assignment.
            m_lastValid = k;
            SyncStateToSample(k);
            m_position = WithW(m_samples[k], 1.0f);
            m_current = k + 1;
            m_stepTime = 2.0f * dt;
            m_endsAtRest = false;
            SimulateTrajectory(false);
        }
    } else {
        SimulateTrajectory(false);
    }
    m_pending = pending;

    static_cast<BallState&>(*this) = ballState;
    m_current = ballIndex;
    // This comes last because the restored state still has the velocity from before the
    // corrections; the ball must take the one that leads along the finished path.
    SyncStateToSample(m_current);
}

// Spin and surface come from the next sample, so a ball on the ground that is about to rise counts
// as flying. Rolling is not told apart: on a surface the state is at rest below 0.05 m/s, else
// sliding.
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

// Each bounce at or before the running index pushes the frame end one sample on, which needs the
// list in ascending order. With bounces at samples 3 and 5, frame 4 goes to 5 and then to 6.
int BallPhysics::FrameToSample(int frame) const {
    int sample = frame;
    int listed = m_bounceCount < kBounceSlots ? m_bounceCount : kBounceSlots;
    for (int i = 0; i < listed && m_bounces[i] <= sample; ++i) ++sample;
    return sample;
}

// The inverse of FrameToSample; a bounce sample gives the frame end before it. With bounces at 3
// and 5, sample 5 gives frame 3 and sample 6 frame 4. A start listed at sample 0 would give -1,
// hence the clamp.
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
    // With the first bounce at sample 3 and w = 0.005, the frame is 2 and the time 2/60 + 0.005 =
    // 0.0383 s.
    float w = m_samples[sample].w;
    // A bounce sample lies w into the frame that follows frame-end `frame`.
    return w == 0.0f ? static_cast<float>(frame) * dt : static_cast<float>(frame) * dt + w;
}

// Rounds to the nearest frame end: at 60 Hz, t = 0.04 s gives frame 2. The result is not limited
// to m_lastValid, so the caller must keep t within the path.
int BallPhysics::GetSampleAtTime(float t) const {
    return FrameToSample(static_cast<int>(std::floor(t * m_timing.framesPerSecond + 0.5f)));
}

BallVec BallPhysics::GetVelocityAtSample(int sample) const {
    const float dt = m_timing.secondsPerFrame;
    int i = sample, j = sample + 1;
    // The last sample has no successor, so its velocity is that of the stretch leading to it. A
    // path of one sample has neither and gives zero.
    if (sample >= m_lastValid) {
        i = sample - 1;
        j = sample;
    }
    if (i < 0) return BallVec();
    const BallVec& a = m_samples[i];
    const BallVec& b = m_samples[j];
    // Frame ends are dt apart. From a frame end to a bounce the time is b.w, and from a bounce to
    // the next frame end it is dt - a.w, so w = 0.01 at 60 Hz leaves 0.0067 s.
    float tau = b.w != 0.0f ? b.w : (a.w != 0.0f ? dt - a.w : dt);
    return (b - a) / tau;
}

// Looks at every tenth sample until the distance stops falling, then at each sample of the last
// two strides. It finds the first approach; a path that later comes back closer is not noticed.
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
    // If samples 0, 10 and 20 come closer and 30 does not, the nearest lies on either side of 20,
    // so 10 to 30 are searched. Going back one stride would miss the part before 20.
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

// Reshapes the flight around sample s and changes only sample heights, not the ball's state. It
// does nothing for a ball on the ground or an s outside the path.
void BallPhysics::SetTrajectoryHeightAt(int s, float height) {
    if (m_state == kBallAtRest || m_state == kBallRolling || m_state == kBallSliding) return;
    if (s <= 0 || s > m_lastValid) return;
    int listed = m_bounceCount < kBounceSlots ? m_bounceCount : kBounceSlots;
    int previous = 0, next = -1;
    for (int i = 0; i < listed; ++i) {
        if (m_bounces[i] < s && m_bounces[i] > previous) previous = m_bounces[i];
        if (m_bounces[i] > s && (next < 0 || m_bounces[i] < next)) next = m_bounces[i];
    }
    // The change starts at the later of the ball's own sample and the last bounce before s, so
    // neither the part already travelled nor an earlier arc moves. With a = 10, s = 20 and delta =
    // 0.5, sample 15 rises by 0.25.
    int a = previous > m_current ? previous : m_current;
    if (a >= s) return;
    float delta = height - m_samples[s].y;
    for (int k = a + 1; k < s; ++k) m_samples[k].y += delta * static_cast<float>(k - a) / static_cast<float>(s - a);
    // With no later bounce the path after s is left as it falls.
    if (next < 0) return;
    for (int k = s; k < next; ++k)
        m_samples[k].y += delta - static_cast<float>(k - s) * (delta - kRadius) / static_cast<float>(next - s);
}

HeightBandSearch BallPhysics::ChooseHeightBandSearch(bool directionFlag, bool bounced, float apexHeight,
                                                     float bandMax) {
    // Without a direction, the path's highest point decides: a path that rose
    // to the band's top came down into it.
    if (!directionFlag && apexHeight >= bandMax) return HeightBandSearch::kLastAtOrAboveMax;
    // A path that bounced is taken to have risen into the band from below, so its last low sample
    // is wanted; one that did not is taken to have dropped in from above.
    return bounced ? HeightBandSearch::kLastAtOrBelowMin : HeightBandSearch::kLastAtOrAboveMax;
}

// ---- Targeted passes and their corrections ----

void BallPhysics::SetTarget(int sample) {
    if (sample < 0) sample = 0;
    if (sample > kSampleCount - 1) sample = kSampleCount - 1;
    m_targetSample = sample;
    m_targetReached = true;
    m_missVector = LaunchTargetPoint() - m_samples[sample];
    if (m_launch.horizontalCorrectionOnly) m_missVector.y = 0.0f;
    // Zero stands for a time not found yet. A ground pass may already have a finer, interpolated
    // time from LaunchStopRule, which must not be overwritten.
    if (m_targetTime == 0.0f) m_targetTime = GetTimeOfSample(sample);
}

// Asked once per simulation step, with the newest sample at m_current - 1. When the launch's own
// end condition is met, it sets the target sample and miss and returns true.
bool BallPhysics::LaunchStopRule() {
    const BallLaunch& l = m_launch;
    const BallVec target = LaunchTargetPoint();
    const int index = m_current;
    const BallVec& last = m_samples[index - 1];
    if (l.type == kLaunchGroundPass || l.type == kLaunchNothing) {
        // A ground pass aimed above its start height by more than this margin ends at its first
        // bounce, whatever its frame count.
        if (l.offset.y > 0.00101f) {
            if (m_bounceCount == 0) return false;
            SetTarget(m_bounces[0]);
            return true;
        }
        if (index >= 3 && m_targetTime == 0.0f) {
            const BallVec& before = m_samples[index - 2];
            float a = before.y - target.y, b = last.y - target.y;
            // The two newest samples straddle the target height, so the crossing is interpolated.
            // With a = 0.3 and b = -0.1 the fraction is 0.75; at index 10 that gives 8.75 frames,
            // or 0.146 s at 60 Hz.
            if (a > 0.0f && b <= 0.0f) m_targetTime = (static_cast<float>(index - 2) + a / (a - b)) * m_timing.secondsPerFrame;
        }
        // Each bounce adds a sample beyond the frame count. A pass of 30 frames with one bounce
        // therefore runs until index is at least 32.
        if (l.frames + m_bounceCount < index) {
            SetTarget(index - 1);
            return true;
        }
        return false;
    }
    // An untimed shot runs until the ball is beyond either goal line; a timed one is measured by
    // distance like an air pass.
    if (l.type == kLaunchShot && !l.timed) {
        if (std::fabs(last.x) <= m_goals.goalLineX) return false;
        SetTarget(index - m_bounceCount - 1);
        return true;
    }
    if (l.type == kLaunchAirPass || l.type == kLaunchShot) {
        float dx = last.x - l.start.x, dz = last.z - l.start.z;
        if (dx * dx + dz * dz <= l.distance * l.distance) return false;
        SetTarget(index - m_bounceCount - 1);
        return true;
    }
    // Anything else aimed above the ground: its closest approach.
    if (target.y <= kRadius || last.y <= kRadius) return false;
    float d = Length(last - target);
    // While the ball gets closer the pass goes on; the first step that brings no improvement ends
    // it. m_closestDistance starts at 100, so an approach that stays farther away than that ends
    // at once.
    if (d < m_closestDistance) {
        m_closestDistance = d;
        return false;
    }
    SetTarget(index - 2);
    return true;
}

// Drops the bounces after sample upTo and closes the gaps, keeping the order. An upTo of -1
// empties the list.
void BallPhysics::RecountBounces(int upTo) {
    int listed = m_bounceCount < kBounceSlots ? m_bounceCount : kBounceSlots;
    int kept = 0;
    for (int i = 0; i < listed; ++i)
        if (m_bounces[i] <= upTo) m_bounces[kept++] = m_bounces[i];
    for (int i = kept; i < kBounceSlots; ++i) m_bounces[i] = 0;
    m_bounceCount = kept;
}

// Picks the correction by launch type. Whichever is used must leave m_current on the sample where
// Predict takes up the simulation again.
void BallPhysics::ApplyCorrections() {
    const BallLaunch& l = m_launch;
    const int k = m_targetSample;
    if (l.type == kLaunchGroundPass || l.type == kLaunchNothing) {
        // A ground pass arrives on its frame count, bounces or not.
        int arrival = l.frames < 1 ? 1 : l.frames;
        if (arrival > m_current) arrival = m_current;
        BendToTarget(arrival, true);
    } else if (l.horizontalCorrectionOnly || !l.timed) {
        // Sample 0 is the fixed start, so bending needs k of at least 1. Otherwise m_current,
        // which is the next free slot, steps back onto the last written sample.
        if (k >= 1) BendToTarget(k, false);
        else if (m_current > 0) --m_current;
        // The path goes on from the current sample, not from a contact just
        // behind it.
        const int listed = m_bounceCount < kBounceSlots ? m_bounceCount : kBounceSlots;
        if (listed > 0 && m_current > 0 && m_bounces[listed - 1] == m_current - 1) {
            m_bounces[listed - 1] = 0;
            --m_bounceCount;
            --m_current;
        }
    } else if (l.subKind == 2 && !l.noCorrection) {
        SpreadMiss(k);
    } else {
        StretchToFrames(k, l.frames);
    }
    // The height band comes last, because it judges the corrected arrival sample and may move
    // m_current back to an earlier one.
    if (l.heightBand) ApplyHeightBand();
}

// Shifts the path sideways and leaves its heights alone. The share of the miss grows as a sample
// nears the old end point: with a span of 20 m, a sample 5 m from the end gets 0.75 of it, and the
// start none.
void BallPhysics::BendToTarget(int k, bool groundLaunch) {
    const float dt = m_timing.secondsPerFrame;
    const BallVec end = m_samples[k];
    const float span = Length(end - m_samples[0]);
    const BallVec miss(m_missVector.x, 0.0f, m_missVector.z);
    for (int i = 1; i <= k; ++i) {
        // A zero span means start and end coincide; the full shift then avoids a division by zero.
        float weight = span > 0.0f ? 1.0f - Length(m_samples[i] - end) / span : 1.0f;
        if (i == k) weight = 1.0f;
        m_samples[i] = WithW(m_samples[i] + miss * weight, m_samples[i].w);
    }
    // The shifted samples imply new speeds, so spins on a surface are rebuilt as pure rolling. At
    // 5 m/s along x the spin is -5 / 0.108, about -46.3 rad/s around z. Samples in flight keep
    // their spin.
    if (groundLaunch) {
        const BallVec up(0.0f, 1.0f, 0.0f);
        for (int i = 1; i <= k; ++i) {
            if (!m_spins[i].surface) continue;
            float w = m_samples[i].w, wPrev = m_samples[i - 1].w;
            float tau = w != 0.0f ? w : (wPrev != 0.0f ? dt - wPrev : dt);
            m_spins[i].angularVelocity = Cross(up, (m_samples[i] - m_samples[i - 1]) / tau) / kRadius;
        }
    }
    m_current = k;
}

// Spreads the miss by sample number on all three axes: with k = 20, sample 5 gets a quarter. With
// k = 0 the loop does not run, so nothing is divided by zero.
void BallPhysics::SpreadMiss(int k) {
    for (int i = 1; i <= k; ++i)
        m_samples[i] = WithW(m_samples[i] + m_missVector * (static_cast<float>(i) / static_cast<float>(k)),
                             m_samples[i].w);
    m_current = k;
}

// Resamples samples 0 to k into n frames, so the ball arrives exactly on time, and spreads the
// miss over them as it goes.
void BallPhysics::StretchToFrames(int k, int n) {
    if (n < 1) n = 1;
    // At the limit n is 797 and Predict resumes at 798, which still leaves room for the closing
    // rest sample.
    if (n > kSampleCount - 3) n = kSampleCount - 3;
    // The results go to separate buffers first, because writing in place would overwrite samples
    // that later frames still read.
    std::vector<BallVec> positions(static_cast<size_t>(n) + 1);
    std::vector<BallSpinSample> spins(static_cast<size_t>(n) + 1);
    for (int j = 0; j <= n; ++j) {
        // With k = 30 and n = 40, frame 10 reads at u = 7.5, halfway between samples 7 and 8, and
        // gets a quarter of the miss. A surface cannot be blended, so the nearer sample's is
        // taken.
        float u = static_cast<float>(j) * static_cast<float>(k) / static_cast<float>(n);
        int a = static_cast<int>(u);
        if (a > k) a = k;
        int b = a < k ? a + 1 : a;
        float f = u - static_cast<float>(a);
        float share = static_cast<float>(j) / static_cast<float>(n);
        positions[j] = m_samples[a] + (m_samples[b] - m_samples[a]) * f + m_missVector * share;
        spins[j].angularVelocity =
            m_spins[a].angularVelocity + (m_spins[b].angularVelocity - m_spins[a].angularVelocity) * f;
        spins[j].surface = f < 0.5f ? m_spins[a].surface : m_spins[b].surface;
    }
    const float w0 = m_samples[0].w;
    for (int j = 0; j <= n; ++j) {
        m_samples[j] = WithW(positions[j], j == 0 ? w0 : 0.0f);
        m_spins[j] = spins[j];
    }
    // The resampled path has whole frames only.
    RecountBounces(w0 != 0.0f ? 0 : -1);
    m_current = n;
    m_targetSample = n;
}

void BallPhysics::ApplyHeightBand() {
    const BallLaunch& l = m_launch;
    const int i = m_current;
    const float y = m_samples[i].y;
    // Only an arrival strictly inside the band needs moving; on either edge it stays as it is.
    if (!(y > l.heightBandMin && y < l.heightBandMax) || i < 1) return;
    int listed = m_bounceCount < kBounceSlots ? m_bounceCount : kBounceSlots;
    bool bounced = false;
    for (int b = 0; b < listed; ++b) bounced = bounced || (m_bounces[b] >= 1 && m_bounces[b] <= i);
    HeightBandSearch search =
        ChooseHeightBandSearch(l.heightBandDirection != 0, bounced, m_samples[m_apex].y, l.heightBandMax);
    int found = -1;
    for (int j = i - 1; j >= 1 && found < 0; --j) {
        float h = m_samples[j].y;
        if (search == HeightBandSearch::kLastAtOrBelowMin ? h <= l.heightBandMin : h >= l.heightBandMax) found = j;
    }
    if (found >= 1) {
        // The earlier sample outside the band becomes the arrival, and the path is shifted on the
        // ground plane so that it ends at the same spot. With found = 24, sample 12 moves by half
        // the shift. The samples after it are given up.
        BallVec shift = m_samples[i] - m_samples[found];
        shift.y = 0.0f;
        for (int j = 1; j <= found; ++j)
            m_samples[j] = WithW(m_samples[j] + shift * (static_cast<float>(j) / static_cast<float>(found)),
                                 m_samples[j].w);
        RecountBounces(found);
        m_current = found;
        return;
    }
    // With no sample outside the band to fall back on, the path is raised or lowered to the nearer
    // edge. In a band from 1 to 2 m, an arrival at 1.7 m rises by 0.3 and the sample halfway by
    // 0.15.
    float edge = y > 0.5f * (l.heightBandMin + l.heightBandMax) ? l.heightBandMax : l.heightBandMin;
    for (int j = 1; j <= i; ++j) m_samples[j].y += (edge - y) * static_cast<float>(j) / static_cast<float>(i);
}

// Writes a ground pass of exactly l.frames frames by formula instead of simulating it, then
// simulates only what follows if the ball still has speed at the end.
void BallPhysics::WriteFixedDurationPass() {
    const float dt = m_timing.secondsPerFrame;
    const BallLaunch& l = m_launch;
    const BallState ballState = static_cast<const BallState&>(*this);
    const BallVec up(0.0f, 1.0f, 0.0f);
    int n = l.frames < 1 ? 1 : l.frames;
    if (n > kSampleCount - 3) n = kSampleCount - 3;
    const float k = l.endSpeedFraction;
    // The frame moves form an arithmetic series whose sum is d0 * ((n + 1) + k * (n - 1)) / 2. For
    // 20 m in 60 frames with k = 0.5, d0 = 40 / 90.5 = 0.442 m per frame.
    const float d0 = 2.0f * l.distance / (static_cast<float>(n + 1) + k * static_cast<float>(n - 1));
    // A zero distance has no direction; x is used to avoid the division, and as d0 is then zero
    // the ball does not move along it.
    const BallVec dir = l.distance > 0.0f ? BallVec(l.offset.x / l.distance, 0.0f, l.offset.z / l.distance)
                                          : BallVec(1.0f, 0.0f, 0.0f);
    ClearTrajectory();
    BallVec p = m_position;
    // The run is along the grass: a ball touched while off the ground drops
    // to it as it falls, and lies on it by the path's last frame at the
    // latest. Kept at the height it was touched, it rolled and came to rest
    // in the air, out of everybody's reach.
    const float start = p.y > kRadius ? p.y : kRadius;
    auto heightAt = [&](int j) {
        const float t = static_cast<float>(j) * dt;
        const float fall = start - 0.5f * kGravity * t * t;
        const float even = start - (start - kRadius) * static_cast<float>(j) / static_cast<float>(n);
        // The lower of free fall and an even descent wins. From 1.108 m with n = 30, frame 15
        // falls to 0.80 m but the even line gives 0.608 m, which is used.
        const float y = fall < even ? fall : even;
        return y > kRadius ? y : kRadius;
    };
    auto spinFor = [&](float d) { return Cross(up, dir * (d * m_timing.framesPerSecond)) / kRadius; };
    auto write = [&](int j, float d) {
        m_samples[j] = WithW(p, 0.0f);
        // The ball has a surface only once it is down at its radius; while still dropping it is
        // marked as flying.
        m_spins[j] = {spinFor(d), p.y <= kRadius ? &BallSurface::Ground() : nullptr};
    };
    write(0, d0);
    float d = d0;
    for (int j = 1; j <= n; ++j) {
        // Frame j moves d0 falling linearly to k * d0 at frame n + 1: the
        // whole path is exactly the distance.
        d = d0 * (1.0f - (1.0f - k) * static_cast<float>(j - 1) / static_cast<float>(n));
        p = p + dir * d;
        p.y = heightAt(j);
        write(j, d);
    }
    m_targetSample = n;
    m_targetReached = true;
    m_targetTime = static_cast<float>(n) * dt;
    m_missVector = BallVec();
    m_complete = true;
    if (k <= 0.0f) {
        m_lastValid = n;
        m_endsAtRest = true;
    } else {
        // The run goes on from frame n with the speed the formula would give frame n + 1, so there
        // is no jump where the simulation takes over. It runs without a target, so no stop rule
        // can cut it short.
        m_position = WithW(p, 1.0f);
        m_velocity = dir * (k * d0 * m_timing.framesPerSecond);
        m_angularVelocity = spinFor(k * d0);
        m_angularMomentum = m_angularVelocity * kInertia;
        m_state = kBallRolling;
        m_surface = &BallSurface::Ground();
        m_current = n + 1;
        m_stepTime = 2.0f * dt;
        m_stepsPass = 0;
        SimulateTrajectory(false);
    }
    // The ball gets its own state back and then the velocity and spin that lead from sample 0 to
    // sample 1.
    static_cast<BallState&>(*this) = ballState;
    m_current = 0;
    SyncStateToSample(0);
}
