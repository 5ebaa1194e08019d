/*
 * Implements the links of a doubly linked queue and the per-frame movement of the root-motion
 * link. A state owns the chain after it and holds a counted reference on its request and on its
 * profile; the track, set in Begin, supplies the state time, the running selection and the motion
 * record. Each frame FrameUpdate hands that record to MoveCharacter, which either adds the
 * selection's step, turned to the end facing, or, before an impact's contact, lets the homing
 * helpers place the root from the selection's start. Predict runs the same MoveCharacter on a
 * copy. IsTimeUp, IsFinished and EndNow share one done flag.
 */
#include "anim/motion/MotionState.h"

#include <cmath>

#include "anim/layer/FrameCard.h"
#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/SelectTemplate.h"

namespace MotionUnit {

CMotionState::~CMotionState() {
    DestroyFollowers();
    // Without this the state before would keep a pointer to freed memory and delete it again in
    // its own DestroyFollowers.
    if (m_pPrevious != nullptr) {
        m_pPrevious->m_pNext = nullptr;
        m_pPrevious = nullptr;
    }
    ReleaseRequest();
    MotionProfile::Release(m_pProfile);
    m_pProfile = nullptr;
}

void CMotionState::DestroyFollowers() {
    if (m_pNext == nullptr) return;
    CMotionState* next = m_pNext;
    // Both links are cut before the delete, so the follower's destructor does not write back into
    // this state. That destructor calls DestroyFollowers in turn, which takes down the rest of the
    // chain.
    next->m_pPrevious = nullptr;
    m_pNext = nullptr;
    delete next;
}

void CMotionState::LinkNext(CMotionState* next) {
    m_pNext = next;
    if (next != nullptr) next->m_pPrevious = this;
}

// Works from the far end back and deletes no state. With A, B, C linked, A.Detach(C) has B cut its
// link to C and let go first, then A; A and B stay linked. If stop is null or not in the chain,
// every state down to the end lets go.
void CMotionState::Detach(CMotionState* stop) {
    // At the end of the chain m_pNext is null and would equal a null stop, hence the second test
    // before stop is dereferenced.
    if (m_pNext == stop && stop != nullptr) {
        stop->m_pPrevious = nullptr;
        m_pNext = nullptr;
    } else if (m_pNext != nullptr) {
        m_pNext->Detach(stop);
    }
    ReleaseRequest();
    MotionProfile::Release(m_pProfile);
    m_pProfile = nullptr;
}

int32_t CMotionState::SetProfile(MotionProfile* profile) {
    // The new reference is taken before the old one is dropped, so that setting the profile
    // already held cannot destroy it in between.
    if (profile != nullptr) profile->AddReference();
    MotionProfile::Release(m_pProfile);
    m_pProfile = profile;
    return 1;
}

float CMotionState::GetBodyScale() const { return m_pProfile != nullptr ? m_pProfile->bodyScale : 1.0f; }

float CMotionState::StateTime() const { return m_pTrack != nullptr ? m_pTrack->stateTime : 0.0f; }

// Once true, the answer stays true whatever extraTime later calls pass. An untimed state with a
// negative duration never runs out here. The millisecond of tolerance absorbs rounding: a duration
// of 1.0 counts as over at a state time of 0.9995.
bool CMotionState::IsTimeUp(float extraTime) {
    if (m_done != 0) return true;
    if (m_timed != 0) {
        if ((m_flags & kFlagTimeUpByDuration) == 0) return false;
    } else if (m_duration < 0.0f) {
        return false;
    }
    m_done = (m_duration + extraTime - 0.001f < StateTime()) ? 1 : 0;
    return m_done != 0;
}

void CMotionState::Begin(CMotionTrack* track) {
    m_pTrack = track;
    track->stateKind = 3;
}

void CMotionState::CopyLookTarget(const CMotionState& other) {
    if (m_lookKind != kLookNone || other.GetStateKind() != 2) return;
    m_lookKind = other.m_lookKind;
    if (m_lookKind == kLookInline) {
        // The point is copied and the pointer aimed at this state's own array, because the other
        // state's array disappears with it. In the other branch only the pointer is shared, so its
        // data must outlive this state.
        for (int i = 0; i < 4; ++i) m_lookPoint[i] = other.m_lookPoint[i];
        m_pLookData = m_lookPoint;
    } else {
        m_pLookData = other.m_pLookData;
    }
}

void CMotionState::SetLookInline(float x, float height, float z) {
    m_lookPoint[0] = x, m_lookPoint[1] = height, m_lookPoint[2] = z, m_lookPoint[3] = 1.0f;
    m_lookKind = kLookInline;
    m_pLookData = m_lookPoint;
}

// On false, which includes a missing data pointer for the two kinds that need one, out is left
// untouched.
bool CMotionState::GetLookPoint(float out[4]) const {
    switch (m_lookKind) {
    case kLookGroundPoint:
        if (m_pLookData == nullptr) return false;
        // The data hold z first, so the two are swapped: z 3, x 5 becomes (5, 0, 3, 1).
        out[0] = m_pLookData[1], out[1] = 0.0f, out[2] = m_pLookData[0], out[3] = 1.0f;
        return true;
    case kLookInline:
        for (int i = 0; i < 4; ++i) out[i] = m_lookPoint[i];
        return true;
    case kLookPoint:
        if (m_pLookData == nullptr) return false;
        for (int i = 0; i < 3; ++i) out[i] = m_pLookData[i];
        out[3] = 1.0f;
        return true;
    default:
        return false;
    }
}

}  // namespace MotionUnit

