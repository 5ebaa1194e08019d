/*
 * Turns the chosen subjects into one focus point a frame and describes them to the cameras as
 * boxes. The setters pick a mode, a framing value and up to four entities; Update then works out
 * the framing points and the focus, smoothing it outside instant replays. Fill reuses those
 * points, so it has to follow an Update made after the last change of subjects. Everything sits in
 * one State, which Save and Restore copy whole, filter memory included.
 */
#include "camera/camera/CameraTarget.h"

#include <algorithm>
#include <cmath>

#include "camera/camera/CameraWorld.h"

namespace {

CameraTarget* gTarget = nullptr;

Vector3 Point(const Vector3& v) { return Vector3(v.x, v.y, v.z, 1.0f); }

Vector3 Mul(const Vector3& a, const Vector3& b) { return Vector3(a.x * b.x, a.y * b.y, a.z * b.z, a.w); }

}  // namespace

// The corners go in as a pair or not at all: with one slot left the record stays unchanged and
// false comes back. Each corner's w tells its kind.
bool CameraFrameRecord::AddBox(const Vector3& low, const Vector3& high) {
    if (cornerCount + 2 > kMaxCorners) return false;
    corners[cornerCount++] = Vector3(high.x, high.y, high.z, kBoxMax);
    corners[cornerCount++] = Vector3(low.x, low.y, low.z, kBoxMin);
    flags |= kCorners;
    return true;
}

bool CameraFrameRecord::AddPoint(const Vector3& point) {
    if (cornerCount + 1 > kMaxCorners) return false;
    corners[cornerCount++] = Vector3(point.x, point.y, point.z, kPoint);
    return true;
}

CameraTarget::CameraTarget() { ResetFilter(); }

CameraTarget* CameraTarget::GetInstance() { return gTarget; }

void CameraTarget::SetInstance(CameraTarget* target) { gTarget = target; }

// Low values aim at the chest or just above it, 5 to 7 part of the way up to it from the standing
// position. With the chest 140 above that position, framing 5 gives a height of 105, 6 gives 84
// and 7 gives 70.
Vector3 CameraTarget::SubjectPoint(int framing, const Vector3& position, const Vector3& chest) {
    const Vector3 e = Point(position), j = Point(chest);
    switch (framing) {
        case -1: return Vector3(e.x, 100.0f, e.z, 1.0f);
        case 0: return j + Vector3(0.0f, 10.0f, 0.0f);
        case 1: return j + Vector3(0.0f, 8.0f, 0.0f);
        case 2: return j + Vector3(0.0f, 6.0f, 0.0f);
        case 3: return j + Vector3(0.0f, 4.0f, 0.0f);
        case 4: return j;
        case 5: return e + (j - e) * 0.75f;
        case 6: return e + (j - e) * 0.6f;
        case 7: return e + (j - e) * 0.5f;
        default: return e + Vector3(0.0f, 100.0f, 0.0f);
    }
}

void CameraTarget::SubjectBox(int framing, const Vector3& boundsLow, const Vector3& boundsHigh, Vector3* low,
                              Vector3* high) {
    struct Fixed {
        float lowY, highY;
    };
    // Framing 0 to 4: a box about the chest, 20 wide.
    static constexpr Fixed kFixed[5] = {{-7.0f, 10.0f}, {-10.0f, 10.0f}, {-15.0f, 20.0f}, {-20.0f, 22.0f},
                                        {-30.0f, 25.0f}};
    if (framing < 0) {
        *low = *high = Vector3();
        return;
    }
    if (framing <= 4) {
        *low = Vector3(-10.0f, kFixed[framing].lowY, -10.0f);
        *high = Vector3(10.0f, kFixed[framing].highY, 10.0f);
        return;
    }
    // The box spanned by the origin and the character's bounds.
    Vector3 lo(std::min(0.0f, boundsLow.x), std::min(0.0f, boundsLow.y), std::min(0.0f, boundsLow.z));
    Vector3 hi(std::max(0.0f, boundsHigh.x), std::max(0.0f, boundsHigh.y), std::max(0.0f, boundsHigh.z));
    switch (framing) {
        // Bounds reaching from 0 to 180 are trimmed to the slice from 85 to 120; framing 6 leaves
        // 75 to 130 and 7 leaves 50 to 135.
        case 5: lo.y += 85.0f, hi.y -= 60.0f; break;
        case 6: lo.y += 75.0f, hi.y -= 50.0f; break;
        case 7: lo.y += 50.0f, hi.y -= 45.0f; break;
        case 8: break;
        case 9: lo -= Vector3(100.0f, 0.0f, 100.0f), hi += Vector3(100.0f, 0.0f, 100.0f); break;
        default: lo -= Vector3(250.0f, 100.0f, 250.0f), hi += Vector3(250.0f, 100.0f, 250.0f); break;
    }
    *low = lo;
    *high = hi;
}

