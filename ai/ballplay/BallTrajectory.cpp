/*
 * Turns a predicted movement into a short list of entries that can be asked for place, time and
 * speed. For the ball, Compute picks samples of the physics prediction in one of three ways:
 * spaced out, within a band of heights, or near given heights. Only sample numbers are kept, and
 * each query reads the physics again, so a list fits only the prediction it was computed from. For
 * a character the entries lie on a straight line at his present speed and are calculated on
 * request. Heights, times and spacing must be set before Compute, and queries come after it.
 */
#include "ai/ballplay/BallTrajectory.h"

#include <climits>
#include <cmath>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/Character.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MemMngr.h"

namespace Ai {

namespace {

// Slack in seconds, so that rounding in summed frame times does not delay a selection by one
// sample.
constexpr float kEpsilon = 1e-5f;
// The height band reaches this far beyond the first and last heights.
constexpr float kBandMargin = 0.5f;
constexpr float kBandFloor = 0.2f;
// Before the first bounce, a kicked ball climbing this much in a sample is
// out of reach.
constexpr float kClimbPerSample = 0.09f;
constexpr float kCrossingTolerance = BallTrajectory::kCrossingTolerance;

float FrameSeconds() { return GameServices::Program().GetSecondsPerFrame(); }

// The sample's own w is not carried over: SelectSpaced reads it as a mark for samples to skip,
// while a point needs w = 1.
Vector3 ToPoint(const BallVec& v) { return Vector3(v.x, v.y, v.z, 1.0f); }

// Height is ignored, and the square root is spared because the results are only compared with each
// other.
float GroundDistanceSquared(const Vector3& a, const Vector3& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z);
}

}  // namespace

void* Trajectory::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void Trajectory::operator delete(void* p) { FreeOnAiHeap(p); }

void Trajectory::ReleaseReference() {
    // The object may be gone after this line, so neither this method nor its caller may touch it
    // again after giving up the last reference.
    if (--m_references <= 0) delete this;
}

// ---- Ball trajectory ----

BallTrajectory::BallTrajectory(Ball& ball) : m_pBall(&ball) { m_kind = kBallKind; }

void BallTrajectory::Reset() {
    // Forgetting the heights sends the next Compute to the spaced selection, so SetHeights must
    // follow Reset, not precede it. Times and spacing are left as they were.
    m_heightCount = 0;
    m_count = 0;
    m_firstAhead = 0;
    m_reachesEnd = 0;
}

// The two limits count only when no heights are set; otherwise the height list decides. The answer
// is true even when nothing was selected, so callers must look at the count.
bool BallTrajectory::Compute(float minHeight, float maxHeight) {
    m_count = 0;
    m_reachesEnd = 0;
    m_firstAhead = 0;
    if (m_heightCount == 0) {
        m_minHeight = minHeight;
        m_maxHeight = maxHeight;
        SelectSpaced();
    } else if (m_heightMode == kHeightCrossings) {
        SelectHeightCrossings();
    } else {
        SelectHeightBand();
    }
    return true;
}

// Brings a sample number into the valid part of the prediction: with a last sample of 200, -3
// gives 0 and 250 gives 200.
int32_t BallTrajectory::ClampSample(int32_t sample) const {
    const int32_t last = m_pBall->GetPhysics().LastValidSample();
    return sample < 0 ? 0 : sample > last ? last : sample;
}

float BallTrajectory::SampleHeight(int32_t sample) const { return m_pBall->GetPhysics().Samples()[sample].y; }

