/*
 * Fills the motion templates and makes the instances that play them. A speed set must be built in
 * order: Allocate takes its arrays, SetMember fills a slot from a clip, and Finish derives the
 * lines between neighbours. The resulting speeds choose the first segment in CreateInstance, drive
 * FindSegment, and give a blend its range in UpdateRange.
 */
#include "anim/motion/MotionTemplates.h"

#include "anim/motion/MotionArena.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTrack.h"
#include "core/CrashScreen.h"

namespace MotionUnit {

CMotion* CClipTemplate::CreateInstance(CMotionState*, const CMotionTrack*, bool mirrored) {
    auto* motion = new CClipMotion;
    motion->Bind(this, mirrored);
    return motion;
}

CMotion* CDynamicTemplate::CreateInstance(CMotionState* state, const CMotionTrack*, bool mirrored) {
    if (state == nullptr) return nullptr;
    auto* motion = new CDynamicMotion;
    motion->Bind(this, mirrored);
    motion->SetPhase(0.0f);
    return motion;
}

// The clip's duration has to be set before this call, since durationCopy takes whatever it holds
// now. The speed also goes to endValue, which GetAuthoredSpeed reads.
void CDynamicTemplate::SetDynamicValues(int32_t phase, float strideValue, float speedValue, float low, float high) {
    dynamicPhase = phase;
    durationCopy = duration;
    stride = strideValue;
    speed = speedValue;
    endValue = speedValue;
    speedLow = low;
    speedHigh = high;
}

void CMultiTemplate::Allocate(MotionArena& arena, int32_t n) {
    members = n > 0 ? arena.TakeArray<CMotionTemplate*>(static_cast<uint32_t>(n)) : nullptr;
    for (int32_t i = 0; i < n; ++i) members[i] = nullptr;
    count = n;
}

void CSpeedSetTemplate::Allocate(MotionArena& arena, int32_t n) {
    if (n < 0 || n > kMaxMembers)
        FatalErrorf("CSpeedSetTemplate %s: %d members, a speed set holds at most %d", name != nullptr ? name : "?", n,
                    kMaxMembers);
    CMultiTemplate::Allocate(arena, n);
    const uint32_t u = static_cast<uint32_t>(n);
    cycleDuration = arena.TakeArray<float>(u);
    stride = arena.TakeArray<float>(u);
    speed = arena.TakeArray<float>(u);
    memberValue = arena.TakeArray<int32_t>(u);
    lineA = arena.TakeArray<float>(u);
    lineB = arena.TakeArray<float>(u);
    // Finish fills one line fewer than there are members, so the last lineA and lineB keep these
    // zeros.
    for (uint32_t i = 0; i < u; ++i) {
        cycleDuration[i] = stride[i] = speed[i] = lineA[i] = lineB[i] = 0.0f;
        memberValue[i] = 0;
    }
}

// The clip needs its duration beforehand: a stride of 1.5 over 0.75 s gives speed 2. The set's
// directions are those of the member set last.
void CSpeedSetTemplate::SetMember(int32_t i, CClipTemplate* clip, int32_t value, float memberStride) {
    members[i] = clip;
    stride[i] = memberStride;
    memberValue[i] = value;
    cycleDuration[i] = clip->GetDuration();
    speed[i] = memberStride / cycleDuration[i];
    startDirection = clip->startDirection;
    endDirection = clip->endDirection;
}

void CSpeedSetTemplate::Finish() {
    for (int32_t i = 0; i + 1 < count; ++i) {
        const float d0 = cycleDuration[i], s0 = stride[i];
        const float d1 = cycleDuration[i + 1], s1 = stride[i + 1];
        // e equals d0 * s1 - s0 * d1, which is zero for equal speeds, so neighbours must differ in
        // speed. For (1, 1) and (0.5, 2), e is 1.5, a is 0.667 and b is 0.333.
        const float e = d0 * (s1 - s0) - s0 * (d1 - d0);
        lineA[i] = (s1 - s0) / e;
        lineB[i] = -(d1 - d0) / e;
    }
}

int32_t CSpeedSetTemplate::FindSegment(float x, float bodyScale) const {
    const float r = x / bodyScale;
    // A speed equal to the first also gives -1. Neither -1 nor count - 1 has a pair behind it, so
    // BlendWeight must not be called with them.
    if (count == 0 || r <= speed[0]) return -1;
    for (int32_t i = 0; i + 1 < count; ++i)
        if (speed[i] <= r && r < speed[i + 1]) return i;
    return count <= 1 ? 0 : count - 1;
}

float CSpeedSetTemplate::BlendWeight(int32_t i, float r) const {
    const float d0 = cycleDuration[i], s0 = stride[i];
    const float d1 = cycleDuration[i + 1], s1 = stride[i + 1];
    // Solves s0 + w (s1 - s0) = r (d0 + w (d1 - d0)) for w. With (1, 1), (0.5, 2) and r = 2, c is
    // -1 and w is 1 / 2: stride 1.5 over 0.75 s.
    const float c = s0 - r * d0;
    return -c / (s1 - r * d1 - c);
}

CMotion* CSpeedSetTemplate::CreateInstance(CMotionState* state, const CMotionTrack* track, bool mirrored) {
    if (state == nullptr) return nullptr;
    const float wanted = track != nullptr ? track->GetWantedSpeed() : 0.0f;
    const float v = wanted / state->GetBodyScale();
    auto* motion = new CSpeedSetMotion;
    motion->Bind(this, mirrored);
    motion->SetPhase(0.0f);
    // The last pair is the default, so the loop tests just the pairs before it. With speeds 1, 2
    // and 4, v = 1.5 finds segment 0 and v = 3 keeps segment 1.
    int32_t segment = count <= 2 ? 0 : count - 2;
    for (int32_t i = 0; i + 2 < count; ++i) {
        if (speed[i] <= v && v <= speed[i + 1]) {
            segment = i;
            break;
        }
    }
    motion->SetSegment(segment);
    return motion;
}

void CBlendTemplate::SetChild(int32_t i, CMotionTemplate* child, uint8_t flag) {
    if (i < 0 || i >= kMaxChildren)
        FatalErrorf("CBlendTemplate %s: child %d, a blend holds at most %d", name != nullptr ? name : "?", i,
                    kMaxChildren);
    children[i] = child;
    childFlags[i] = flag;
}

void CBlendTemplate::SetChildCount(int32_t n) {
    if (n < 0 || n > kMaxChildren)
        FatalErrorf("CBlendTemplate %s: %d children, a blend holds at most %d", name != nullptr ? name : "?", n,
                    kMaxChildren);
    childCount = n;
}

void CBlendTemplate::UpdateRange() {
    // With no speed set or dynamic child the range stays in this empty form, low unset and high
    // -1.
    rangeLow = kUnsetFloat;
    rangeHigh = -1.0f;
    for (int32_t i = 0; i < childCount; ++i) {
        const CMotionTemplate* child = children[i];
        if (child == nullptr) continue;
        float low, high;
        if (child->GetKind() == kSpeedSet) {
            const auto* set = static_cast<const CSpeedSetTemplate*>(child);
            if (set->count == 0) continue;
            low = set->speed[0];
            high = set->speed[set->count - 1];
        } else if (child->GetKind() == kDynamic) {
            const auto* dynamic = static_cast<const CDynamicTemplate*>(child);
            low = dynamic->speedLow;
            high = dynamic->speedHigh;
        } else {
            continue;
        }
        if (low < rangeLow) rangeLow = low;
        if (high > rangeHigh) rangeHigh = high;
    }
}

CMotion* CBlendTemplate::CreateInstance(CMotionState* state, const CMotionTrack*, bool mirrored) {
    if (state == nullptr || state->GetStateKind() != 2) return nullptr;
    auto* motion = new CBlendMotion;
    motion->Bind(this, mirrored);
    motion->SetBlendWeight(0.5f);
    return motion;
}

}  // namespace MotionUnit
