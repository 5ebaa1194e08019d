/*
 * Plays one animation clip as a card of the layer system: it keeps a time in milliseconds, turns
 * that time into a sample record and opcodes for the pose program, and derives the root joint's
 * motion on the CPU. Advance or SetParameter moves the time and leaves flags in the status word
 * saying whether it wrapped, clamped or jumped. GetRootTransformsAt reads those flags to split the
 * root motion at a loop point, so it has to run after the time has moved. Event tracks follow the
 * same time and queue into a pending list that CollectEvents hands over. The two write methods
 * pack mirroring, table index and time for a stream.
 */
#include "anim/layer/QuatAnimationCard.h"

#include <cmath>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimPackFormat.h"
#include "anim/layer/LoopTime.h"
#include "anim/layer/PoseMath.h"
#include "anim/layer/PoseProgram.h"
#include "anim/layer/PoseSample.h"
#include "core/BitStream.h"
#include "core/CrashScreen.h"
#include "core/MathUtil.h"
#include "core/QuantisedFloat.h"
#include "platform/ByteOrder.h"
#include "platform/DmaAddress.h"
#include "platform/Print.h"

namespace {

// The range runs from 0 to kCardStreamMaxTimeMs whatever the clip's length, so a reader needs just
// the bit count, 16 for bytes and 14 for the bit stream.
QuantisedFloat TimeCode(int bits, float value) {
    QuantisedFloat q;
    q.Init(bits, 0.0f, kCardStreamMaxTimeMs, value);
    return q;
}

// Marks every part as present, so a root channel the clip lacks still counts as set, with its
// default value.
JointTransform RootIdentity() {
    JointTransform t;
    t.flags = JointTransform::kAll;
    return t;
}

}  // namespace

AL0_QuatAnimationCard* AL0_QuatAnimationCard::Create(IAL0_Animation* a, float value) {
    auto* card = new AL0_QuatAnimationCard();
    card->SetAnimation(a, value);
    return card;
}

AL0_QuatAnimationCard::AL0_QuatAnimationCard() {
    rootCurrent.translation = Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    rootCurrent.flags = 5;
}

AL0_QuatAnimationCard::~AL0_QuatAnimationCard() { FreeEvents(pendingEvents); }

// Clearing the status also drops the cached root result. The stored root matrix needs no reset,
// because RootStep compares its sample bit for bit before using it.
void AL0_QuatAnimationCard::Reset() {
    rate = 1.0f;
    animation = nullptr;
    status = 0;
    animationValue = 100.0f;
    JointTransform::Reset(rootCurrent);
    JointTransform::Reset(rootPrevious);
    JointTransform::Reset(cachedDelta);
    JointTransform::Reset(cachedAbsolute);
    rootTranslationScale = 1.0f;
}

void AL0_QuatAnimationCard::SetAnimation(IAL0_Animation* a, float value) {
    animation = a;
    animationValue = value;
}

void AL0_QuatAnimationCard::ClearEvents() { FreeEvents(pendingEvents); }

void AL0_QuatAnimationCard::RegisterEventId(int32_t eventId) {
    using namespace AnimPackFormat;
    if (animation == nullptr || animation->header == nullptr) return;
    // The header's own values are not events.
    if (eventId == int32_t(kFrameCount) || eventId == int32_t(kLoopFlag) || eventId == int32_t(kFramesPerSecond)) return;
    // One track per id; a second one would queue the same events twice.
    for (const AL0_EventTrack& t : m_tracks)
        if (t.eventId == eventId) return;
    const uint8_t* chunk = AnimChunk::FindChild(animation->header, static_cast<uint32_t>(eventId));
    if (chunk == nullptr || AnimChunk::IsContainer(chunk) || AnimChunk::Count(chunk) == 0) return;
    AL0_EventTrack t;
    t.chunk = chunk;
    // At 30 frames per second this is 0.03 frames per millisecond.
    t.framesPerMs = animation->framesPerSecond * 0.001f;
    t.duration = animation->DurationMs();
    t.looping = animation->loopFlag != 0;
    t.eventId = eventId;
    // Starts the track at the card's present time. Unlike the jump in SetParameter, it passes the
    // real pending list, so whatever is queued here reaches CollectEvents.
    PositionTrack(t, pendingEvents, time);
    m_tracks.push_back(t);
}

