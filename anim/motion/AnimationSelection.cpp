/*
 * Starts a motion group's entry as a running selection, cross-fades it over the one it replaces
 * and works out which way the character ends up facing. Start builds the motion and binds it to
 * the request, and LinkPendingSelection hangs the old selection behind the new one, which then
 * owns it through its fade record. Each frame Update moves the fade on and GetCard returns the new
 * motion's card or a blend with the older tree. ComputeEndFacing writes the facing that turns
 * those cards. Impact selections add contact geometry, and their fades hurry to finish before the
 * contact.
 */
#include "anim/motion/AnimationSelection.h"

#include <algorithm>
#include <cmath>

#include "anim/layer/FrameCard.h"
#include "anim/layer/JointTransform.h"
#include "anim/motion/AnimationRequest.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/ParamEvaluators.h"
#include "anim/motion/SelectTemplate.h"

namespace MotionUnit {

// At 0, SelectFade::Advance leaves the outgoing selection where it is, while the fade fraction
// still moves on.
int32_t g_bUpdateOutgoingSelections = 1;

// Example: 4.0 comes back as about -2.283, one whole turn less.
float NormaliseAngle(float angle) {
    // The negated test also sends NaN to 0, and the bound keeps the loops below to at most about
    // 160 turns.
    if (!(std::fabs(angle) < 1000.0f)) return 0.0f;
    while (angle > kMotionPi) angle -= kMotionTwoPi;
    while (angle < -kMotionPi) angle += kMotionTwoPi;
    return angle;
}

// ---- Fade record ----

SelectFade::~SelectFade() {
    // The previous selection holds its own fade record, so this release runs down the whole chain
    // of older ones.
    if (previous != nullptr) CSelectAnim::Release(previous);
    previous = nullptr;
}

// The fraction is stored unclamped. A negative one makes IsFading false, yet the previous
// selection is kept.
void SelectFade::SetFraction(float x) {
    fraction = x;
    if (x >= 1.0f && previous != nullptr) {
        CSelectAnim* old = previous;
        // The pointer is cleared before the release, so this record never refers to a selection
        // that is being destroyed.
        previous = nullptr;
        CSelectAnim::Release(old);
    }
}

// Example, time-driven: length 0.5, elapsed 0.2 and a step of 0.1 give x = 0.6. Phase-driven:
// start 0.2, span 0.4 and phase 0.3 give x = 0.25, which the outgoing selection maps onto its own
// phase range.
void SelectFade::Advance(float dt, float phase, bool forcePhase, float fadeDt) {
    const bool timed = mode == 1 && !forcePhase;
    // Starting at 1 is what completes a fade that has neither a usable length nor a usable span.
    float x = 1.0f;
    if (timed && length > 0.0f) {
        elapsed += fadeDt >= 0.0f ? fadeDt : dt;
        x = elapsed / length;
    } else if (!timed && span > 0.0f) {
        x = (phase - start) / span;
    }
    // At x of 1 or more the outgoing selection is about to be destroyed by SetFraction, so it is
    // not updated first.
    if (previous != nullptr && g_bUpdateOutgoingSelections != 0 && x < 1.0f) {
        if (timed)
            previous->UpdateOutgoing(dt);
        else
            previous->SetPhase(x);
    }
    SetFraction(x);
}

// With mode 0 and no span, a later Advance also arrives at 1, so the fade stays complete.
void SelectFade::SwitchOff() {
    mode = 0;
    length = 0.0f;
    span = 0.0f;
    elapsed = 0.0f;
    SetFraction(1.0f);
}

// ---- Plain selection ----

CSelectAnim* CSelectAnim::Create() { return new CSelectAnim; }

// The destructor is virtual, so an impact selection released through this base pointer is
// destroyed whole and returned by its own operator delete.
void CSelectAnim::Release(CSelectAnim* selection) { delete selection; }

CSelectAnim::CSelectAnim() = default;

// The fade member is destroyed after this body, so the older selections go last.
CSelectAnim::~CSelectAnim() {
    if (request != nullptr) {
        CParamIdList* r = request;
        request = nullptr;
        r->Release();
    }
    delete motion;
    motion = nullptr;
    if (card != nullptr) {
        // The children are cards of the motion and of the older selection's tree, not of this
        // blend card. The links are cut so that Destroy cannot reach them.
        card->childA = card->childB = nullptr;
        card->Destroy();
        card = nullptr;
    }
}

// The selection takes over the motion and deletes it in its destructor. Earlier values are
// overwritten without being released, so call this once, on a newly created selection.
void CSelectAnim::Init(CSelectTemplate* newEntry, CMotion* newMotion, CParamIdList* newRequest) {
    entry = newEntry;
    motion = newMotion;
    request = newRequest;
    if (request != nullptr) request->AddReference();
}

void CSelectAnim::SetRequest(CParamIdList* newRequest) {
    // Referencing the new request first matters when it is the one already held: dropping it first
    // could remove its last reference.
    if (newRequest != nullptr) newRequest->AddReference();
    CParamIdList* old = request;
    request = newRequest;
    if (old != nullptr) old->Release();
}

// Resolve works on a copy, so asking for the heading does not change endFacing.
float CSelectAnim::CardHeading() const {
    MotionVector facing = endFacing;
    facing.Resolve();
    return facing.HasPolar() ? facing.angle : 0.0f;
}

IAL0_FrameCard* CSelectAnim::GetCard() {
    if (motion == nullptr) return nullptr;
    // The clip's root runs from its own heading 0: the motion's card is
    // turned to the selection's facing so the root heads where the character
    // does. An outgoing selection keeps its own turn inside the cross-fade.
    if (fade.previous == nullptr || !fade.IsFading()) return motion->SetCardYawOffset(CardHeading());
    float x = fade.fraction > 1.0f ? 1.0f : fade.fraction;
    if (x < 0.0f) x = 0.0f;
    // The blend card is made on the first cross-fade and kept. Its children and weight are set
    // again on every call; a fraction of 0.25 gives weight 0.75, three quarters of it the old
    // tree.
    if (card == nullptr) card = new IAL0_BlendCard(1.0f);
    card->childA = motion->SetCardYawOffset(CardHeading());
    // The recursion brings in the older selection's own cross-fade, with each motion turned to its
    // own selection's facing.
    card->childB = fade.previous->GetCard();
    // Weight 0 is all input 0 (the new motion): the new motion fades in.
    card->weight = 1.0f - x;
    return card;
}

void CSelectAnim::Update(float dt) {
    // LinkPendingSelection sets the span to -1, so the capture happens once per fade. It must come
    // before Advance, whose phase-driven form makes the outgoing selection read both values.
    if (fade.previous != nullptr && fade.IsFading() && fade.previousSpan == -1.0f) {
        fade.previousStart = fade.previous->motion != nullptr ? fade.previous->motion->GetPhase() : 0.0f;
        // The outgoing motion covers the same phase distance as the fade. From phase 0.6 with span
        // 0.25, a fraction of 0.5 puts it at 0.725.
        fade.previousSpan = fade.span;
    }
    fade.Advance(dt, motion != nullptr ? motion->GetPhase() : 0.0f, false, FadeStep(dt));
}

namespace {

// The heading of a card's root, or false when it has no rotation.
bool RootHeading(IAL0_FrameCard* card, float& heading) {
    if (card == nullptr) return false;
    JointTransform delta, absolute;
    card->GetRootTransforms(delta, absolute);
    if (!absolute.HasRotation()) return false;
    heading = JointTransform::GetYaw(absolute);
    return true;
}

}  // namespace

// Returns the fade time for this frame, which Advance adds to elapsed. Without a timed fade, a
// motion on a track or two known headings there is no turn to limit, and dt is returned unchanged.
float CSelectAnim::FadeStep(float dt) {
    if (fade.previous == nullptr || !fade.IsFading() || fade.mode != 1 || !(fade.length > 0.0f) || !(dt > 0.0f) ||
        motion == nullptr || motion->GetTrack() == nullptr)
        return dt;
    const SMotionRecord* record = motion->GetTrack()->GetRecord();
    if (record == nullptr) return dt;
    MotionVector facing = record->facing;
    facing.Resolve();
    float incoming = 0.0f;
    // The new motion's card is turned to this selection's facing before its root is read, so both
    // headings are in world terms.
    if (!facing.HasPolar() || !RootHeading(motion->SetCardYawOffset(CardHeading()), incoming)) return dt;
    // The rest of the fade turns him from the way he faces now to the new
    // motion's heading: a step of the fade turns him by that turn times the
    // step over what is left of the fade.
    const float left = fade.length - fade.elapsed;
    if (!(left > 0.0f)) return dt;
    const float turn = std::fabs(WrapAngle(incoming - facing.angle));
    // The steering's turn of the last frame lands in this one: the fade has
    // what is left of the frame's limit, at most its share.
    const float limit = CMotionTrack::kTurnRate * dt;
    // Never below 0, so the returned step is not negative either; Advance would take a negative
    // one as not given.
    const float budget = std::max(0.0f, limit - motion->GetTrack()->steeredTurn);
    const float allowedPace = CMotionTrack::kFadeTurnShare * limit;
    const float allowed = std::min(allowedPace, budget);
    // A step turns him by turn * step / left. With left 0.4, turn 2.0 and dt 0.1 that is 0.5; if
    // only 0.25 is allowed, the step becomes 0.05. Comparing products means the division is
    // reached only when turn is above 0.
    const float step = turn * dt > allowed * left ? allowed * left / turn : dt;
    if (IsImpact() == 0) return step;
    // An impact's fade is done two frames before the contact, whatever the
    // turn (its contact can be brought closer after it started); once that
    // point has passed, by the contact itself: the contact pose is the new
    // motion's, not a blend with the one going out. A contact already past
    // hurries nothing. (Half a frame's margin either way: the times are sums
    // of frame steps.)
    const float toContact = static_cast<const CSelectAnimImpact*>(this)->timeToContact - elapsedTime;
    if (!(toContact > 0.5f * dt)) return step;
    // With dt 0.1, a contact 0.4 away gives 0.2, two frames early. A contact 0.2 away leaves
    // nothing before that point, so the contact itself becomes the deadline.
    const float until = toContact - 2.0f * dt > 0.5f * dt ? toContact - 2.0f * dt : toContact;
    // Spreads the rest of the fade evenly over the time up to the deadline: left 0.3 with until
    // 0.2 and dt 0.1 needs 0.15 this frame. When only about one frame remains, all of it is taken
    // now.
    float needed = until > 1.5f * dt ? left * dt / until : left;
    // While the fade's own pace from the next frame on still ends it in
    // time, a frame whose limit the steering has taken does not hurry it.
    if (turn * dt <= allowedPace * (until - dt) && turn * needed > budget * left) needed = budget * left / turn;
    // The larger step wins, so a near contact can push the fade past the turn limit.
    return std::max(step, needed);
}

void CSelectAnim::UpdateOutgoing(float dt) {
    // The motion goes first because Update feeds its phase to this selection's own fade, which in
    // turn moves the still older selections.
    if (motion != nullptr) motion->Update(dt);
    Update(dt);
}

void CSelectAnim::SetPhase(float x) {
    // The range test also rejects NaN. Without a successor's fade there is no captured range to
    // map x onto.
    if (!(x >= 0.0f && x <= 1.0f) || successorFade == nullptr) return;
    const float phase = successorFade->previousStart + x * successorFade->previousSpan;
    // Time does not run here, so this selection's own fade is forced into the phase-driven form.
    // If it has no positive span it completes, and the older selections are destroyed.
    if (fade.IsFading()) fade.Advance(0.0f, phase, true);
    if (motion != nullptr) motion->SetPhase(phase);
}

void CSelectAnim::GetStep(float& a, float& b) const {
    if (motion != nullptr) {
        motion->GetStep(a, b);
    } else {
        a = b = 0.0f;
    }
}

// The counter tells how many newer selections have been linked in front. When E follows A, B, C
// and D, the counts become D 1, C 2 and B 3, so B releases A and three generations remain behind
// E.
void CSelectAnim::TrimFadeChain(CSelectAnim* selection) {
    ++selection->chainCounter;
    CSelectAnim* previous = selection->fade.previous;
    if (previous == nullptr) return;
    if (selection->chainCounter < 3) {
        TrimFadeChain(previous);
    } else {
        selection->fade.previous = nullptr;
        Release(previous);
    }
}

// With nothing pending the old selection is left untouched and null is returned, so the caller
// still holds it.
CSelectAnim* LinkPendingSelection(CSelectAnim*& pending, CSelectAnim* old) {
    CSelectAnim* s = pending;
    pending = nullptr;
    if (s == nullptr) return nullptr;
    s->fade.previousSpan = -1.0f;
    s->fade.previous = old;
    if (old != nullptr) {
        // The old selection keeps a pointer into the new one's fade record. It stays valid because
        // the new selection owns the old one and outlives it.
        old->successorFade = &s->fade;
        CSelectAnim::TrimFadeChain(old);
    }
    return s;
}

// ---- End facing ----

namespace {

// +1 when the motion plays mirrored, else -1.
float MirrorSign(const CMotion* motion) { return motion != nullptr && motion->IsMirrored() ? 1.0f : -1.0f; }

// The kind is checked before the cast because just these two kinds are treated as clip templates;
// others count as no turn.
float ClipValue615(const CMotionTemplate* t) {
    if (t == nullptr) return 0.0f;
    const int32_t k = t->GetKind();
    return k == CMotionTemplate::kClip || k == CMotionTemplate::kDynamic
               ? static_cast<const CClipTemplate*>(t)->GetFacingTurn()
               : 0.0f;
}

float ExitHeading(const CMotionTemplate* t) {
    if (t == nullptr) return 0.0f;
    const int32_t k = t->GetKind();
    return k == CMotionTemplate::kClip || k == CMotionTemplate::kDynamic
               ? static_cast<const CClipTemplate*>(t)->GetValueB()
               : 0.0f;
}

float VectorAngle(MotionVector v) {
    v.Resolve();
    return v.HasPolar() ? v.angle : 0.0f;
}

// The direction of travel: the Cartesian form's direction when it is known.
float TravelAngle(const MotionVector& v) {
    // Unlike VectorAngle, this recomputes the angle from x and y even when a stored angle is
    // present.
    if (v.HasXY()) {
        float length = 0.0f, angle = 0.0f;
        MotionVector::PolarFromXY(v.x, v.y, length, angle);
        return angle;
    }
    return v.HasPolar() ? v.angle : 0.0f;
}

// The ground-plane direction from the frame's position to the target point.
float AngleToTarget(const SMotionRecord& frame, const float* target) {
    if (target == nullptr) return 0.0f;
    MotionVector p = frame.position;
    p.Resolve();
    if (!p.HasXY()) return 0.0f;
    float length = 0.0f, angle = 0.0f;
    // Ground vectors hold world z first and world x second, hence target[2] against p.x and
    // target[0] against p.y.
    MotionVector::PolarFromXY(target[2] - p.x, target[0] - p.y, length, angle);
    return angle;
}

}  // namespace

// Angles are returned as summed, not wrapped; SettleEndFacing does that afterwards.
bool CSelectAnim::RuleAngle(int32_t rule, const SMotionRecord& frame, const float* target, float& angle) const {
    const float a = request != nullptr ? request->facingAngle : 0.0f;
    const CMotionTemplate* t = entry != nullptr ? entry->motionTemplate : nullptr;
    // Template angles count negative in the normal form and positive in the mirrored one. Under
    // rule 5, a request angle of 0.5 and an end direction of 0.3 give 0.2 normally and 0.8
    // mirrored.
    const float s = MirrorSign(motion);
    const float headingOffset = t != nullptr ? t->startDirection : 0.0f;
    const float value635 = t != nullptr ? t->endDirection : 0.0f;
    switch (rule) {
        case 2: angle = VectorAngle(frame.velocity) + a + s * value635; return true;
        case 3: angle = TravelAngle(frame.velocity) + a + s * headingOffset; return true;
        case 4: angle = a + s * headingOffset; return true;
        case 5: angle = a + s * value635; return true;
        case 7: angle = a + s * ClipValue615(t); return true;
        case 8: angle = a + s * ExitHeading(t); return true;
        case 9: angle = AngleToTarget(frame, target) + a + s * headingOffset; return true;
        case 10: angle = AngleToTarget(frame, target) + a + s * ClipValue615(t); return true;
        default: return false;
    }
}

void CSelectAnim::SettleEndFacing(bool normalise) {
    if (normalise) {
        endFacing.Resolve();
        // The angle is wrapped and a missing length filled in before UpdateXY, so that the
        // Cartesian form agrees with the final angle.
        endFacing.angle = NormaliseAngle(endFacing.angle);
        if (!endFacing.HasPolar() || IsUnset(endFacing.length)) endFacing.length = 1.0f;
        endFacing.UpdateXY();
    }
    // An unset angle is not handed over, so the request keeps the value it had.
    if (request != nullptr && !IsUnset(endFacing.angle)) request->endFacingAngle = endFacing.angle;
}

void CSelectAnim::StartFromFacing(const SMotionRecord& frame) {
    if (endFacing.HasXY() || endFacing.HasPolar() || motion == nullptr) return;
    MotionVector f = frame.facing;
    f.Resolve();
    if (!f.HasPolar()) return;
    // The root's own yaw at card offset 0 is taken off the character's facing. Facing 1.0 with an
    // own yaw of 0.2 stores 0.8, and a card turned by 0.8 then shows the root at 1.0. GetCard sets
    // the real offset again when it is next asked.
    float own = 0.0f;
    if (IAL0_FrameCard* card = motion->SetCardYawOffset(0.0f)) {
        JointTransform delta, absolute;
        card->GetRootTransforms(delta, absolute);
        if (absolute.HasRotation()) own = JointTransform::GetYaw(absolute);
    }
    endFacing = MotionVector::Polar(1.0f, NormaliseAngle(f.angle - own));
    endFacing.UpdateXY();
}

void CSelectAnim::ComputeEndFacing(const SMotionRecord& frame, const float* target) {
    const int32_t rule = request != nullptr ? request->endFacingRule : 0;
    // This supplies the default facing, which a rule that yields an angle replaces below.
    StartFromFacing(frame);
    float angle = 0.0f;
    if (RuleAngle(rule, frame, target, angle)) endFacing = MotionVector::Polar(1.0f, angle);
    // Rule 1 keeps the facing exactly as found; the other values, unknown rules included, have it
    // normalised.
    SettleEndFacing(rule != 1);
}

// ---- Impact selection ----

CSelectAnimImpact* CSelectAnimImpact::Create() { return new CSelectAnimImpact; }

void CSelectAnimImpact::Release(CSelectAnimImpact* selection) { delete selection; }

// Reads everything from the template and stores it scaled and in the played form. Start and
// Restart both come through here.
void CSelectAnimImpact::SetContactGeometry(const CSelectTemplateImpact& from, bool mirrored, float s) {
    contactOffset[0] = from.contactOffset[0] * s;
    contactOffset[1] = from.contactOffset[1] * s;
    contactOffset[2] = from.contactOffset[2] * s;
    // The fourth component is copied without the body scale, unlike the three coordinates.
    contactOffset[3] = from.contactOffset[3];
    MotionVector c = from.contactVector;
    c.Scale(s);
    if (mirrored) {
        if (c.HasXY() || c.HasPolar()) c.Mirror();
        // Mirroring flips the sideways coordinate, world x in the animation's frame, to match the
        // mirrored contact vector.
        contactOffset[0] = -contactOffset[0];
    }
    contactVector = c;
    timeToContact = from.contactTime;
    // Zero roots are the fallback for other template kinds or a failed lookup; StartToContact and
    // ContactFromRoot then give the plain contact vector.
    rootAtStart[0] = rootAtStart[1] = rootAtContact[0] = rootAtContact[1] = 0.0f;
    if (from.motionTemplate != nullptr && from.motionTemplate->GetKind() == CMotionTemplate::kClip) {
        const auto& clip = *static_cast<const CClipTemplate*>(from.motionTemplate);
        float z = 0.0f, x = 0.0f;
        if (ClipRootAt(clip, mirrored, 0.0f, z, x)) rootAtStart[0] = z * s, rootAtStart[1] = x * s;
        if (ClipRootAt(clip, mirrored, from.contactTime, z, x)) rootAtContact[0] = z * s, rootAtContact[1] = x * s;
    }

    const MotionVector& own = from.contactVector;
    // Either form will do, but it must be complete. Without a contact vector there is no direction
    // to measure the offset against.
    const bool set = (!IsUnset(own.x) && !IsUnset(own.y)) || (!IsUnset(own.length) && !IsUnset(own.angle));
    if (!set) return;
    // The offset on the ground plane: its z first, its x second.
    const float ox = contactOffset[2], oy = contactOffset[0];
    MotionVector r = contactVector;
    r.Resolve();
    // The sign of the cross product tells which side of the contact direction the offset lies on;
    // an offset exactly on the line counts as 1.
    sideFlag = r.x * oy - r.y * ox >= 0.0f ? 1 : 0;
    if (r.length > 0.0f) {
        const float ux = r.x / r.length, uy = r.y / r.length;
        // The offset is split into a part along the contact direction and a signed part across it.
        // For a contact vector (2, 0) and an offset (1, 0.5), forwardReach is 1 and lateralReach
        // is +0.5.
        forwardReach = ux * ox + uy * oy;
        const float px = ux * forwardReach, py = uy * forwardReach;
        const float lateral = std::sqrt((ox - px) * (ox - px) + (oy - py) * (oy - py));
        lateralReach = ux * oy - uy * ox < 0.0f ? -lateral : lateral;
    } else {
        forwardReach = lateralReach = 0.0f;
    }
}

// The fade, the elapsed time and the impact weight carry on as they were. A null entry changes
// nothing.
void CSelectAnimImpact::Restart(CSelectTemplateImpact* newEntry, bool mirrored) {
    if (newEntry == nullptr) return;
    if (request != nullptr) request->selectedMirrored = mirrored ? 1 : 0;
    entry = newEntry;
    // The track is read from the old motion, so it has to be fetched before that motion is
    // deleted.
    CMotionTrack* track = motion != nullptr ? motion->GetTrack() : nullptr;
    delete motion;
    motion = newEntry->motionTemplate != nullptr ? newEntry->motionTemplate->CreateInstance(nullptr, track, mirrored)
                                                 : nullptr;
    if (motion != nullptr) motion->SetTrack(track);
    SetContactGeometry(*newEntry, mirrored, request != nullptr ? request->bodyScale : 1.0f);
}

// Example: a contact vector (2, 0) and a root starting at (-0.5, 0) give (2.5, 0). An unset
// contact vector counts as zero.
void CSelectAnimImpact::StartToContact(float& a, float& b) const {
    MotionVector c = contactVector;
    c.Resolve();
    a = (c.HasXY() ? c.x : 0.0f) - rootAtStart[0];
    b = (c.HasXY() ? c.y : 0.0f) - rootAtStart[1];
}

void CSelectAnimImpact::ContactFromRoot(float& a, float& b) const {
    MotionVector c = contactVector;
    c.Resolve();
    a = (c.HasXY() ? c.x : 0.0f) - rootAtContact[0];
    b = (c.HasXY() ? c.y : 0.0f) - rootAtContact[1];
}

// The root position is already scaled by the body, and a start within 0.01 of the origin counts as
// being there.
bool CSelectAnimImpact::WalksIn() const { return std::hypot(rootAtStart[0], rootAtStart[1]) > 0.01f; }

void CSelectAnimImpact::FacingFromRequest(const float* target, const SMotionRecord& frame) {
    (void)target;
    // Only a facing that is already known gets replaced. ComputeEndFacing calls StartFromFacing
    // beforehand to provide one where it can.
    if (!endFacing.HasXY() && !endFacing.HasPolar()) return;
    if (request == nullptr) return;
    const SFacingRecord& f = request->facingRecord;
    if (f.present == 0) return;
    float angle;
    if (f.kind == SFacingRecord::kAngle) {
        angle = f.angle;
    } else if ((f.kind == SFacingRecord::kPoint || f.kind == SFacingRecord::kCharacter) && f.point != nullptr) {
        angle = AngleToTarget(frame, f.point);
    } else {
        return;
    }
    // Example: a recorded angle of 0.5, relative to a facing of 1.0 and with an offset of 0.2,
    // ends at 1.7.
    if (f.relative != 0) angle += VectorAngle(frame.facing);
    angle += request->facingOffset;
    endFacing = MotionVector::Polar(1.0f, NormaliseAngle(angle));
    endFacing.UpdateXY();
}

void CSelectAnimImpact::ComputeEndFacing(const SMotionRecord& frame, const float* target) {
    const int32_t rule = request != nullptr ? request->endFacingRule : 0;
    StartFromFacing(frame);
    float angle = 0.0f;
    if (rule == 1) {
        startVector = frame.position;
    } else if (rule == 6) {
        const int32_t mode = request != nullptr ? request->contactMode : 0;
        // A stretch request without a target falls to the branch below and takes its facing from
        // the request's record, with the mode unchanged.
        if (mode == CParamIdList::kContactStretch && target != nullptr) {
            MotionVector p = frame.position;
            p.Resolve();
            MotionVector v = MotionVector::Cartesian(target[2] - p.x, target[0] - p.y);
            v.UpdatePolar();
            MotionVector c = contactVector;
            c.Resolve();
            const bool contactSet = c.HasPolar() && c.length != 0.0f;
            // A target nearer than the sideways reach cannot be met by turning, so aiming is tried
            // only from that distance on.
            if (std::fabs(lateralReach) <= v.length && contactSet) {
                AimWithOffset(v, -lateralReach, forwardReach - c.length);
                // The weight is taken before Normalise, which would lose the aimed distance. A
                // distance of 3 against a contact length of 2 gives 1.5.
                if (c.length > 0.0f) impactWeight = v.length / c.length;
                if (v.length > 0.0f) v.Normalise();
                endFacing = v;
            } else {
                // The fallback is written into the request, so later readers of the contact mode
                // see it too. The request cannot be null here, as the mode came from it.
                request->contactMode = CParamIdList::kContactStraight;
                FacingFromRequest(target, frame);
            }
        } else if (mode != CParamIdList::kContactPlain) {
            FacingFromRequest(target, frame);
        }
        startVector = frame.position;
    } else if (RuleAngle(rule, frame, target, angle)) {
        endFacing = MotionVector::Polar(1.0f, angle);
    }
    // Rules 2 to 5 and 7 to 10 settle as on a plain selection; the others
    // keep what they found (an unknown facing stays unknown).
    const bool settled = rule >= 2 && rule <= 10 && rule != 6;
    // Resolving here lets the correction below use the Cartesian form, which SettleEndFacing does
    // not fill in when it is told not to normalise.
    if (!settled) endFacing.Resolve();
    SettleEndFacing(settled);

    // What the root must add so that the contact point, not the root, meets
    // the target: the contact vector less the offset's ground position,
    // turned by the end facing.
    MotionVector c = contactVector;
    c.Resolve();
    if (c.HasXY() && endFacing.HasXY()) {
        // The end facing acts as cosine and sine of the rotation. A contact vector (2, 0), an
        // offset z of 0.5 and a facing of (0, 1) give a correction of (0, 1.5). If either vector
        // is unknown, the earlier correction stays.
        const float cx = c.x - contactOffset[2], cy = c.y - contactOffset[0];
        contactCorrection = MotionVector::Cartesian(endFacing.x * cx - endFacing.y * cy,
                                                    endFacing.y * cx + endFacing.x * cy);
    }

    const auto* impactEntry = static_cast<const CSelectTemplateImpact*>(entry);
    if (timingFlag != 0 && impactEntry != nullptr && impactEntry->contactTiming != nullptr &&
        impactEntry->contactTiming->closeFlag == 0 && target != nullptr) {
        // The target height is brought back to the template's unscaled size: 1.8 at body scale 0.9
        // is looked up as 2.0. A scale of 0 counts as 1 to keep the division valid.
        const float scale = request != nullptr && request->bodyScale != 0.0f ? request->bodyScale : 1.0f;
        impactEntry->ContactFractions(target[1] / scale, contactFractions[0], contactFractions[1]);
    }
}

}  // namespace MotionUnit

