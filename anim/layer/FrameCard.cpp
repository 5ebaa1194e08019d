/*
 * Gives a tree of animation cards its behaviour and its stream forms. Calls enter at the root and
 * recurse: time goes down through Advance, while pose commands, root motion and events come back
 * up and are mixed at a blend by its weight, which is the share of childB. Pose commands are in
 * postfix order, inputs first and then the command that joins them, and an unchanged data pointer
 * tells a parent that an input emitted nothing. The write and read functions carry animation and
 * blend cards as bytes or as a tighter bit form, and a blend sheds children when room runs short.
 * A parent owns its inputs and destroys them before itself.
 */
#include "anim/layer/FrameCard.h"

#include "anim/layer/AnimPack.h"
#include "anim/layer/PoseProgram.h"
#include "anim/layer/QuatAnimationCard.h"
#include "core/BitStream.h"
#include "core/MathUtil.h"
#include "core/QuantisedFloat.h"
#include "platform/Arena.h"

namespace {

constexpr float kPi = 3.14159265f;
// Beyond these cuts a blend counts as one child alone, so the other child's pose and root motion
// are not worked out.
constexpr float kCutLow = 0.0001f;
constexpr float kCutHigh = 0.9999f;

float ClampWeight(float w) { return w < kCutLow ? 0.0f : (w > kCutHigh ? 1.0f : w); }

// The readers pass 0 as a starting value and then overwrite it. Bits and range must be the same on
// the writing and the reading side, or the code decodes to another number.
QuantisedFloat Quantised(int bits, float minimum, float maximum, float value) {
    QuantisedFloat q;
    q.Init(bits, minimum, maximum, value);
    return q;
}

// Takes the pointer by reference and clears it, so that the owner is not left with a dangling
// input.
void DestroyCard(IAL0_FrameCard*& card) {
    if (card != nullptr) card->Destroy();
    card = nullptr;
}

}  // namespace

// Reflects across the plane x = 0: the turns about y and z change sign, the turn about x does not.
// Applying it twice gives the transform back.
void MirrorTransform(JointTransform& r) {
    r.rotation.y = -r.rotation.y;
    r.rotation.z = -r.rotation.z;
    r.translation.x = -r.translation.x;
}

// Multiplies in a yaw using only y and w, the two parts a pure heading uses; x and z pass through.
// Both are copied first because the line for w needs the old y. An identity rotation (y 0, w 1)
// becomes y = -yawSin, w = yawCos.
void ApplyYawOffset(JointTransform& r, float yawSin, float yawCos) {
    const float y = r.rotation.y, w = r.rotation.w;
    r.rotation.y = yawCos * y - yawSin * w;
    r.rotation.w = yawCos * w + yawSin * y;
}

void SetYawOffsetAngle(float angle, float& yawOffset, float& yawSin, float& yawCos) {
    // The motion unit gives every card its offset each frame, mostly the
    // same one: an equal angle has the same sine and cosine.
    if (angle == yawOffset) return;
    // The early return above trusts the stored sine and cosine to belong to yawOffset, so the
    // three must change together.
    yawOffset = angle;
    // No offset leaves rotations exactly as they are (the polynomial's cosine
    // of 0 is a rounding step above 1).
    const Vector3 cs = angle == 0.0f ? Vector3(1.0f, 0.0f, 1.0f, 0.0f) : MathUtil::VuSinCos(angle * 0.5f);
    // A quaternion holds half the angle, hence the 0.5 above. The cosine comes back in x and the
    // sine in y.
    yawCos = cs.x;
    yawSin = cs.y;
}

// ---- Stream forms ----

bool IAL0_FrameCard::Write(IAL0_FrameCard* card, uint8_t*& cursor, uint8_t* end, const AL0_AnimationTable& table) {
    if (card == nullptr || end - cursor < 1) return false;
    uint8_t* start = cursor;
    *cursor++ = static_cast<uint8_t>(card->GetType());
    // A failed card, however deep its children got, puts the cursor back to where its type byte
    // went, so the caller sees nothing added.
    if (!card->WriteData(cursor, end, table)) {
        cursor = start;
        return false;
    }
    return true;
}