float CameraTarget::BallBoxHalfSize(int framing) {
    // Framing 8 gives 10 + 180 = 190; values above 10 use the last entry, 360 in all.
    static constexpr float kAdd[11] = {0.0f, 10.0f, 20.0f, 40.0f, 60.0f, 100.0f, 120.0f, 150.0f, 180.0f, 250.0f, 350.0f};
    if (framing < 0) return 0.0f;
    return 10.0f + kAdd[std::min(framing, 10)];
}

void CameraTarget::ComputeFocus() {
    CameraWorld& world = CameraWorld::Get();
    // The subjects' current points by the framing value.
    CameraWorld::Subject subject;
    // A subject the world does not know keeps the point stored for him before.
    for (int i = 0; i < m_s.count && i < kMaxSubjects; ++i)
        if (world.GetSubject(m_s.subjects[i], &subject))
            m_s.points[i] = SubjectPoint(m_s.framing, subject.position, subject.joints[0]);
    switch (m_s.mode) {
        case kBall: m_s.focus = Point(world.BallPosition()); break;
        case kSubject:
            if (m_s.count > 0) m_s.focus = m_s.points[0];
            break;
        case kSubjectHead:
        case kSubjectHips:
            if (m_s.count > 0 && world.GetSubject(m_s.subjects[0], &subject))
                m_s.focus = Point(subject.joints[m_s.mode == kSubjectHead ? 1 : 2]);
            break;
        case kPlay: {
            const Vector3 q = world.FocusPoint(kPlay);
            // The point of interest comes in metres, hence the factor 100; without one the focus
            // stays where it was.
            if (q.x < CameraWorld::kNoFocus) m_s.focus = Point(q * 100.0f);
            m_s.count = 1;
            break;
        }
        case kGoal: m_s.focus = Vector3(world.GoalLineX(m_s.end), 100.0f, 0.0f, 1.0f); break;
        case kSubjects:
        case kSubjectsAndBall: {
            const int n = std::min(m_s.count, int(kMaxSubjects));
            Vector3 sum;
            for (int i = 0; i < n; ++i) sum += m_s.points[i];
            int count = n;
            if (m_s.mode == kSubjectsAndBall) {
                sum += world.BallPosition();
                ++count;
            }
            if (count > 0) m_s.focus = Point(sum * (1.0f / float(count)));
            break;
        }
        default: break;
    }
}

// A second-order low-pass filter on each axis, with the cutoff taken relative to the frame rate.
// state0 and state1 carry its whole history from frame to frame.
void CameraTarget::Smooth() {
    float dx = 0.0f, dz = 0.0f;
    CameraWorld::Get().PitchDimensions(&dx, &dz);
    // Without a pitch there is no scale to filter in.
    if (!(dx > 0.0f && dz > 0.0f)) return;
    const Vector3 in(m_s.focus.x / (0.5f * dx), m_s.focus.y / 250.0f, m_s.focus.z / (0.5f * dz));
    Vector3 k;
    const float fs = float(std::max(m_s.rate, 1));
    // Prewarping for the bilinear transform: a cutoff of 10 at 50 frames a second gives tan(36
    // degrees), about 0.727. The indexing needs x, y and z to lie next to each other in Vector3.
    for (int a = 0; a < 3; ++a) (&k.x)[a] = std::tan(3.14159265f * (&m_s.cutoff.x)[a] / fs);
    const Vector3 one(1.0f, 1.0f, 1.0f);
    const Vector3 onePlusK = one + k;
    const Vector3 sq = Mul(onePlusK, onePlusK);
    Vector3 b0, a1, a2;
    for (int a = 0; a < 3; ++a) {
        const float kk = (&k.x)[a], d = (&sq.x)[a];
        (&b0.x)[a] = kk * kk / d;
        (&a1.x)[a] = 2.0f * (1.0f - kk) / (&onePlusK.x)[a];
        (&a2.x)[a] = (kk * kk + 2.0f * kk - 1.0f) / d;
    }
    const Vector3 b1 = b0 * 2.0f, b2 = b0;
    if (m_s.justReset) {
        // At rest on this input: the focus of this frame is kept as it is.
        m_s.state1 = Mul(b0, in) + Mul(a2, in * 2.0f);
        // Both states are solved for a filter already at rest, so the next call with the same
        // input gives 2 x in instead of swinging up from zero.
        m_s.state0 = in * 2.0f - Mul(b0, in);
        m_s.justReset = false;
        return;
    }
    const Vector3 out = m_s.state0 + Mul(b0, in);
    // This needs the old state1, so it must come before the line that replaces it.
    m_s.state0 = m_s.state1 + Mul(b1, in) + Mul(a1, out);
    m_s.state1 = Mul(b2, in) + Mul(a2, out);
    // The filter's resting output is twice its input, which the factor 0.25 undoes along x and z:
    // on a pitch 10500 long, x = 2625 goes in as 0.5, rests at 1.0 and comes back as 1.0 x 10500 x
    // 0.25 = 2625.
    m_s.focus = Vector3(out.x * dx * 0.25f, out.y * 450.0f * 0.25f, out.z * dz * 0.25f, 1.0f);
}