float AL0_QuatAnimationCard::GetDuration() { return animation != nullptr ? animation->DurationMs() : 0.0f; }

void AL0_QuatAnimationCard::WrapOrClamp() {
    // Bits 5 to 7 survive and the low five are cleared, even when there is no animation.
    status &= 0xE0;
    if (animation == nullptr) return;
    const float d = animation->DurationMs();
    if (animation->loopFlag) {
        // A loop without a positive length has no period to wrap by, so the time is pinned to 0.
        if (!(d > 0.0f)) {
            if (time != 0.0f) status |= kWrapped;
            time = 0.0f;
            return;
        }
        // A time equal to the duration is left alone: with 1000 ms, 1000 stays and 1001 wraps.
        if (time < 0.0f || time > d) {
            time = WrapTime(time, d);
            status |= kWrapped;
        }
    } else if (time < 0.0f || time > d) {
        time = time < 0.0f ? 0.0f : d;
        status |= kClamped;
    }
}

void AL0_QuatAnimationCard::Advance(float dtMs) {
    const float step = dtMs * rate;
    time += step;
    WrapOrClamp();
    // The tracks get the signed step, not the wrapped time, so a step across the loop point keeps
    // its full length.
    for (AL0_EventTrack& t : m_tracks) AdvanceTrack(t, pendingEvents, step);
}

// Mode 1 plays towards t in the direction of the rate, firing events on the way; any other mode
// jumps there.
void AL0_QuatAnimationCard::SetParameter(int32_t mode, float t) {
    if (animation == nullptr) {
        time = t;
        return;
    }
    const float d = animation->DurationMs();
    const bool loops = animation->loopFlag != 0;
    if (mode == 1) {
        if (rate > 0.0f && t < time) {
            // The way round through the loop point: at rate 1, with a duration of 1000, going from
            // 900 to 100 advances 200. A clip that doesn't loop stays where it is.
            if (loops) Advance(d - time + t);
        } else if (rate > 0.0f && t > time) {
            Advance(t - time);
        } else if (rate < 0.0f && t > time) {
            if (loops) Advance(d - t + time);
        } else if (rate < 0.0f && t < time) {
            // The distance is passed as positive; Advance multiplies it by the negative rate,
            // which gives it its direction.
            Advance(time - t);
        } else {
            status &= ~(kWrapped | kClamped);
        }
        return;
    }
    time = t;
    WrapOrClamp();
    // A jump has no path through the clip's end, so the wrap flag must not make the root motion
    // take one. The jump flag tells RootStep to start afresh.
    status &= ~(kWrapped | kClamped);
    status |= kJumped;
    // A jump fires nothing: the tracks move to the new time quietly.
    IAL0_EventVector quiet;
    for (AL0_EventTrack& track : m_tracks) PositionTrack(track, quiet, time);
    FreeEvents(quiet);
}

bool AL0_QuatAnimationCard::CollectEvents(IAL0_EventManager*, IAL0_EventVector& out) {
    if (pendingEvents.empty()) return false;
    CopyEvents(out, pendingEvents);
    FreeEvents(pendingEvents);
    return true;
}

// The record and the sample opcode are written as a pair, since opcode 1 takes the next record in
// order. Without an animation neither is written and the data pointer comes back unchanged. A zero
// mask still emits both, but leaves out the key slots.
uint8_t* AL0_QuatAnimationCard::EmitPose(uint64_t mask, uint8_t* data, PoseCommandStream& stream) {
    if (animation == nullptr || animation->channelData == nullptr) return data;
    if (!platform::InScratchpad(data))
        FatalErrorScreen("AL0_QuatAnimationCard: the pose data area is not in the scratchpad");
    // Milliseconds to frames: 500 ms at 30 frames per second is frame 15.
    const float p = time * animation->framesPerSecond * 0.001f;
    const AnimationKeys keys = FindAnimationKeys(*animation, p);
    uint8_t* next = WriteSampleRecord(data, *animation, keys, mask != 0,
                                      platform::ScratchpadBase() + platform::kScratchpadBytes);
    // The mirror opcodes must enclose the sample: the first swaps the joint index before the keys
    // are read, the second reflects the result and restores the index.
    if (mirrored) stream.Append(kPoseBeginMirror);
    stream.Append(kPoseSample);
    stream.AppendFloat(keys.h);
    if (mirrored) stream.Append(kPoseEndMirror);
    return next;
}