// Only the low bit of the type is stored; the reader takes 0 as an animation and 1 as a blend.
// Unlike the byte form, a failure does not rewind, so bits already written stay in the stream.
bool IAL0_FrameCard::WriteBits(IAL0_FrameCard* card, BitStream& stream, const AL0_AnimationTable& table) {
    if (card == nullptr) return false;
    const uint8_t type = static_cast<uint8_t>(card->GetType() & 1);
    if (!stream.WriteBits(&type, 1)) return false;
    return card->WriteBitsData(stream, table);
}

namespace {

IAL0_FrameCard* MakeAnimationCard(uint32_t index, bool mirror, float timeMs, const AL0_AnimationTable& table) {
    // The index comes from a stream, so it is checked before it addresses the table; an unknown
    // animation makes the read fail.
    if (index >= static_cast<uint32_t>(table.count)) return nullptr;
    AL0_QuatAnimationCard* card = AL0_QuatAnimationCard::Create(&table.animations[index], table.value);
    card->mirrored = mirror ? 1 : 0;
    card->SetParameter(1, timeMs);
    return card;
}

// A blend's children as its stored weight says.
template <class ReadChild>
IAL0_FrameCard* FinishBlend(IAL0_BlendCard* blend, bool children, ReadChild readChild) {
    if (children) {
        // The decoded weight decides how many children follow: 0 reads only A, 1 reads only B, 0.5
        // reads A and then B.
        const bool wantA = blend->weight <= kCutHigh, wantB = blend->weight >= kCutLow;
        if (wantA && (blend->childA = readChild()) == nullptr) {
            blend->Destroy();
            return nullptr;
        }
        if (wantB && (blend->childB = readChild()) == nullptr) {
            // Destroying the blend also frees the child A that was already read, so a half-read
            // tree does not leak.
            blend->Destroy();
            return nullptr;
        }
    }
    return blend;
}

}  // namespace

// Recurses in the order the writer used, parent first, then A, then B. On failure it answers null
// and leaves the cursor wherever reading stopped.
IAL0_FrameCard* ReadCardTree(const uint8_t*& cursor, const uint8_t* end, const AL0_AnimationTable& table) {
    if (end - cursor < 1) return nullptr;
    const uint8_t type = *cursor++;
    if (type == IAL0_FrameCard::kAnimationCard) {
        // After the type byte a leaf takes five bytes: one for the mirror flag, two for the index
        // with the low byte first, two for the time.
        if (end - cursor < 5) return nullptr;
        const bool mirror = *cursor++ != 0;
        const uint32_t index = uint32_t(cursor[0]) | uint32_t(cursor[1]) << 8;
        cursor += 2;
        QuantisedFloat t = Quantised(16, 0.0f, kCardStreamMaxTimeMs, 0.0f);
        t.Read(cursor);
        return MakeAnimationCard(index, mirror, t.Get(), table);
    }
    // A blend also needs five bytes: two of yaw, two of weight and the flag that says whether
    // children follow.
    if (type != IAL0_FrameCard::kBlendCard || end - cursor < 5) return nullptr;
    QuantisedFloat yaw = Quantised(16, -kPi, kPi, 0.0f), weight = Quantised(16, 0.0f, 1.0f, 0.0f);
    yaw.Read(cursor);
    weight.Read(cursor);
    const bool children = *cursor++ != 0;
    auto* blend = new IAL0_BlendCard(weight.Get());
    blend->SetYawOffset(yaw.Get());
    return FinishBlend(blend, children, [&] { return ReadCardTree(cursor, end, table); });
}