void BallTrajectory::SelectSpaced() {
    // Must come before the physics is read, as the last valid sample and the exit sample depend on
    // the prediction.
    m_pBall->EnsurePrediction();
    const BallPhysics& physics = m_pBall->GetPhysics();
    const BallVec* samples = physics.Samples();
    const int32_t last = physics.LastValidSample();
    const int32_t current = physics.CurrentSample();
    // 1.
    int32_t end = m_endTime >= kNever ? last : ClampSample(physics.GetSampleAtTime(m_endTime));
    // A ball on its way out is followed for ten samples beyond its exit; the two height selections
    // stop at the exit itself.
    if (m_pBall->WillGoOut() && m_pBall->GetPredictedExitSample() >= 0) {
        const int32_t limit = m_pBall->GetPredictedExitSample() + 10;
        if (end > limit) end = limit;
    }
    end = ClampSample(end);
    if (end == 0) return;
    // 2 to 4.
    const float frame = FrameSeconds();
    const float currentTime = physics.GetTimeOfSample(current);
    const float spacingSq = m_distanceSpacing * m_distanceSpacing;
    // The huge start values let the first suitable sample through, as there is no earlier one to
    // be spaced from.
    float distanceSq = 9e20f;
    float sinceLast = 9e20f;
    Vector3 lastSelected;
    for (int32_t s = current; s <= end && m_count < kMaxEntries; ++s) {
        const Vector3 p = ToPoint(samples[s]);
        const float time = currentTime + float(s - current) * frame;
        if (m_count > 0) {
            // Measured straight from the last selected point, not along the path flown.
            distanceSq = (p - lastSelected).LengthSquared();
            sinceLast += frame;
        }
        const bool inBand = p.y >= m_minHeight && p.y <= m_maxHeight;
        const bool started = m_startTime <= kUnset || time >= m_startTime;
        // Either spacing is enough. With 1 m and 0.3 s at 50 samples a second, a ball at 12 m/s
        // moves 0.24 m a sample and is taken every fifth (1.2 m); at 1 m/s the time decides first,
        // after 15 samples.
        const bool spaced = distanceSq >= spacingSq || sinceLast >= m_timeSpacing - kEpsilon;
        // A refused sample does not restart the spacing, so once it is due, the next suitable
        // sample is taken at once.
        if (!inBand || !started || !spaced || samples[s].w != 0.0f) continue;
        m_entries[m_count++] = int16_t(s);
        lastSelected = p;
        distanceSq = 0.0f;
        sinceLast = kEpsilon;
        // Set only if the very last valid sample is selected, not when the list merely comes near
        // it.
        if (s == last) m_reachesEnd = 1;
    }
}

// Takes every sample in the band without any spacing, so a slow ball can fill the list early in
// its path.
void BallTrajectory::SelectHeightBand() {
    m_pBall->EnsurePrediction();
    const BallPhysics& physics = m_pBall->GetPhysics();
    const BallVec* samples = physics.Samples();
    const int32_t last = physics.LastValidSample();
    // 1.
    int32_t end = last;
    if (m_pBall->WillGoOut() && m_pBall->GetPredictedExitSample() >= 0) end = m_pBall->GetPredictedExitSample();
    if (m_endTime < kNever) {
        const int32_t atEnd = physics.GetSampleAtTime(m_endTime);
        if (atEnd < end) end = atEnd;
    }
    end = ClampSample(end);
    int32_t start = physics.CurrentSample();
    // A start time before the present gives samples the ball has already passed;
    // GetFirstEntryAhead skips those.
    if (m_startTime >= 0.0f) start = physics.GetSampleAtTime(m_startTime);
    start = ClampSample(start);
    // 2.
    float low = m_heights[0] - kBandMargin;
    // Heights from 0.4 to 1.8 m give -0.1 at the bottom, raised to 0.2, and 2.3 at the top, which
    // is itself excluded.
    if (low < kBandFloor) low = kBandFloor;
    const float high = m_heights[m_heightCount - 1] + kBandMargin;
    // 3.
    const int32_t firstBounce = physics.BounceCount() > 0 ? physics.BounceList()[0] : INT_MAX;
    // With no bounce predicted, firstBounce is INT_MAX and the whole path counts as before the
    // first bounce.
    const bool kicked = m_pBall->GetReleaseKind() == Ball::kReleaseKicked;
    for (int32_t s = start; s <= end && m_count < kMaxEntries; ++s) {
        const float y = samples[s].y;
        if (y < low || y >= high) continue;
        // A rise from 1.00 to 1.10 m in one sample is skipped, one from 1.00 to 1.05 is kept. The
        // test s > 0 guards the look at the sample before.
        if (kicked && s < firstBounce && s > 0 && y - samples[s - 1].y >= kClimbPerSample) continue;
        m_entries[m_count++] = int16_t(s);
        if (s == last) m_reachesEnd = 1;
    }
}