// Reads joint 0 straight from the packed keys. The caller must have checked that the animation and
// its channel data exist.
JointTransform AL0_QuatAnimationCard::SampleRoot(float f) const {
    JointTransform s = RootIdentity();
    const IAL0_Animation& a = *animation;
    const AnimationKeys k = FindAnimationKeys(a, f);
    const uint8_t* blockA = a.channelData + (a.FrameEntry(k.entryA) & AnimPackFormat::kFrameOffsetMask) * 4u;
    const uint8_t* blockB = a.channelData + (a.FrameEntry(k.entryB) & AnimPackFormat::kFrameOffsetMask) * 4u;
    // A key block holds the rotation words, then the translations, then the scales, lowest joint
    // first, so joint 0 leads each run. With 20 rotations and 2 translations, its translation is
    // at byte 80 and its scale at byte 104.
    const uint32_t rotations = a.channelCounts & 0xFF, translations = (a.channelCounts >> 8) & 0xFF;
    if (platform::ReadU32LE(a.RotationMask()) & 1u) {
        const Vector3 qa = PoseMath::DecodeRootKey(platform::ReadU32LE(blockA));
        const Vector3 qb = PoseMath::DecodeRootKey(platform::ReadU32LE(blockB));
        s.rotation = PoseMath::Slerp(qa, qb, k.h, 0.99999899f);
    }
    auto triple = [&](const uint8_t* p) {
        return Vector3(platform::ReadF32LE(p), platform::ReadF32LE(p + 4), platform::ReadF32LE(p + 8), 1.0f);
    };
    auto lerp = [&](const Vector3& x, const Vector3& y) {
        return Vector3(x.x + (y.x - x.x) * k.h, x.y + (y.y - x.y) * k.h, x.z + (y.z - x.z) * k.h, 1.0f);
    };
    if (platform::ReadU32LE(a.TranslationMask()) & 1u) {
        const Vector3 t = lerp(triple(blockA + 4 * rotations), triple(blockB + 4 * rotations));
        // The same factor WriteSampleRecord applies, so the root and the other joints share units.
        s.translation = Vector3(t.x * 10000.0f, t.y * 10000.0f, t.z * 10000.0f, 1.0f);
    }
    if (platform::ReadU32LE(a.ScaleMask()) & 1u) {
        const uint32_t at = 4 * rotations + 12 * translations;
        s.scale = lerp(triple(blockA + at), triple(blockB + at));
    }
    return s;
}

// Moves the root on to frame f and returns the motion since the previous sample in `out`.
void AL0_QuatAnimationCard::RootStep(float f, JointTransform& out, JointTransform& absolute) {
    JointTransform sample = SampleRoot(f);
    if (mirrored) MirrorTransform(sample);
    sample.translation.x *= rootTranslationScale;
    sample.translation.y *= rootTranslationScale;
    sample.translation.z *= rootTranslationScale;
    // After a jump the earlier sample is no starting point, so the whole sample serves as the
    // motion. Clearing the flag lets the next step be relative again.
    if (status & kJumped) {
        rootPrevious = rootCurrent;
        rootCurrent = sample;
        absolute = sample;
        out = sample;
        status &= ~(kWrapped | kClamped | 0x04 | kJumped);
        return;
    }
    rootPrevious = rootCurrent;
    JointTransform inverse;
    // Reuses the last step's matrix if it belongs to rootPrevious. The inverse must be taken
    // before ToMatrix below overwrites that matrix.
    if (rootSampleMatrixValid && JointTransform::SameBits(rootSampleOfMatrix, rootPrevious))
        JointTransform::InverseOfMatrix(rootPrevious, rootSampleMatrix, inverse);
    else
        JointTransform::Inverse(rootPrevious, inverse);
    JointTransform::ToMatrix(sample, rootSampleMatrix);
    rootSampleOfMatrix = sample;
    rootSampleMatrixValid = true;
    out = sample;
    JointTransform::ComposeMatrix(out, rootSampleMatrix, inverse);
    rootCurrent = sample;
    absolute = sample;
}