// The tighter form: a leaf is 26 bits (type 1, mirror 1, index 10, time 14), so indices end at
// 1023. A blend is 10 bits before its children and carries no yaw offset.
IAL0_FrameCard* ReadCardTreeBits(BitStreamReader& stream, const AL0_AnimationTable& table) {
    uint8_t type = 0;
    if (!stream.ReadBits(&type, 1)) return nullptr;
    if (type == 0) {
        uint8_t mirror = 0;
        uint8_t index[2] = {};
        QuantisedFloat t = Quantised(14, 0.0f, kCardStreamMaxTimeMs, 0.0f);
        if (!stream.ReadBits(&mirror, 1) || !stream.ReadBits(index, 10) || !t.ReadBits(stream)) return nullptr;
        return MakeAnimationCard(uint32_t(index[0]) | uint32_t(index[1]) << 8, mirror != 0, t.Get(), table);
    }
    QuantisedFloat weight = Quantised(8, 0.0f, 1.0f, 0.0f);
    uint8_t children = 0;
    if (!weight.ReadBits(stream) || !stream.ReadBits(&children, 1)) return nullptr;
    auto* blend = new IAL0_BlendCard(weight.Get());
    return FinishBlend(blend, children != 0, [&] { return ReadCardTreeBits(stream, table); });
}

bool PlaysMirrored(IAL0_FrameCard* card) {
    bool mirrored = false;
    while (card != nullptr) {
        // Works as an exclusive or down the path, since two mirrors cancel: a mirrored blend over
        // a mirrored clip answers false.
        mirrored = mirrored != (card->mirrored != 0);
        switch (card->GetType()) {
        case IAL0_FrameCard::kBlendCard: {
            auto* blend = static_cast<IAL0_BlendCard*>(card);
            // Follows the child that dominates the pose; an even 0.5 goes to B. A missing heavier
            // child falls back to the other, and a blend with neither ends the walk.
            IAL0_FrameCard* heavier = blend->weight < 0.5f ? blend->childA : blend->childB;
            card = heavier != nullptr ? heavier : (blend->childA != nullptr ? blend->childA : blend->childB);
            break;
        }
        case IAL0_FrameCard::kAddCard:
        case IAL0_FrameCard::kHoldPositionCard:
            card = static_cast<IAL0_SingleInputCard*>(card)->child;
            break;
        default:
            card = nullptr;
            break;
        }
    }
    return mirrored;
}

// ---- Two children ----

// A cross-fade's card may have lost an input (a selection gone): each input
// is asked only when it is there, as Advance and Destroy do.
void IAL0_TwoChildCard::ClearEvents() {
    if (childA != nullptr) childA->ClearEvents();
    if (childB != nullptr) childB->ClearEvents();
}

// Both sides must know the id, because a blend passes on only events that both children fired.
void IAL0_TwoChildCard::RegisterEventId(int32_t eventId) {
    if (childA != nullptr) childA->RegisterEventId(eventId);
    if (childB != nullptr) childB->RegisterEventId(eventId);
}

// Both inputs get the full step whatever the weight, so a faded-out clip keeps running. The card's
// own time is what a blend stamps on its events.
void IAL0_TwoChildCard::Advance(float dtMs) {
    time += dtMs;
    if (childA != nullptr) childA->Advance(dtMs);
    if (childB != nullptr) childB->Advance(dtMs);
}

// The card is gone after this call. To keep an input alive, clear its pointer first, as the
// limiter's rebuild does.
void IAL0_TwoChildCard::Destroy() {
    DestroyCard(childA);
    DestroyCard(childB);
    delete this;
}

// ---- Blend ----

float IAL0_BlendCard::GetDuration() { return childA->GetDuration() * (1.0f - weight) + childB->GetDuration() * weight; }

void IAL0_BlendCard::SetYawOffset(float angle) { SetYawOffsetAngle(angle, yawOffset, yawSin, yawCos); }