// ---- Starting an entry ----

namespace MotionUnit {

namespace {

CMotion* CreateMotion(CSelectTemplate& entry, CMotionState* state, ISelectionTrack* track, CParamIdList* request) {
    // The request is required because it says which form, normal or mirrored, to create.
    if (entry.motionTemplate == nullptr || request == nullptr) return nullptr;
    const CMotionTrack* instanceTrack = track != nullptr ? track->GetInstanceTrack() : nullptr;
    return entry.motionTemplate->CreateInstance(state, instanceTrack, request->selectedMirrored != 0);
}

void CountUse(CSelectTemplate& entry, const CMotion* motion) {
    // Counts the form the motion really has, not the one requested.
    if (motion->IsMirrored())
        ++entry.mirroredUses;
    else
        ++entry.normalUses;
}

void CopyStartVector(CSelectAnim& s, ISelectionTrack* track) {
    if (track == nullptr) return;
    if (const SMotionRecord* record = track->GetMotionRecord()) s.startVector = record->position;
}

}  // namespace

CSelectAnim* CSelectTemplate::Start(CMotionState* state, ISelectionTrack* track, CParamIdList* request,
                                    float timeOffset) {
    // The motion is created before the selection, so a failure returns null with nothing to undo
    // and no use counted.
    CMotion* motion = CreateMotion(*this, state, track, request);
    if (motion == nullptr) return nullptr;
    CSelectAnim* s = CSelectAnim::Create();
    s->Init(this, motion, request);
    CountUse(*this, motion);
    CopyStartVector(*s, track);
    s->startTime = timeOffset;
    return s;
}

CSelectAnim* CSelectTemplateImpact::Start(CMotionState* state, ISelectionTrack* track, CParamIdList* request,
                                          float timeOffset) {
    CMotion* motion = CreateMotion(*this, state, track, request);
    if (motion == nullptr) return nullptr;
    CSelectAnimImpact* s = CSelectAnimImpact::Create();
    s->impactWeight = 1.0f;
    s->timingFlag = 0;
    s->Init(this, motion, request);
    // The request is known to be non-null here, since CreateMotion returns null without one. The
    // flag later lets ComputeEndFacing work out the contact fractions.
    if (request->timing != 0 && contactTiming != nullptr) s->timingFlag = 1;
    CountUse(*this, motion);
    s->startTime = timeOffset;
    // A plain selection keeps the default of 1 here.
    s->waiting = 0;
    CopyStartVector(*s, track);
    // Comes after Init and takes the mirroring from the motion itself, so the geometry matches
    // what is played.
    s->SetContactGeometry(*this, motion->IsMirrored(), request->bodyScale);
    return s;
}

}  // namespace MotionUnit