void CameraTarget::ClampToPitch() {
    float dx = 0.0f, dz = 0.0f;
    CameraWorld::Get().PitchDimensions(&dx, &dz);
    // Without a pitch there is nothing to hold the focus over.
    if (!(dx > 0.0f && dz > 0.0f)) return;
    // Leaves a tenth of the pitch's size beyond each line: at 10500 by 6800, x stays within 6300
    // of the centre and z within 4080.
    m_s.focus.x = std::clamp(m_s.focus.x, -0.6f * dx, 0.6f * dx);
    m_s.focus.y = std::clamp(m_s.focus.y, 50.0f, 500.0f);
    m_s.focus.z = std::clamp(m_s.focus.z, -0.6f * dz, 0.6f * dz);
}

void CameraTarget::Update() {
    ComputeFocus();
    // During an instant replay the raw focus is used and the filter's memory stands still, to be
    // picked up afterwards unless ResetFilter comes first.
    if (!CameraWorld::Get().IsInstantReplay()) Smooth();
}

void CameraTarget::FrameUpdate() {
    Update();
    if (CameraWorld::Get().IsAutoReplayPlaying()) ClampToPitch();
}

void CameraTarget::ResetFilter() {
    m_s.state0 = m_s.state1 = Vector3();
    m_s.justReset = true;
    m_s.cutoff = Vector3(10.0f, 10.0f, 10.0f);
    m_s.rate = CameraWorld::Get().FramesPerSecond();
}

void CameraTarget::Reset() {
    m_s.explicitCamera = false;
    // Runs while the subjects are still listed, so the focus is brought up to date before they are
    // dropped. Mode and framing are kept.
    Update();
    m_s.count = 0;
    for (auto& s : m_s.subjects) s = nullptr;
    ResetFilter();
}

void CameraTarget::Clear() {
    m_s.mode = kBall;
    m_s.framing = -1;
}

void CameraTarget::FollowPlay() {
    if (m_s.mode != kPlay) {
        CameraWorld::Get().ResetFocusState();
        m_s.count = 0;
        for (auto& s : m_s.subjects) s = nullptr;
        m_s.mode = kPlay;
        m_s.framing = 8;
    }
    // Happens even when the play is already followed, so calling this before each Update would
    // leave the focus unsmoothed.
    ResetFilter();
}

void CameraTarget::SetSubject(const AiAnimEntity* entity, int mode) {
    if (mode >= kSubject && mode <= kSubjectHips) m_s.mode = mode;
    m_s.framing = 8;
    m_s.subjects[0] = entity;
    m_s.count = 1;
}

// Coming from the ball, the list starts empty and the ball stays in the picture; coming from a
// single subject, the mode becomes kSubjects. Other modes are kept.
void CameraTarget::AddSubject(const AiAnimEntity* entity) {
    if (m_s.mode == kBall) {
        m_s.count = 0;
        m_s.mode = kSubjectsAndBall;
    } else if (m_s.mode == kSubject) {
        m_s.mode = kSubjects;
    }
    // A fifth subject has no room: the four kept are enough to frame.
    if (m_s.count < kMaxSubjects) m_s.subjects[m_s.count++] = entity;
    m_s.framing = 8;
}

void CameraTarget::SetSubjectsAndBall() {
    m_s.framing = 8;
    m_s.mode = kSubjectsAndBall;
}

void CameraTarget::FixOnEnd(int end) {
    m_s.mode = kGoal;
    m_s.end = end;
    m_s.framing = -1;
}

void CameraTarget::SetExplicit(const Vector3& point, const Vector3& rotation, const Vector3& anchor) {
    m_s.mode = kFixed;
    m_s.focus = Point(point);
    m_s.explicitRotation = rotation;
    m_s.anchor = Point(anchor);
    // Stays set through later mode changes, until Reset clears it or Restore brings back another
    // state.
    m_s.explicitCamera = true;
}