// Returns the advanced data position. At a weight between the cuts both children are needed; a
// lone one emits nothing.
uint8_t* IAL0_BlendCard::EmitPose(uint64_t mask, uint8_t* data, PoseCommandStream& stream) {
    if (childA == nullptr && childB == nullptr) return data;
    if (mirrored) stream.Append(kPoseBeginMirror);
    if (weight < kCutLow && childA != nullptr) {
        data = childA->EmitPose(mask, data, stream);
    } else if (weight > kCutHigh && childB != nullptr) {
        data = childB->EmitPose(mask, data, stream);
    } else if (childA != nullptr && childB != nullptr) {
        uint8_t* afterA = childA->EmitPose(mask, data, stream);
        uint8_t* afterB = childB->EmitPose(mask, afterA, stream);
        // A blend command joins two poses, so it is added only when both children moved the data
        // pointer. If one emitted nothing, the other's pose stands alone.
        if (afterA != data && afterB != afterA) {
            stream.Append(kPoseBlend);
            stream.AppendFloat(weight);
        }
        data = afterB;
    }
    if (mirrored) stream.Append(kPoseEndMirror);
    return data;
}

// Serves both getters: a null t asks the children for their current time, otherwise for the given
// one.
void IAL0_BlendCard::RootTransforms(JointTransform& delta, JointTransform& absolute, const float* t) {
    auto get = [t](IAL0_FrameCard* c, JointTransform& d, JointTransform& a) {
        if (t != nullptr) c->GetRootTransformsAt(d, a, *t);
        else c->GetRootTransforms(d, a);
    };
    if (weight < kCutLow && childA != nullptr) {
        get(childA, delta, absolute);
    } else if (weight > kCutHigh && childB != nullptr) {
        get(childB, delta, absolute);
    } else if (childA != nullptr && childB != nullptr) {
        get(childA, delta, absolute);
        JointTransform d, a;
        get(childB, d, a);
        // Blends into the first argument, so A's results are already in the outputs and B's go
        // through temporaries.
        JointTransform::Blend(delta, d, weight);
        JointTransform::Blend(absolute, a, weight);
    }
    if (mirrored) {
        MirrorTransform(delta);
        MirrorTransform(absolute);
    }
    // Comes after mirroring so that the offset's own direction is not flipped, and turns only the
    // absolute transform; the delta stays unturned.
    ApplyYawOffset(absolute, yawSin, yawCos);
}

void IAL0_BlendCard::GetRootTransforms(JointTransform& delta, JointTransform& absolute) {
    RootTransforms(delta, absolute, nullptr);
}

void IAL0_BlendCard::GetRootTransformsAt(JointTransform& delta, JointTransform& absolute, float timeMs) {
    RootTransforms(delta, absolute, &timeMs);
}

// Pass an empty vector: whatever it holds is reweighted along with A's events, and freed when the
// two sides do not both fire.
bool IAL0_BlendCard::CollectEvents(IAL0_EventManager* manager, IAL0_EventVector& out) {
    // Only ids that both children fired reach the output: contact clips
    // finish their fade-in before the contact, so both sides carry it.
    if (childA == nullptr || !childA->CollectEvents(manager, out) || out.empty()) {
        FreeEvents(out);
        return false;
    }
    // Weights are set before merging, while it is still known which side an event came from: at
    // weight 0.25, A's events get 0.75 and B's 0.25.
    SetEventWeights(out, 1.0f - weight);
    IAL0_EventVector fromB;
    const bool b = childB != nullptr && childB->CollectEvents(manager, fromB);
    SetEventWeights(fromB, weight);
    if (!b || fromB.empty()) {
        FreeEvents(out);
        FreeEvents(fromB);
        return false;
    }
    MergeEvents(out, fromB);
    for (IAL0_EventStruct* e : out) {
        AL0_EventElem* element = manager != nullptr ? *manager->Find(e->eventId) : nullptr;
        // Handlers see a merged chain as a sequence: the head has state 1, those between 2, the
        // last 3. A chain of three gives 1, 2, 3 and a chain of two gives 1, 3.
        e->state = 1;
        IAL0_EventManager::Notify(element, nullptr, this, *e);
        IAL0_EventStruct* last = e;
        for (IAL0_EventStruct* c = e->next; c != nullptr; c = c->next) {
            c->state = c->next != nullptr ? 2 : 3;
            IAL0_EventManager::Notify(element, nullptr, this, *c);
            last = c;
        }
        // The head stands for the whole chain further up, so it takes the last event's payload.
        // Its time is replaced only after the handlers ran, so they still see the earlier one.
        if (last != e) e->SetPayload(last->payload, last->payloadSize);
        e->time = time;
    }
    return !out.empty();
}