// Selects samples within the tolerance of a listed height and reduces each close run of them to
// its best one. The heights must ascend, for the band limits and the binary search.
void BallTrajectory::SelectHeightCrossings() {
    m_pBall->EnsurePrediction();
    const BallPhysics& physics = m_pBall->GetPhysics();
    const BallVec* samples = physics.Samples();
    const int32_t last = physics.LastValidSample();
    // 1.
    int32_t end = last;
    if (m_pBall->WillGoOut() && m_pBall->GetPredictedExitSample() >= 0 && m_pBall->GetPredictedExitSample() < end)
        end = m_pBall->GetPredictedExitSample();
    end = ClampSample(end);
    int32_t start = physics.CurrentSample();
    if (m_startTime > 0.0f) {
        const float endTime = physics.GetTimeOfSample(end);
        // A start later than the path's end is pulled back to the end, so the search still has a
        // sample to look at.
        start = ClampSample(physics.GetSampleAtTime(m_startTime < endTime ? m_startTime : endTime));
    }
    // 2 and 3.
    const float low = m_heights[0] - kCrossingTolerance;
    const float high = m_heights[m_heightCount - 1] + kCrossingTolerance;
    const float spacingSq = m_distanceSpacing * m_distanceSpacing;
    float matched = 0.0f;
    // The <= is deliberate in effect: with a full list the loop goes on, so the last entry can
    // still be improved, and the check further down stops any addition.
    for (int32_t s = start; s <= end && m_count <= kMaxEntries; ++s) {
        if (m_endTime < kNever && physics.GetTimeOfSample(s) > m_endTime) break;
        const float y = samples[s].y;
        if (y < low || y >= high) continue;
        if (m_count > 0) {
            const int32_t previous = m_entries[m_count - 1];
            const float dt = physics.GetTimeOfSample(s) - physics.GetTimeOfSample(previous);
            const float dd = (ToPoint(samples[s]) - ToPoint(samples[previous])).LengthSquared();
            // Same height, soon after and close by: this is still the same crossing. Once either
            // spacing is exceeded the sample may become a new entry, so a ball staying at one
            // height yields several.
            if (std::fabs(y - matched) <= kCrossingTolerance && dt < m_timeSpacing - kEpsilon && dd < spacingSq) {
                // For a matched height of 1.00 m, a sample at 1.01 replaces an entry at 0.97; at
                // equal distance the earlier one stays.
                if (std::fabs(y - matched) < std::fabs(samples[previous].y - matched)) m_entries[m_count - 1] = int16_t(s);
                continue;
            }
        }
        if (m_count >= kMaxEntries) break;
        // Binary search for a height within the tolerance.
        int32_t lo = 0, hi = m_heightCount - 1, found = -1;
        // With heights 0.5, 1.0 and 1.5 and the ball at 1.5, the middle one is too low, so the
        // search moves up and finds the third. Where tolerances overlap, the first height hit
        // wins, not the nearest.
        while (lo <= hi) {
            const int32_t mid = (lo + hi) / 2;
            if (std::fabs(m_heights[mid] - y) <= kCrossingTolerance) {
                found = mid;
                break;
            }
            if (m_heights[mid] < y)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        // The ball is between two listed heights, near neither.
        if (found < 0) continue;
        matched = m_heights[found];
        m_entries[m_count++] = int16_t(s);
        if (s == last) m_reachesEnd = 1;
    }
}

// The index is not checked: it must lie within 0 and the count less one, as for the time and speed
// queries.
Vector3 BallTrajectory::GetPosition(int32_t i) const { return ToPoint(m_pBall->GetPhysics().Samples()[m_entries[i]]); }

float BallTrajectory::GetTimeFromNow(int32_t i) const {
    const BallPhysics& physics = m_pBall->GetPhysics();
    // Both times are on the physics' scale, so only their difference is used; it is negative for
    // entries already passed.
    return physics.GetTimeOfSample(m_entries[i]) - physics.GetTimeOfSample(physics.CurrentSample());
}

float BallTrajectory::GetTime(int32_t i) const { return GetAiTime() + GetTimeFromNow(i); }

float BallTrajectory::GetSpeed(int32_t i) const {
    const BallVec v = m_pBall->GetPhysics().GetVelocityAtSample(m_entries[i]);
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// An entry at the current sample does not count as ahead. The answer is also kept in m_firstAhead,
// and is -1 when the list is empty or wholly passed.
int32_t BallTrajectory::GetFirstEntryAhead() {
    const int32_t current = m_pBall->GetPhysics().CurrentSample();
    for (int32_t i = 0; i < m_count; ++i)
        if (m_entries[i] > current) return m_firstAhead = int16_t(i);
    m_firstAhead = -1;
    return -1;
}

int32_t BallTrajectory::GetEntryAtTime(float time) const {
    const BallPhysics& physics = m_pBall->GetPhysics();
    // Goes from the AI clock back to the physics' time scale, the reverse of GetTime.
    const float fromStart = time - GetAiTime() + physics.GetTimeOfSample(physics.CurrentSample());
    const int32_t sample = physics.GetSampleAtTime(fromStart);
    int32_t answer = 0;
    // Ends on the last entry before the sample: with entries 10, 20, 30, sample 25 gives index 1
    // and sample 20 gives 0. An empty list also gives 0, so the count has to be checked
    // separately.
    for (int32_t i = 0; i < m_count && m_entries[i] < sample; ++i) answer = i;
    return answer;
}

int32_t BallTrajectory::GetNearestEntryToPoint(const Vector3& point) {
    const int32_t first = GetFirstEntryAhead();
    // With nothing ahead the last entry serves, which is -1 for an empty list.
    if (first < 0) return m_count - 1;
    float best = GroundDistanceSquared(GetPosition(first), point);
    for (int32_t i = first + 1; i < m_count; ++i) {
        const float d = GroundDistanceSquared(GetPosition(i), point);
        // Stops at the first increase, so this is the first approach, not necessarily the closest:
        // squared distances 9, 4, 6, 1 give the entry with 4.
        if (d > best) return i - 1;
        best = d;
    }
    return m_count - 1;
}

int32_t BallTrajectory::GetNearestEntryToTime(float time) {
    const int32_t first = GetFirstEntryAhead();
    if (first < 0) return m_count - 1;
    float best = std::fabs(time - GetTime(first));
    for (int32_t i = first + 1; i < m_count; ++i) {
        const float d = std::fabs(time - GetTime(i));
        // Entry times ascend, so the gap shrinks and then grows: the first increase does mark the
        // nearest entry.
        if (d > best) return i - 1;
        best = d;
    }
    return m_count - 1;
}

// The direction leads from the entry before to this one. The first entry has none before it and
// looks to the second; with fewer than two entries, neighbouring samples of the prediction are
// used.
Vector3 BallTrajectory::GetDirection(int32_t i) const {
    const BallVec* samples = m_pBall->GetPhysics().Samples();
    Vector3 from, to;
    if (i > 0) {
        from = GetPosition(i - 1), to = GetPosition(i);
    } else if (m_count >= 2) {
        from = GetPosition(0), to = GetPosition(1);
    } else {
        const int32_t s = m_count > 0 ? m_entries[0] : 0;
        from = ToPoint(samples[s > 0 ? s - 1 : 0]);
        to = ToPoint(samples[s > 0 ? s : 1]);
    }
    Vector3 d = (to - from).Normalised();
    d.w = 0.0f;
    return d;
}

void BallTrajectory::SetHeights(const float* heights, int32_t n) {
    // Bad input leaves the earlier heights in force; a list that is too long loses its last
    // heights.
    if (n < 1 || !heights) return;
    if (n > kMaxHeights) n = kMaxHeights;
    for (int32_t i = 0; i < n; ++i) m_heights[i] = heights[i];
    m_heightCount = int8_t(n);
}

// ---- Character trajectory ----

CharacterVelocityTrajectory::CharacterVelocityTrajectory(Character* character) : m_pCharacter(character) {
    m_kind = kCharacterVelocityKind;
}

void CharacterVelocityTrajectory::Reset() {
    // Unlike the ball's Reset, this one also restores the spacing; start and end times stay.
    m_distanceSpacing = 1.0f;
    m_timeSpacing = 0.3f;
    m_count = 0;
    m_absoluteStart = m_absoluteEnd = 0.0f;
    m_timeStep = 0.0f;
}

bool CharacterVelocityTrajectory::Compute(float minHeight, float maxHeight) {
    (void)minHeight, (void)maxHeight;
    // Start and end are seconds from now here. The height limits have no meaning for a runner, and
    // a missing character is treated as standing still.
    const float now = GetAiTime();
    const float speed = m_pCharacter ? m_pCharacter->GetSpeed() : 0.0f;
    Vector3 direction = m_pCharacter ? m_pCharacter->GetDirection() : Vector3();
    // Flattened before normalising, so the full speed goes into the movement along the ground.
    direction.y = 0.0f;
    direction = direction.Normalised();
    direction.w = 0.0f;
    m_direction = direction;
    m_velocity = direction * speed;
    const float start = m_startTime;
    const float end = m_endTime;
    const Vector3 position = m_pCharacter ? m_pCharacter->GetPosition() : Vector3();
    m_startPoint = position + m_velocity * start;
    m_startPoint.w = 1.0f;
    m_absoluteStart = now + start;
    m_absoluteEnd = now + end;
    // An unset start or end would ask for about 1e21 entries: the count stays
    // within 1..kMaxEntries.
    const float wanted = m_distanceSpacing > 0.0f ? speed * (end - start) / m_distanceSpacing : 1.0f;
    int32_t count = 1;
    if (wanted >= float(kMaxEntries))
        count = kMaxEntries;
    else if (wanted > 1.0f)
        count = int32_t(std::lround(wanted));
    m_count = count;
    // At 6 m/s from 0 to 2 s with 1 m spacing, 12 entries are wanted, each 2/12 s apart. Entry 0
    // is at the start and entry 11 at about 1.83 s, one step short of the end. A standing player
    // gets one entry for the whole span.
    m_timeStep = (end - start) / float(count);
    return true;
}

Vector3 CharacterVelocityTrajectory::GetPosition(int32_t i) const {
    Vector3 p = m_startPoint + m_velocity * (m_timeStep * float(i));
    p.w = 1.0f;
    return p;
}

float CharacterVelocityTrajectory::GetTime(int32_t i) const { return m_absoluteStart + m_timeStep * float(i); }

float CharacterVelocityTrajectory::GetTimeFromNow(int32_t i) const { return GetTime(i) - GetAiTime(); }

float CharacterVelocityTrajectory::GetSpeed(int32_t i) const {
    (void)i;
    return m_velocity.Length();
}

int32_t CharacterVelocityTrajectory::GetEntryAtTime(float time) const {
    const float since = time - m_absoluteStart;
    if (since <= 0.0001f || m_timeStep <= 0.0f) return 0;
    const float entry = since / m_timeStep;
    // The entry may lie beyond the count, so callers must compare it. The limit is needed because
    // converting a float too large for an int is undefined.
    return entry >= float(INT_MAX) ? INT_MAX : int32_t(entry);
}

// Gives the entry whose step is now running, not the next one as for the ball, and it can be past
// the end of the list.
int32_t CharacterVelocityTrajectory::GetFirstEntryAhead() { return GetEntryAtTime(GetAiTime()); }

int32_t CharacterVelocityTrajectory::GetNearestEntryToPoint(const Vector3& point) {
    const int32_t first = GetFirstEntryAhead();
    if (first < 0 || first >= m_count) return m_count - 1;
    float best = (GetPosition(first) - point).LengthSquared();
    for (int32_t i = first + 1; i < m_count; ++i) {
        const float d = (GetPosition(i) - point).LengthSquared();
        // On a straight line at steady speed the distance to a point falls and then rises, so the
        // first increase marks the true minimum. Height counts here, unlike in the ball's version.
        if (d > best) return i - 1;
        best = d;
    }
    return m_count - 1;
}

int32_t CharacterVelocityTrajectory::GetNearestEntryToTime(float time) {
    const int32_t first = GetFirstEntryAhead();
    // When the whole run lies in the past, the last entry is the nearest one left to offer.
    if (first < 0 || first >= m_count) return m_count - 1;
    float best = std::fabs(time - GetTime(first));
    for (int32_t i = first + 1; i < m_count; ++i) {
        const float d = std::fabs(time - GetTime(i));
        if (d > best) return i - 1;
        best = d;
    }
    return m_count - 1;
}

}  // namespace Ai