// ---- Requests ----

namespace MotionUnit {

void CMotionState::ReleaseRequest() {
    CParamIdList* request = m_pRequest;
    if (request == nullptr) return;
    // The member is cleared before anything is released, so a nested call would find no request to
    // release twice.
    m_pRequest = nullptr;
    if (request->startedSelection != nullptr) {
        CSelectAnim* started = request->startedSelection;
        // The selection is taken from the request even if other holders keep the request alive;
        // they will no longer find it there.
        request->startedSelection = nullptr;
        CSelectAnim::Release(started);
    }
    request->Release();
}

void CMotionState::SetRequest(CParamIdList* request) {
    // Referencing first keeps the request alive when it is the one already held, though its
    // started selection is still released.
    if (request != nullptr) request->AddReference();
    ReleaseRequest();
    m_pRequest = request;
}

void CMotionState::SetRestartRequest(CParamIdList* request) {
    if (request != nullptr) {
        // Both marks are written into the request itself, so other holders of it see them too.
        request->restart = 1;
        request->fadeMode = CParamIdList::kFadeTimed;
    }
    SetRequest(request);
}

// ---- Root-motion states ----

namespace {

float FrameFloor(float t) { return static_cast<float>(MotionFrames(t)) * gMotionSecondsPerFrame; }

const CSelectAnimImpact* AsImpact(const CSelectAnim* s) {
    return s != nullptr && s->IsImpact() != 0 ? static_cast<const CSelectAnimImpact*>(s) : nullptr;
}

// The unit end facing (x, y); straight ahead when it is not known.
void EndFacing(const CSelectAnim* s, float& fx, float& fy) {
    MotionVector f = s->endFacing;
    f.Resolve();
    if (f.HasXY()) {
        fx = f.x, fy = f.y;
    } else {
        fx = 1.0f, fy = 0.0f;
    }
}

// The clip instance of a selection whose template plays a clip; null
// otherwise.
CClipMotion* ClipOf(const CSelectAnim* s) {
    if (s == nullptr || s->motion == nullptr || s->entry == nullptr || s->entry->motionTemplate == nullptr) return nullptr;
    // The cast relies on the template's kind matching the instance's class; a dynamic motion
    // passes because CDynamicMotion derives from CClipMotion.
    const int32_t kind = s->entry->motionTemplate->GetKind();
    return kind == CMotionTemplate::kClip || kind == CMotionTemplate::kDynamic ? static_cast<CClipMotion*>(s->motion)
                                                                              : nullptr;
}

// Homing for a clip that walks in to its contact: the root's displacement
// from where the selection started that brings the contact point onto the
// target, against the clip's own displacement to its contact. The clip plays
// as authored and the difference is spread over the time to the contact; a
// difference larger than the clip's own way is run straight to the contact
// instead, from now on; so is a way shorter than the clip's own.
constexpr float kNearerMargin = 0.05f;
void HomeWalkingIn(const CSelectAnimImpact& impact, const CSelectAnim* s, const float* target, float fx, float fy,
                   float p0x, float p0y, int32_t& mode, MotionVector& position) {
    MotionVector start = s->startVector;
    start.Resolve();
    const float sx = start.HasXY() ? start.x : p0x, sy = start.HasXY() ? start.y : p0y;
    float ka = 0.0f, kb = 0.0f;
    impact.ContactFromRoot(ka, kb);
    // The ground plane here has world z as x and world x as y, hence target[2] before target[0].
    // The contact offset (ka, kb) is turned by the facing: facing (0, 1) with ka 0.5 and kb 0.2
    // gives (-0.2, 0.5). What remains is the way the root has to cover.
    const float vx = target[2] - (fx * ka - fy * kb) - sx;
    const float vy = target[0] - (fy * ka + fx * kb) - sy;
    // The clip's authored root displacement from start to contact, turned to the ground in the
    // same manner so that it can be compared with the way needed.
    const float na = impact.rootAtContact[0] - impact.rootAtStart[0];
    const float nb = impact.rootAtContact[1] - impact.rootAtStart[1];
    const float nx = fx * na - fy * nb, ny = fy * na + fx * nb;
    const CClipMotion* clip = ClipOf(s);
    const float t = clip != nullptr && clip->GetCard() != nullptr ? clip->GetCard()->GetTime() * 0.001f : 0.0f;
    const auto* entry = static_cast<const CSelectTemplateImpact*>(s->entry);
    const float tc = entry != nullptr ? entry->contactTime : 0.0f;
    // An entry without a contact time has reached its contact.
    const float along = tc > 0.0f ? std::fmin(t / tc, 1.0f) : 1.0f;
    if (mode == CParamIdList::kContactHome) {
        const float ex = vx - nx, ey = vy - ny;
        // Started nearer the target than the clip's own way (a ball at his
        // feet), its root path would carry him over the ball before the
        // strike: he goes straight to his contact place instead.
        const float way = std::hypot(nx, ny);
        // With an authored way of 2.0 m straight ahead, a needed way of 1.96 m still passes and
        // 1.90 m does not; 3.5 m passes with a difference of 1.5 m, while 4.5 m differs by 2.5 m
        // and fails.
        if (clip != nullptr && std::hypot(vx, vy) + kNearerMargin >= way && std::hypot(ex, ey) <= way) {
            const float ra = clip->rootZ() - impact.rootAtStart[0];
            const float rb = clip->rootX() - impact.rootAtStart[1];
            // The root's path so far plus the share of the difference due by now. At the contact
            // the path equals (nx, ny) and the share is whole, so the sum is exactly start plus
            // (vx, vy).
            position.x = sx + fx * ra - fy * rb + ex * along;
            position.y = sy + fy * ra + fx * rb + ey * along;
            return;
        }
        // Stored in the request so that later frames stay on the straight line; the local mode
        // makes the branch below place the root in this same call.
        if (s->request != nullptr) s->request->contactMode = CParamIdList::kContactStraight;
        mode = CParamIdList::kContactStraight;
    }
    if (mode == CParamIdList::kContactStraight) position = MotionVector::Cartesian(sx + vx * along, sy + vy * along);
}

// Homing before the contact: the root is brought from where the selection
// started to where its contact point meets the target.
void HomeOnTarget(const CSelectAnimImpact& impact, const CSelectAnim* s, const float* target, float fx, float fy,
                  float p0x, float p0y, int32_t& mode, MotionVector& position) {
    if (impact.WalksIn()) {
        HomeWalkingIn(impact, s, target, fx, fy, p0x, p0y, mode, position);
        return;
    }
    // The displacement from where the selection started that brings the
    // contact point onto the target.
    MotionVector correction = impact.contactCorrection;
    correction.Resolve();
    MotionVector start = s->startVector;
    start.Resolve();
    const float cx = correction.HasXY() ? correction.x : 0.0f, cy = correction.HasXY() ? correction.y : 0.0f;
    const float sx = start.HasXY() ? start.x : p0x, sy = start.HasXY() ? start.y : p0y;
    const float vx = target[2] + cx - sx;
    const float vy = target[0] + cy - sy;
    if (mode == CParamIdList::kContactHome) {
        // The needed way split into its parts along the facing (u) and across it (v), to be
        // compared with the clip's own contact vector part by part.
        const float u = vx * fx + vy * fy;
        const float v = vy * fx - vx * fy;
        MotionVector k = impact.contactVector;
        k.Resolve();
        const float kx = k.HasXY() ? k.x : 0.0f, ky = k.HasXY() ? k.y : 0.0f;
        const CClipMotion* clip = ClipOf(s);
        // The strict comparison also fails when kx or ky is zero, which keeps the divisions below
        // from dividing by zero. With kx 1.0, a u of 1.5 stretches the root's forward path by 1.5,
        // so a root at 0.5 is placed at 0.75; a u of 2.0 goes straight instead.
        if (clip != nullptr && std::fabs(u) < 2.0f * std::fabs(kx) && std::fabs(v) < 2.0f * std::fabs(ky)) {
            const float stretchX = u / kx, stretchY = v / ky;
            const float rx = clip->rootZ(), ry = clip->rootX();
            position.x = sx + fx * rx * stretchX - fy * ry * stretchY;
            position.y = sy + fy * rx * stretchX + fx * ry * stretchY;
        } else {
            // A stretch of two or more would distort the motion: approach
            // the target in a straight line instead, from now on.
            s->request->contactMode = CParamIdList::kContactStraight;
            mode = CParamIdList::kContactStraight;
        }
    }
    // Tested anew rather than as an else, so a switch made just above already takes effect in this
    // call.
    if (mode == CParamIdList::kContactStraight) {
        const CClipMotion* clip = ClipOf(s);
        const float t = clip != nullptr && clip->GetCard() != nullptr ? clip->GetCard()->GetTime() * 0.001f : 0.0f;
        const auto* entry = static_cast<const CSelectTemplateImpact*>(s->entry);
        const float tc = entry != nullptr ? entry->contactTime : 0.0f;
        // An entry without a contact time has reached its contact.
        const float along = tc > 0.0f ? t / tc : 1.0f;
        position = MotionVector::Cartesian(sx + vx * along, sy + vy * along);
    }
}

}  // namespace

void CRootMotionState::TakeStep(const CSelectAnim* s, int32_t mode, float& a, float& b) {
    a = b = 0.0f;
    if (s == nullptr) return;
    if (mode == kStepOutgoing) {
        // Goes back one generation only, even if that selection is itself still fading; without a
        // cross-fade the selection's own step is used.
        const CSelectAnim* from = s->IsCrossFading() ? s->fade.previous : s;
        from->GetStep(a, b);
        return;
    }
    s->GetStep(a, b);
    if (mode != kStepMixed || !s->IsCrossFading()) return;
    // The weights are the pose's: each generation takes its own fraction of
    // what the newer ones leave, so that they sum to one down the chain.
    const float w = s->fade.fraction;
    a *= w, b *= w;
    float left = 1.0f - w;
    // With fractions 0.6 for the newest and 0.5 for the one before, and a third that is not
    // fading, the weights are 0.6, 0.4 * 0.5 = 0.2 and 0.2. The oldest takes all that is left,
    // since its own share is 1.
    for (const CSelectAnim* above = s; above->IsCrossFading();) {
        const CSelectAnim* p = above->fade.previous;
        const float own = p->IsCrossFading() ? p->fade.fraction : 1.0f;
        float pa, pb;
        p->GetStep(pa, pb);
        a += left * own * pa;
        b += left * own * pb;
        left *= 1.0f - own;
        above = p;
    }
}

int32_t CRootMotionState::MoveCharacter(CSelectAnim* s, SMotionRecord& record, float timeLeft) {
    (void)timeLeft;
    if (s == nullptr) return 1;
    // The vector may hold only its polar form, so x and y are read after resolving. This starting
    // point later serves for both the speed limit and the velocity.
    record.position.Resolve();
    const float p0x = record.position.x, p0y = record.position.y;
    CParamIdList* request = s->request;
    int32_t mode = request != nullptr ? request->contactMode : CParamIdList::kContactPlain;
    const CSelectAnimImpact* impact = AsImpact(s);
    // Stays false for selections that are not impacts, which sends them down the step branch below
    // whatever their contact mode is.
    const bool before = impact != nullptr && StateTime() <= impact->timeToContact;
    float fx, fy;
    EndFacing(s, fx, fy);

    if (mode == CParamIdList::kContactStretch || mode == CParamIdList::kContactPlain || !before) {
        float a, b;
        TakeStep(s, stepMode, a, b);
        if (mode == CParamIdList::kContactStretch && before) a *= impact->impactWeight, b *= impact->impactWeight;
        // The step's first part runs along the facing and the second across it: facing (0, 1), a
        // step of (0.1, 0) adds 0.1 to y. This branch accumulates onto the record, whereas homing
        // computes the position from the selection's start.
        record.position.x += fx * a - fy * b;
        record.position.y += fy * a + fx * b;
    } else {
        HomeOnTarget(*impact, s, m_contactTarget, fx, fy, p0x, p0y, mode, record.position);
        if (onFoot != 0) KeepToTopSpeed(p0x, p0y, record.position);
    }
    const float fps = static_cast<float>(gMotionFramesPerSecond);
    record.velocity = MotionVector::Cartesian((record.position.x - p0x) * fps, (record.position.y - p0y) * fps);
    // Predict takes the speed from the polar length, so the velocity is resolved before it is
    // handed on.
    record.velocity.Resolve();
    return 1;
}

void CRootMotionState::KeepToTopSpeed(float p0x, float p0y, MotionVector& position) const {
    const MotionProfile* profile = GetProfile();
    // No profile, or a top speed that is not positive, means no limit.
    if (profile == nullptr || !(profile->topSpeed > 0.0f)) return;
    const float most = profile->topSpeed / static_cast<float>(gMotionFramesPerSecond);
    const float dx = position.x - p0x, dy = position.y - p0y;
    const float d = std::hypot(dx, dy);
    if (!(d > most)) return;
    // Shortens the move but keeps its direction. At 30 frames a second a top speed of 6 allows 0.2
    // per frame, so a move of (0.3, 0.4), length 0.5, becomes (0.12, 0.16). The length cannot be
    // zero here because it exceeds a positive limit.
    position = MotionVector::Cartesian(p0x + dx * most / d, p0y + dy * most / d);
}

void CRootMotionState::FrameUpdate(CSelectAnim* selection) {
    if (m_pTrack == nullptr || m_pTrack->GetRecord() == nullptr) return;
    MoveCharacter(selection, *m_pTrack->GetRecord(), m_duration - StateTime());
}

// Dynamic clips do not count, only the plain clip kind; on false, time is left as it was.
bool CRootMotionState::ClipExitTime(float& time) const {
    if (m_timed == 0) return false;
    const CSelectAnim* s = m_pTrack != nullptr ? m_pTrack->GetSelection() : nullptr;
    if (s == nullptr || s->motion == nullptr || s->entry == nullptr || s->entry->motionTemplate == nullptr ||
        s->entry->motionTemplate->GetKind() != CMotionTemplate::kClip)
        return false;
    const auto* clip = static_cast<const CClipMotion*>(s->motion);
    const auto* tmpl = static_cast<const CClipTemplate*>(s->entry->motionTemplate);
    // The authored blend-out time is stretched like the clip: 1.2 s at a cycle scale of 1.5 gives
    // 1.8 s before it is brought to whole frames.
    time = FrameFloor(tmpl->GetBlendOutTime() * clip->cycleScale);
    return true;
}

// Unlike IsTimeUp, a timed state asks its clip and ignores both duration and flags. While the
// track runs no clip it simply is not finished, and nothing is latched.
bool CRootMotionState::IsFinished() {
    if (m_done != 0) return true;
    if (m_timed != 0) {
        float exit = 0.0f;
        if (!ClipExitTime(exit)) return false;
        m_done = exit - 0.001f < StateTime() ? 1 : 0;
    } else if (m_duration >= 0.0f) {
        m_done = m_duration - 0.001f < StateTime() ? 1 : 0;
    } else {
        return false;
    }
    return m_done != 0;
}

void CRootMotionState::EndNow() {
    m_done = 1;
    // Leaves no time remaining, so the duration agrees with the moment the state was ended.
    m_duration = StateTime();
}

int32_t CRootMotionState::Predict(float time, MotionVector& position, MotionVector& velocity, float& distance,
                                  float& distanceSum) {
    if (m_pTrack == nullptr || m_pTrack->GetRecord() == nullptr) return 1;
    // The steps below move this copy, so the track's record stays as it is. The selection is not
    // advanced either: stepping motion is extrapolated by repeating its current step.
    SMotionRecord copy = *m_pTrack->GetRecord();
    const float f = gMotionSecondsPerFrame;
    // Truncates to whole frames; less than one frame runs no step and returns the present position
    // and velocity.
    const int32_t n = static_cast<int32_t>(time * static_cast<float>(gMotionFramesPerSecond));
    const float scale = GetBodyScale();
    CSelectAnim* s = m_pTrack->GetSelection();
    for (int32_t i = 1; i <= n; ++i) {
        MoveCharacter(s, copy, m_duration - StateTime() - static_cast<float>(i) * f);
        const float speed = copy.velocity.HasPolar() ? copy.velocity.length : 0.0f;
        // Both totals add to what the caller passed in, so they need a starting value. From zero
        // at scale 1, three steps of 0.1 give a distance of 0.3 and a sum of 0.1 + 0.2 + 0.3 =
        // 0.6.
        distance += scale * speed * f;
        distanceSum += scale * distance;
    }
    position = copy.position;
    velocity = copy.velocity;
    return 1;
}

bool CRootMotionState::GetContactTiming(float& fraction, float& height) const {
    const CSelectAnimImpact* s = m_pTrack != nullptr ? AsImpact(m_pTrack->GetSelection()) : nullptr;
    if (s == nullptr || s->timingFlag == 0 || s->entry == nullptr) return false;
    const ContactTimingRecord* r = static_cast<const CSelectTemplateImpact*>(s->entry)->contactTiming;
    if (r == nullptr) return false;
    const float t = StateTime();
    const float scale = m_pTrack->GetBodyScale();
    // Up to the contact the first fraction and height apply, starting at value645; after it the
    // second pair applies until value644. Outside that span the result is false and the outputs
    // are untouched.
    if (t <= s->timeToContact) {
        if (!(r->value645 <= t)) return false;
        fraction = s->contactFractions[0];
        height = r->firstHeight * scale;
        return true;
    }
    if (!(t <= r->value644)) return false;
    fraction = s->contactFractions[1];
    height = r->secondHeight * scale;
    return true;
}

}  // namespace MotionUnit