// Fits the tree to the room left: both children if possible, else the heavier one, else none. It
// fails when its own five bytes do not fit or a child it chose cannot be written.
bool IAL0_BlendCard::WriteData(uint8_t*& cursor, uint8_t* end, const AL0_AnimationTable& table) {
    if (end - cursor < 5) return false;
    const float w = ClampWeight(weight);
    Quantised(16, -kPi, kPi, yawOffset).Write(cursor);
    uint8_t* weightAt = cursor;
    Quantised(16, 0.0f, 1.0f, w).Write(cursor);
    const ptrdiff_t before = end - cursor;
    if (before < 6) {
        *cursor++ = 0;  // no room for the children
        return true;
    }
    *cursor++ = 1;
    // Patches the weight already written, because the reader derives from it which children
    // follow. It works on a copy of the position so that weightAt stays put.
    auto rewriteWeight = [&](float value) {
        uint8_t* at = weightAt;
        Quantised(16, 0.0f, 1.0f, value).Write(at);
    };
    if (w == 0.0f) return Write(childA, cursor, end, table);
    if (w == 1.0f) return Write(childB, cursor, end, table);
    if (before < 12) {
        // With room for one child the blend collapses to the heavier: 0.3 keeps A and stores 0,
        // 0.5 keeps B and stores 1.
        const bool a = w < 0.5f;
        rewriteWeight(a ? 0.0f : 1.0f);
        return Write(a ? childA : childB, cursor, end, table);
    }
    if (!Write(childA, cursor, end, table)) return false;
    // A leaf needs six bytes with its type. When A used up the room, the stored weight becomes 0
    // so that the reader does not look for B, even if B was heavier.
    if (end - cursor < 6) {
        rewriteWeight(0.0f);
        return true;
    }
    return Write(childB, cursor, end, table);
}

// The same fallbacks as WriteData, counted in bits, without the yaw offset. The weight's position
// is noted first so that it can be patched later.
bool IAL0_BlendCard::WriteBitsData(BitStream& stream, const AL0_AnimationTable& table) {
    const float w = ClampWeight(weight);
    const size_t weightAt = stream.BitPosition();
    if (!Quantised(8, 0.0f, 1.0f, w).WriteBits(stream)) return false;
    const size_t remaining = stream.RemainingBits();
    const uint8_t children = remaining >= 48 ? 1 : 0;
    if (!stream.WriteBits(&children, 1)) return false;
    if (!children) return true;
    auto rewriteWeight = [&](float value) {
        // The weight is eight bits wide, so its code fits one byte and overwrites exactly the
        // field written above.
        const uint8_t code = static_cast<uint8_t>(Quantised(8, 0.0f, 1.0f, value).Code());
        stream.WriteBitsAt(weightAt, &code, 8);
    };
    if (w == 0.0f) return WriteBits(childA, stream, table);
    if (w == 1.0f) return WriteBits(childB, stream, table);
    if (remaining < 96) {
        const bool a = w < 0.5f;
        rewriteWeight(a ? 0.0f : 1.0f);
        return WriteBits(a ? childA : childB, stream, table);
    }
    if (!WriteBits(childA, stream, table)) return false;
    if (stream.RemainingBits() < 48) {
        rewriteWeight(0.0f);
        return true;
    }
    return WriteBits(childB, stream, table);
}

