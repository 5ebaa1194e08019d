/*
 * Plays motion templates as instances: a clip drives one animation card, while speed sets and
 * blends drive child instances and mix their cards and values by a weight. Bind comes before
 * playing, since the other steps read the template it stores. On a frame, Update chooses a speed
 * set's segment and moves the phase, then AcquireCard wires and returns the card. Two children
 * being mixed get the same phase, so their cycles stay in step. Wanted speed, body scale and
 * movement come from the track, with zero, one and zero used when there is none.
 */
#include "anim/motion/MotionInstances.h"

#include <cmath>

#include "anim/layer/AnimPack.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/QuatAnimationCard.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/MotionTrack.h"
#include "core/CrashScreen.h"
#include "core/MemPool.h"

namespace MotionUnit {

namespace {

// The card units are tenths of millimetres.
constexpr float kCardToMetres = 0.0001f;

float Clamp01(float w) { return w < 0.0f ? 0.0f : w > 1.0f ? 1.0f : w; }

float Lerp(float a, float b, float w) { return (1.0f - w) * a + w * b; }

void SetYawOffsetOf(IAL0_FrameCard* card, float angle) {
    if (card == nullptr) return;
    if (card->GetType() == IAL0_FrameCard::kBlendCard)
        static_cast<IAL0_BlendCard*>(card)->SetYawOffset(angle);
    else if (card->GetType() == IAL0_FrameCard::kAnimationCard)
        static_cast<AL0_QuatAnimationCard*>(card)->SetYawOffset(angle);
}

// A blend card made once and rewired each frame; its inputs belong to the
// instances, so they are unhooked before the card goes. Only the top card of
// an instance is turned to the heading: an input turned while it played
// alone would otherwise be turned twice inside the blend.
IAL0_BlendCard* WireBlend(IAL0_BlendCard*& card, IAL0_FrameCard* a, IAL0_FrameCard* b, float w) {
    if (card == nullptr) card = new IAL0_BlendCard(1.0f);
    SetYawOffsetOf(a, 0.0f);
    SetYawOffsetOf(b, 0.0f);
    card->childA = a;
    card->childB = b;
    card->weight = w;
    return card;
}

void ReleaseBlend(IAL0_BlendCard*& card) {
    if (card == nullptr) return;
    card->childA = card->childB = nullptr;
    card->Destroy();
    card = nullptr;
}

}  // namespace

// ---- Base ----

float CMotion::WantedSpeed() const { return m_pTrack != nullptr ? m_pTrack->GetWantedSpeed() : 0.0f; }

float CMotion::BodyScale() const { return m_pTrack != nullptr ? m_pTrack->GetBodyScale() : 1.0f; }

// The card is acquired before it is turned: for a speed set or a blend that may rewire the inputs
// and zero their yaw, so the angle applies once, to the top card.
IAL0_FrameCard* CMotion::SetCardYawOffset(float angle) {
    IAL0_FrameCard* card = AcquireCard();
    SetYawOffsetOf(card, angle);
    return card;
}

// ---- Clip ----

CClipMotion::~CClipMotion() {
    if (m_pCard != nullptr) m_pCard->Destroy();
}

// The cast is unchecked, so the template must be a clip template. Reading the root without a step
// sets the point from which the first Update measures.
void CClipMotion::Bind(CMotionTemplate* motionTemplate, bool mirrored) {
    m_pTemplate = static_cast<CClipTemplate*>(motionTemplate);
    if (m_pCard != nullptr) m_pCard->Destroy();
    m_pCard = AL0_QuatAnimationCard::Create(m_pTemplate->GetAnimation(), MotionSkeletonScale());
    m_mirrored = mirrored ? 1 : 0;
    m_pCard->mirrored = mirrored ? 1 : 0;
    ReadRoot(false);
}

// Reads the root in metres, z into slot 0 and x into slot 1. Without keepStep only the root is
// stored and m_step stays as it was, so a jump in time does not count as movement.
void CClipMotion::ReadRoot(bool keepStep) {
    m_pCard->rootTranslationScale = BodyScale();
    const bool wrapped = (m_pCard->status & AL0_QuatAnimationCard::kWrapped) != 0;
    JointTransform delta, absolute;
    m_pCard->GetRootTransforms(delta, absolute);
    const float z = absolute.translation.z * kCardToMetres;
    const float x = absolute.translation.x * kCardToMetres;
    // On a cycle of 1.5 m, a root going from 1.4 to 0.1 across the wrap would give -1.3 by
    // subtraction; the card's own step gives the 0.2 covered.
    if (keepStep) {
        // Across a wrap the card's own step joins the end of the cycle to its
        // start; elsewhere it is the change of the root.
        m_step[0] = wrapped ? delta.translation.z * kCardToMetres : z - m_root[0];
        m_step[1] = wrapped ? delta.translation.x * kCardToMetres : x - m_root[1];
    }
    m_root[0] = z;
    m_root[1] = x;
}

// Samples the root at a time in seconds on a temporary card, so playing instances are not
// disturbed, and at scale 1, not the body's. On false the outputs are 0; heading may be null.
bool ClipRootAt(const CClipTemplate& clip, bool mirrored, float seconds, float& z, float& x, float* heading) {
    z = x = 0.0f;
    if (heading != nullptr) *heading = 0.0f;
    IAL0_Animation* animation = clip.GetAnimation();
    if (animation == nullptr) return false;
    AL0_QuatAnimationCard* card = AL0_QuatAnimationCard::Create(animation, MotionSkeletonScale());
    if (card == nullptr) return false;
    card->mirrored = mirrored ? 1 : 0;
    card->rootTranslationScale = 1.0f;
    card->SetParameter(0, seconds * 1000.0f);
    JointTransform delta, absolute;
    card->GetRootTransforms(delta, absolute);
    z = absolute.translation.z * kCardToMetres;
    x = absolute.translation.x * kCardToMetres;
    if (heading != nullptr && absolute.HasRotation()) *heading = JointTransform::GetYaw(absolute);
    card->Destroy();
    return true;
}

void CClipMotion::SetCardTime(float timeMs) {
    m_pCard->SetParameter(0, timeMs);
    ReadRoot(false);
}

// A looping clip plays the fraction of f: 2.25 plays at 0.25 and -0.25 at 0.75. A clip that does
// not loop keeps f from 1 upward, so 1 means its end and not its start.
void CClipMotion::SetPhase(float f) {
    const float d = m_pTemplate->GetDuration();
    const bool loops = m_pTemplate->GetLooping() != 0;
    const float position = (f >= 1.0f && !loops) ? f : f - std::floor(f);
    m_phase = f;
    SetCardTime(position * d * 1000.0f);
}

// The phase is read back from the card's time, not summed: 500 ms into a 2 s clip is 0.25. A
// duration of 0 gives phase 0.
void CClipMotion::Update(float dt) {
    m_pCard->Advance(dt * playbackRate * 1000.0f);
    const float d = m_pTemplate->GetDuration();
    m_phase = d > 0.0f ? m_pCard->time / 1000.0f / d : 0.0f;
    ReadRoot(true);
}

void CClipMotion::GetStep(float& a, float& b) const {
    a = m_step[0];
    b = m_step[1];
}

float CClipMotion::GetCycleLength() const { return m_pTemplate->GetDuration() * cycleScale; }

float CClipMotion::GetMotionDuration() const { return m_pTemplate->GetDuration(); }

float CClipMotion::GetTurn() const {
    const float t = m_pTemplate->GetFacingTurn();
    return m_mirrored ? -t : t;
}

float CClipMotion::GetMirroredValueB() const {
    const float b = m_pTemplate->GetValueB();
    return m_mirrored ? -b : b;
}

float CClipMotion::GetScaledValueA() const { return m_pTemplate->GetValueA() * BodyScale(); }

IAL0_FrameCard* CClipMotion::AcquireCard() { return m_pCard; }

IAL0_FrameCard* CClipMotion::GetCard() const { return m_pCard; }

// The share of the cycle covered in dt, not a rate per second: 0.1 s of a 2 s clip at playback
// rate 1 gives 0.05.
float CClipMotion::PhaseRate(float dt) const {
    const float d = m_pTemplate->GetDuration();
    return d > 0.0f ? dt * playbackRate / d : 0.0f;
}

// ---- Dynamic ----

float CDynamicMotion::SpeedRatio() const {
    // A move authored at speed 4 and wanted at 5 plays 1.25 times as fast. An authored speed of 0
    // or less gives 1, which avoids the division.
    const float authored = static_cast<const CDynamicTemplate*>(m_pTemplate)->GetAuthoredSpeed();
    return authored > 0.0f ? WantedSpeed() / authored : 1.0f;
}

void CDynamicMotion::Update(float dt) { CClipMotion::Update(dt * SpeedRatio()); }

void CDynamicMotion::GetStep(float& a, float& b) const {
    // The step follows the track's movement over one frame, not the clip's root. The const
    // reference keeps the conditional's temporary alive until the function ends.
    const MotionVector& movement = m_pTrack != nullptr ? m_pTrack->GetMovement() : MotionVector(0, 0, 0, 0);
    a = movement.x * gMotionSecondsPerFrame;
    b = movement.y * gMotionSecondsPerFrame;
}

float CDynamicMotion::PhaseRate(float dt) const {
    const float d = m_pTemplate->GetDuration();
    return d > 0.0f ? dt * SpeedRatio() / d : 0.0f;
}

// ---- Speed set ----

CSpeedSetMotion::~CSpeedSetMotion() {
    // The blend card goes first, because its inputs are the members' cards, which the members
    // destroy.
    ReleaseBlend(m_pBlendCard);
    for (CClipMotion*& member : m_members) {
        delete member;
        member = nullptr;
    }
}

void CSpeedSetMotion::SetTrack(CMotionTrack* track) {
    m_pTrack = track;
    for (CClipMotion* member : m_members)
        if (member != nullptr) member->SetTrack(track);
}

// Makes one clip per template member, all in the same form. After a smaller set is bound, older
// members from count upward may remain; they are not played, as the count limits the choice.
void CSpeedSetMotion::Bind(CMotionTemplate* motionTemplate, bool mirrored) {
    m_pTemplate = static_cast<CSpeedSetTemplate*>(motionTemplate);
    m_mirrored = mirrored ? 1 : 0;
    const int32_t count = m_pTemplate->GetCount();
    if (count < 1)
        FatalErrorf("CSpeedSetMotion: %s has no members", m_pTemplate->name != nullptr ? m_pTemplate->name : "?");
    if (count > kMaxMembers)
        FatalErrorf("CSpeedSetMotion: %s has %d members, at most %d are played",
                    m_pTemplate->name != nullptr ? m_pTemplate->name : "?", count, kMaxMembers);
    for (int32_t i = 0; i < count; ++i) {
        delete m_members[i];
        m_members[i] = new CClipMotion;
        // The track is set before Bind, whose first root reading already asks for the body scale.
        m_members[i]->SetTrack(m_pTrack);
        m_members[i]->Bind(m_pTemplate->GetClip(i), mirrored);
    }
}

// Segment i lies between members i and i + 1. With four members, 0 to 2 mix a pair, a negative
// segment means the first alone, and 3 or more the last alone.
bool CSpeedSetMotion::Blended() const { return m_segment >= 0 && m_segment < m_pTemplate->GetCount() - 1; }

CClipMotion* CSpeedSetMotion::SingleMember() const {
    return m_members[m_segment < 0 ? 0 : m_pTemplate->GetCount() - 1];
}

// The weight is taken at the speed divided by the body scale: 3 at scale 1.5 is weighed as 2.
// Outside the pairs m_record[2] keeps its old value, which is read only while Blended is true.
void CSpeedSetMotion::UpdateSegment(const CMotionTrack* track, float v) {
    const float scale = track != nullptr ? track->GetBodyScale() : 1.0f;
    m_segment = m_pTemplate->FindSegment(v, scale);
    if (Blended()) m_record[2] = m_pTemplate->BlendWeight(m_segment, v / scale);
}

float CSpeedSetMotion::PhaseRate(float dt) const {
    const float r = WantedSpeed() / BodyScale();
    if (Blended())
        return gMotionSecondsPerFrame * m_pTemplate->lineA[m_segment] + dt * r * m_pTemplate->lineB[m_segment];
    // A single member covers its stride in one cycle: with stride 1.5 and r 3, a dt of 0.1 adds
    // 0.2 to the phase.
    const int32_t k = m_segment < 0 ? 0 : m_pTemplate->GetCount() - 1;
    return dt * r / m_pTemplate->stride[k];
}

// The segment comes first, since both PhaseRate and SetPhase depend on it.
void CSpeedSetMotion::Update(float dt) {
    UpdateSegment(m_pTrack, WantedSpeed());
    SetPhase(m_phase + PhaseRate(dt));
}

void CSpeedSetMotion::SetPhase(float f) {
    m_phase = f;
    if (m_pTemplate->GetCount() == 0) return;
    // Only the members in use are moved. One that comes into use later is given the whole phase,
    // so it joins in step.
    if (Blended()) {
        m_members[m_segment]->SetPhase(f);
        m_members[m_segment + 1]->SetPhase(f);
    } else {
        SingleMember()->SetPhase(f);
    }
}

void CSpeedSetMotion::GetStep(float& a, float& b) const {
    const MotionVector& movement = m_pTrack != nullptr ? m_pTrack->GetMovement() : MotionVector(0, 0, 0, 0);
    a = movement.x * gMotionSecondsPerFrame;
    b = movement.y * gMotionSecondsPerFrame;
}

float CSpeedSetMotion::GetCycleLength() const {
    if (!Blended()) return SingleMember()->GetCycleLength();
    return Lerp(m_members[m_segment]->GetCycleLength(), m_members[m_segment + 1]->GetCycleLength(), m_record[2]);
}

float CSpeedSetMotion::GetMotionDuration() const {
    if (!Blended()) return SingleMember()->GetMotionDuration();
    return Lerp(m_members[m_segment]->GetMotionDuration(), m_members[m_segment + 1]->GetMotionDuration(), m_record[2]);
}

float CSpeedSetMotion::GetTurn() const {
    if (!Blended()) return SingleMember()->GetTurn();
    // Mixes the templates' plain turns and negates once at the end; the members' own GetTurn has
    // the mirror applied already.
    const float t = InterpolateHalfAngle(m_record[2], m_pTemplate->GetClip(m_segment)->GetFacingTurn(),
                                         m_pTemplate->GetClip(m_segment + 1)->GetFacingTurn());
    return m_mirrored ? -t : t;
}

float CSpeedSetMotion::GetMirroredValueB() const {
    if (!Blended()) return SingleMember()->GetMirroredValueB();
    const float b = InterpolateHalfAngle(m_record[2], m_pTemplate->GetClip(m_segment)->GetValueB(),
                                         m_pTemplate->GetClip(m_segment + 1)->GetValueB());
    return m_mirrored ? -b : b;
}

// Value A is a speed, mixed linearly as the members' strides are (the angles
// above wrap, a speed does not); a mirrored motion runs as fast as the plain
// one.
float CSpeedSetMotion::GetScaledValueA() const {
    if (!Blended()) return SingleMember()->GetScaledValueA();
    return Lerp(m_members[m_segment]->GetScaledValueA(), m_members[m_segment + 1]->GetScaledValueA(), m_record[2]);
}

// Wires the current pair on each call, so it belongs after Update. The weight is clamped for the
// card only; the lengths and turns use it as it stands.
IAL0_FrameCard* CSpeedSetMotion::AcquireCard() {
    if (m_pTemplate->GetCount() == 0) return nullptr;
    if (!Blended()) return SingleMember()->AcquireCard();
    return WireBlend(m_pBlendCard, m_members[m_segment]->AcquireCard(), m_members[m_segment + 1]->AcquireCard(),
                     Clamp01(m_record[2]));
}

IAL0_FrameCard* CSpeedSetMotion::GetCard() const {
    if (m_pTemplate->GetCount() == 0) return nullptr;
    if (!Blended()) return SingleMember()->GetCard();
    return m_pBlendCard;
}

// ---- Blend ----

void* CBlendMotion::operator new(size_t bytes) { return Malloc(static_cast<uint32_t>(bytes)); }
void CBlendMotion::operator delete(void* p) { Free(p); }

CBlendMotion::~CBlendMotion() {
    ReleaseBlend(m_pBlendCard);
    for (CMotion*& child : m_children) {
        delete child;
        child = nullptr;
    }
}

void CBlendMotion::SetTrack(CMotionTrack* track) {
    m_pTrack = track;
    for (CMotion* child : m_children)
        if (child != nullptr) child->SetTrack(track);
}

void CBlendMotion::Bind(CMotionTemplate* motionTemplate, bool mirrored) {
    m_pTemplate = static_cast<CBlendTemplate*>(motionTemplate);
    m_mirrored = mirrored ? 1 : 0;
    m_childCount = m_pTemplate->GetChildCount();
    if (m_childCount < 2 || m_childCount > CBlendTemplate::kMaxChildren)
        FatalErrorf("CBlendMotion: %s has %d children, a blend mixes 2 or 3",
                    m_pTemplate->name != nullptr ? m_pTemplate->name : "?", m_childCount);
    for (int32_t i = 0; i < m_childCount; ++i) {
        CMotionTemplate* child = m_pTemplate->GetChild(i);
        // A flagged child plays in the opposite form: a mirrored blend plays its flagged children
        // plain and the others mirrored.
        const bool form = mirrored != (m_pTemplate->GetChildFlag(i) != 0);
        delete m_children[i];
        if (child->GetKind() == CMotionTemplate::kSpeedSet)
            m_children[i] = new CSpeedSetMotion;
        else
            m_children[i] = new CDynamicMotion;
        m_children[i]->SetTrack(m_pTrack);
        m_children[i]->Bind(child, form);
    }
}

float CBlendMotion::PhaseRate(float dt) const {
    const float w = m_record[2];
    return (1.0f - w) * First()->PhaseRate(dt) + w * Second()->PhaseRate(dt);
}

// The children's own Update is not called, because the blend sets their phase itself. Speed sets
// therefore get their segment here, before PhaseRate needs it. The weight in m_record[2] is read,
// not worked out, so it must be set beforehand.
void CBlendMotion::Update(float dt) {
    for (int32_t i = 0; i < m_childCount; ++i)
        if (m_pTemplate->GetChild(i)->GetKind() == CMotionTemplate::kSpeedSet)
            static_cast<CSpeedSetMotion*>(m_children[i])->UpdateSegment(m_pTrack, WantedSpeed());
    SetPhase(m_record[1] + PhaseRate(dt));
}

void CBlendMotion::SetPhase(float f) {
    m_record[1] = f;
    First()->SetPhase(f);
    Second()->SetPhase(f);
}

// Speed sets and dynamic moves both take their step from the track's movement, so with one shared
// track the mix equals that movement.
void CBlendMotion::GetStep(float& a, float& b) const {
    float a0, b0, a1, b1;
    First()->GetStep(a0, b0);
    Second()->GetStep(a1, b1);
    a = Lerp(a0, a1, m_record[2]);
    b = Lerp(b0, b1, m_record[2]);
}

float CBlendMotion::GetCycleLength() const {
    return Lerp(First()->GetCycleLength(), Second()->GetCycleLength(), m_record[2]);
}

float CBlendMotion::GetMotionDuration() const {
    return Lerp(First()->GetMotionDuration(), Second()->GetMotionDuration(), m_record[2]);
}

// Each child plays in the blend's form crossed with its own flag and reports
// its values negated by that form already: negating the mix again would undo
// the blend's mirror.
float CBlendMotion::GetTurn() const {
    return InterpolateHalfAngle(m_record[2], First()->GetTurn(), Second()->GetTurn());
}

float CBlendMotion::GetMirroredValueB() const {
    return InterpolateHalfAngle(m_record[2], First()->GetMirroredValueB(), Second()->GetMirroredValueB());
}

// The children have applied the body scale already, so the mix is not scaled again.
float CBlendMotion::GetScaledValueA() const {
    return Lerp(First()->GetScaledValueA(), Second()->GetScaledValueA(), m_record[2]);
}

IAL0_FrameCard* CBlendMotion::AcquireCard() {
    return WireBlend(m_pBlendCard, First()->AcquireCard(), Second()->AcquireCard(), m_record[2]);
}

// Does no wiring, so the card shows the children and weight of the last AcquireCard.
IAL0_FrameCard* CBlendMotion::GetCard() const { return m_pBlendCard; }

}  // namespace MotionUnit