void CameraTarget::ForgetEntity(const AiAnimEntity* entity) {
    if (entity == nullptr) return;
    int kept = 0;
    for (int i = 0; i < m_s.count && i < kMaxSubjects; ++i)
        if (m_s.subjects[i] != entity) {
            m_s.subjects[kept] = m_s.subjects[i];
            m_s.points[kept] = m_s.points[i];
            ++kept;
        }
    if (kept == m_s.count) return;
    for (int i = kept; i < kMaxSubjects; ++i) m_s.subjects[i] = nullptr;
    m_s.count = kept;
    // Only modes that live on their subjects fall back to the ball; the play, a fixed point and a
    // goal give a focus without any.
    if (kept == 0 && m_s.mode != kPlay && m_s.mode != kFixed && m_s.mode != kGoal) Clear();
}

bool CameraTarget::HasSubject(const AiAnimEntity* entity, bool allFour) const {
    if (m_s.mode != kSubject && m_s.mode != kPlay && m_s.mode != kSubjects && m_s.mode != kSubjectsAndBall) return false;
    // With allFour the slots past the count are searched too, and these may still hold entities
    // from before a SetSubject.
    const int n = allFour ? kMaxSubjects : std::min(m_s.count, int(kMaxSubjects));
    for (int i = 0; i < n; ++i)
        if (m_s.subjects[i] == entity) return true;
    return false;
}

void CameraTarget::Save() { m_saved = m_s; }

// Without an earlier Save this brings back a default State: kFixed at kStartPoint, with the filter
// about to start afresh.
void CameraTarget::Restore() { m_s = m_saved; }

void CameraTarget::AddSubjectBox(CameraFrameRecord* record, int i) const {
    CameraWorld::Subject subject;
    if (!CameraWorld::Get().GetSubject(m_s.subjects[i], &subject)) return;
    Vector3 low, high;
    SubjectBox(m_s.framing, subject.boundsLow, subject.boundsHigh, &low, &high);
    record->AddBox(m_s.points[i] + low, m_s.points[i] + high);
}

void CameraTarget::AddBallBox(CameraFrameRecord* record) const {
    if (m_s.framing < 0) return;
    const float h = BallBoxHalfSize(m_s.framing);
    const Vector3 ball = CameraWorld::Get().BallPosition();
    record->AddBox(ball - Vector3(h, h, h), ball + Vector3(h, h, h));
}

void CameraTarget::Fill(CameraFrameRecord* record) const {
    CameraWorld& world = CameraWorld::Get();
    record->lookPoint = m_s.focus;
    if (m_s.explicitCamera) {
        record->explicitRotation = m_s.explicitRotation;
        record->anchor = m_s.anchor;
        record->flags |= CameraFrameRecord::kExplicitRotation | CameraFrameRecord::kAnchor;
    }
    record->cornerCount = 0;
    record->flags &= ~uint64_t(CameraFrameRecord::kCorners);
    // Scales velocities to the playback: 30 centimetres a frame become 15 at half speed and 0 when
    // paused.
    const float speed = world.ReplayTimeScale();
    const int n = std::min(m_s.count, int(kMaxSubjects));
    switch (m_s.mode) {
        case kBall:
            record->velocity = world.BallVelocity() * speed;
            record->flags |= CameraFrameRecord::kVelocity;
            AddBallBox(record);
            break;
        case kSubject: {
            CameraWorld::Subject subject;
            // For an unknown subject the record gets no box, and its direction and velocity are
            // not written.
            if (n < 1 || !world.GetSubject(m_s.subjects[0], &subject)) break;
            record->direction = subject.direction;
            record->flags |= CameraFrameRecord::kDirection;
            AddSubjectBox(record, 0);
            record->velocity = subject.direction * (subject.speed * speed);
            record->flags |= CameraFrameRecord::kVelocity;
            break;
        }
        case kSubjects:
            for (int i = 0; i < n; ++i) AddSubjectBox(record, i);
            break;
        case kSubjectsAndBall: {
            for (int i = 0; i < n; ++i) AddSubjectBox(record, i);
            const float r = world.BallRadius();
            const Vector3 ball = world.BallPosition();
            // Two opposite corners of the cube around the ball, without the framing's margin: a
            // radius of 11 spans 22 along each axis.
            record->AddPoint(ball - Vector3(r, r, r));
            record->AddPoint(ball + Vector3(r, r, r));
            break;
        }
        default: break;
    }
}