// ---- One input ----

void IAL0_SingleInputCard::ClearEvents() {
    if (child != nullptr) child->ClearEvents();
}
void IAL0_SingleInputCard::RegisterEventId(int32_t eventId) {
    if (child != nullptr) child->RegisterEventId(eventId);
}
float IAL0_SingleInputCard::GetDuration() { return child->GetDuration(); }

void IAL0_SingleInputCard::Advance(float dtMs) {
    time += dtMs;
    if (child != nullptr) child->Advance(dtMs);
}

// Passes the child's events on with their weights, states and times unchanged.
bool IAL0_SingleInputCard::CollectEvents(IAL0_EventManager* manager, IAL0_EventVector& out) {
    return child != nullptr && child->CollectEvents(manager, out);
}

uint8_t* IAL0_SingleInputCard::EmitPose(uint64_t mask, uint8_t* data, PoseCommandStream& stream) {
    return child != nullptr ? child->EmitPose(mask, data, stream) : data;
}

// Without a child both outputs keep what the caller put in them.
void IAL0_SingleInputCard::GetRootTransforms(JointTransform& delta, JointTransform& absolute) {
    if (child != nullptr) child->GetRootTransforms(delta, absolute);
}

void IAL0_SingleInputCard::GetRootTransformsAt(JointTransform& delta, JointTransform& absolute, float timeMs) {
    if (child != nullptr) child->GetRootTransformsAt(delta, absolute, timeMs);
}

void IAL0_SingleInputCard::Destroy() {
    DestroyCard(child);
    delete this;
}

uint8_t* IAL0_AddCard::EmitPose(uint64_t mask, uint8_t* data, PoseCommandStream& stream) {
    if (child == nullptr) return data;
    if (mirrored) stream.Append(kPoseBeginMirror);
    data = child->EmitPose(mask, data, stream);
    if (additive != nullptr) {
        uint8_t* after = additive->EmitPose(mask, data, stream);
        // The add command follows both poses, and is left out when the additive card emitted
        // nothing to add.
        if (after != data) stream.Append(kPoseAdd);
        data = after;
    }
    if (mirrored) stream.Append(kPoseEndMirror);
    return data;
}

void IAL0_AddCard::Destroy() {
    // Must come first: the base version deletes this card, after which additive could no longer be
    // reached.
    DestroyCard(additive);
    IAL0_SingleInputCard::Destroy();
}

IAL0_HoldPositionCard::IAL0_HoldPositionCard(int32_t jointCount)
    : holdBuffer(new JointTransform[jointCount > 0 ? jointCount : 1]), holdJoints(jointCount) {}

IAL0_HoldPositionCard::~IAL0_HoldPositionCard() { delete[] holdBuffer; }

// The first pose the child emits is captured into holdBuffer; from then on the child is no longer
// asked and the buffer is replayed.
uint8_t* IAL0_HoldPositionCard::EmitPose(uint64_t mask, uint8_t* data, PoseCommandStream& stream) {
    if (mirrored) stream.Append(kPoseBeginMirror);
    if (!captured) {
        uint8_t* after = child != nullptr ? child->EmitPose(mask, data, stream) : data;
        // If the child emitted nothing, captured stays 0 and the next call tries again, so an
        // empty buffer is not replayed.
        if (after != data) {
            stream.Append(kPoseCapture);
            // The stream holds only the buffer's offset, so this card must live until the commands
            // have run.
            stream.Append(platform::ArenaOffset(holdBuffer));
            captured = 1;
        }
        data = after;
    } else {
        stream.Append(kPoseReplay);
        stream.Append(platform::ArenaOffset(holdBuffer));
    }
    if (mirrored) stream.Append(kPoseEndMirror);
    return data;
}