void AL0_QuatAnimationCard::GetRootTransforms(JointTransform& delta, JointTransform& absolute) {
    GetRootTransformsAt(delta, absolute, GetTime());
}

void AL0_QuatAnimationCard::GetRootTransformsAt(JointTransform& delta, JointTransform& absolute, float t) {
    // While the cached flag is set, t is ignored and the root samples don't move on, so asking
    // twice doesn't lose the motion.
    if (status & kRootCached) {
        delta = cachedDelta;
        absolute = cachedAbsolute;
        ApplyYawOffset(absolute, yawSin, yawCos);
        return;
    }
    const bool root = animation != nullptr && animation->channelData != nullptr &&
                      ((platform::ReadU32LE(animation->RotationMask()) | platform::ReadU32LE(animation->TranslationMask()) |
                        platform::ReadU32LE(animation->ScaleMask())) & 1u);
    if (!root) {
        delta = absolute = rootPrevious = rootCurrent = RootIdentity();
    } else {
        const float fps = animation->framesPerSecond;
        const float last = static_cast<float>(animation->frameCount) - 1.0f;
        const bool wrapped = (status & kWrapped) != 0;
        JointTransform first, scratch, scratchAbsolute;
        // In a 31-frame clip going from frame 28 round to 2, `first` covers 28 to 30, the step
        // back to frame 0 is thrown away, and `delta` covers 0 to 2. Backwards, the two ends trade
        // places.
        if (wrapped) {
            if (rate > 0.0f) {
                RootStep(last, first, scratchAbsolute);
                JointTransform::Reset(rootCurrent);
                RootStep(0.0f, scratch, scratchAbsolute);
            } else {
                RootStep(0.0f, first, scratchAbsolute);
                RootStep(last, scratch, scratchAbsolute);
            }
        }
        RootStep(t * fps * 0.001f, delta, absolute);
        // The motion to the end of the clip, then the motion from its start.
        if (wrapped) JointTransform::ComposeBefore(delta, first);
    }
    // Cached before the yaw is applied, because the cached path applies it again on return; a
    // later yaw change therefore takes effect too.
    cachedDelta = delta;
    cachedAbsolute = absolute;
    ApplyYawOffset(absolute, yawSin, yawCos);
    status |= kRootCached;
}

void AL0_QuatAnimationCard::SetYawOffset(float angle) { SetYawOffsetAngle(angle, yawOffset, yawSin, yawCos); }

namespace {

// Gives -1 for a null animation or one outside the table, which both writers refuse.
int32_t AnimationIndex(const IAL0_Animation* a, const AL0_AnimationTable& table) {
    if (a == nullptr || table.animations == nullptr || a < table.animations || a >= table.animations + table.count)
        return -1;
    return static_cast<int32_t>(a - table.animations);
}

}  // namespace

bool AL0_QuatAnimationCard::WriteData(uint8_t*& cursor, uint8_t* end, const AL0_AnimationTable& table) {
    const int32_t index = AnimationIndex(animation, table);
    // Room for the mirror byte, the two index bytes and the 16-bit time is checked first, so a
    // refusal leaves the cursor unmoved.
    if (index < 0 || index > 0xFFFF || end - cursor < 5) return false;
    *cursor++ = mirrored ? 1 : 0;
    platform::WriteU16LE(cursor, static_cast<uint16_t>(index));
    cursor += 2;
    TimeCode(16, time).Write(cursor);
    return true;
}

bool AL0_QuatAnimationCard::WriteBitsData(BitStream& stream, const AL0_AnimationTable& table) {
    const int32_t index = AnimationIndex(animation, table);
    if (index < 0 || index >= 1024) {
        // Ten bits hold the index: a larger one is refused, not wrapped.
        platform::Printf("AL0_QuatAnimationCard: animation index %d does not fit the bit stream's 10 bits\n", index);
        return false;
    }
    const uint8_t mirror = mirrored ? 1 : 0;
    // Low byte first: index 700 gives 0xBC and 0x02, of which 10 bits are written.
    const uint8_t bytes[2] = {static_cast<uint8_t>(index & 0xFF), static_cast<uint8_t>(index >> 8)};
    // A failed write stops the ones after it, but bits already written stay in the stream.
    return stream.WriteBits(&mirror, 1) && stream.WriteBits(bytes, 10) && TimeCode(14, time).WriteBits(stream);
}
