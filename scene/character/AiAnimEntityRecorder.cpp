/*
 * Turns a character's pose into a fixed-size byte record and back. Recording gathers the owner's
 * position, heading, root height, pending joint rotation and card tree, then encodes them with
 * Write. Playback decodes the two neighbouring records with Read, mixes them by weight and hands
 * the result to the owner. Write and Read must go through the same fields in the same order, since
 * the record carries no tags. The animation table is shared by all recorders, while the joint
 * rotation waits in its own recorder for the next record.
 */
#include "scene/character/AiAnimEntityRecorder.h"

#include <cmath>
#include <cstring>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/BlendTreeLimiter.h"
#include "anim/layer/FrameCard.h"
#include "core/QuantisedFloat.h"
#include "scene/character/AiAnimEntity.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Not owned. Write and Read both resolve cards through it, so a tree has to be read with the table
// it was written with.
const AL0_AnimationTable* gTable = nullptr;

QuantisedFloat Field(int bits, float minimum, float maximum, float value) {
    QuantisedFloat q;
    q.Init(bits, minimum, maximum, value);
    return q;
}
// The width and range live in these helpers so that both directions agree; changing one makes
// existing records decode differently. Nine bits over 20000 give steps of about 39 units.
QuantisedFloat RootHeight(float v) { return Field(9, 0.0f, AiAnimEntityRecorder::kRootHeightMax, v); }
QuantisedFloat PositionZ(float v) {
    return Field(16, -AiAnimEntityRecorder::kPositionZLimit, AiAnimEntityRecorder::kPositionZLimit, v);
}
QuantisedFloat Heading(float v) { return Field(16, -kPi, kPi, v); }

// A component as a signed 10-bit value.
int32_t Component10(float c) {
    // Floor rounds towards minus infinity: 0.7071 gives 362 and -0.7071 gives -363. A component of
    // 1.0 scales to 512, one past the signed range, and is held at 511.
    const float scaled = std::floor(c * 512.0f);
    if (!(scaled >= -512.0f)) return -512;  // NaN too
    return scaled > 511.0f ? 511 : int32_t(scaled);
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

AiAnimEntityRecorder::AiAnimEntityRecorder(AiAnimEntity* owner) : ReplayRecordable(kRecordBytes), m_owner(owner) {}

void AiAnimEntityRecorder::SetAnimationTable(const AL0_AnimationTable* table) { gTable = table; }

void AiAnimEntityRecorder::SetJointRotation(const float quaternion[4]) {
    std::memcpy(m_rotation, quaternion, sizeof m_rotation);
    // A second call before the next record replaces the first rotation.
    m_rotationSet = 1;
}

uint32_t AiAnimEntityRecorder::PackRotation(const float q[4]) {
    const uint32_t x = uint32_t(Component10(q[0])) & 0x3FF, y = uint32_t(Component10(q[1])) & 0x3FF,
                   z = uint32_t(Component10(q[2])) & 0x3FF;
    // x fills bits 30-23 and 7-6, y bits 22-16 and 5-3, z bits 15-9 and 2-0. Bit 8 stays clear.
    uint32_t packed = (x >> 2) << 23 | (x & 3) << 6;
    packed |= (y >> 3) << 16 | (y & 7) << 3;
    packed |= (z >> 3) << 9 | (z & 7);
    if (q[3] < 0.0f) packed |= 0x80000000u;
    return packed;
}

void AiAnimEntityRecorder::UnpackRotation(uint32_t packed, float q[4]) {
    // Copies the sign bit 9 upwards, so 0x3FF becomes -1 and 0x200 becomes -512.
    const auto signed10 = [](uint32_t v) { return int32_t(v & 0x200 ? v | ~0x3FFu : v); };
    const uint32_t x = ((packed >> 23) & 0xFF) << 2 | ((packed >> 6) & 3);
    const uint32_t y = ((packed >> 16) & 0x7F) << 3 | ((packed >> 3) & 7);
    const uint32_t z = ((packed >> 9) & 0x7F) << 3 | (packed & 7);
    q[0] = float(signed10(x)) / 512.0f;
    q[1] = float(signed10(y)) / 512.0f;
    q[2] = float(signed10(z)) / 512.0f;
    // Rounding can leave the three a little over unit length.
    const float ww = 1.0f - q[0] * q[0] - q[1] * q[1] - q[2] * q[2];
    q[3] = std::sqrt(ww > 0.0f ? ww : 0.0f);
    if (packed & 0x80000000u) q[3] = -q[3];
}

float AiAnimEntityRecorder::LerpHeading(float a, float b, float t) {
    // The lower heading is raised by a full turn, so only the upper end can need wrapping
    // afterwards. From 3.0 to -3.0 at 0.75, b becomes 3.283, the mix 3.212 and the result -3.071.
    if (b - a > kPi)
        a += 2.0f * kPi;
    else if (a - b > kPi)
        b += 2.0f * kPi;
    float h = Lerp(a, b, t);
    if (h > kPi) h -= 2.0f * kPi;
    return h;
}

void AiAnimEntityRecorder::Slerp(const float a[4], const float b[4], float t, float out[4]) {
    float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    float sign = 1.0f;
    if (dot < 0.0f) {
        // A quaternion and its negative are the same rotation, so flipping b takes the shorter
        // arc.
        sign = -1.0f;
        dot = -dot;
    }
    float wa = 1.0f - t, wb = t;
    // Near 1 the sine below approaches zero, and rounding could push the dot past what acos
    // accepts; the plain weights avoid both.
    if (dot < 0.999999f) {
        const float angle = std::acos(dot), s = std::sin(angle);
        wa = std::sin((1.0f - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    for (int i = 0; i < 4; ++i) out[i] = wa * a[i] + wb * sign * b[i];
}

size_t AiAnimEntityRecorder::Write(const Pose& pose, IAL0_FrameCard* card, uint8_t* record) {
    uint8_t* cursor = record;
    uint8_t* const end = record + kRecordBytes;
    std::memcpy(cursor, &pose.x, 4);  // the host is little-endian
    cursor += 4;
    RootHeight(pose.rootHeight).Write(cursor);
    PositionZ(pose.z).Write(cursor);
    Heading(pose.heading).Write(cursor);
    *cursor++ = pose.hasRotation ? 1 : 0;
    if (pose.hasRotation) {
        const uint32_t packed = PackRotation(pose.rotation);
        for (int i = 0; i < 4; ++i) *cursor++ = uint8_t(packed >> (8 * i));
    }
    // The flag's place is kept before the tree because success is known only once the tree has
    // been written.
    uint8_t* flag = cursor++;
    *flag = 0;
    if (card != nullptr && gTable != nullptr && IAL0_FrameCard::Write(card, cursor, end, *gTable)) *flag = 1;
    return size_t(cursor - record);
}

void AiAnimEntityRecorder::Read(const uint8_t* record, Pose& pose, IAL0_FrameCard** card) {
    const uint8_t* cursor = record;
    const uint8_t* const end = record + kRecordBytes;
    std::memcpy(&pose.x, cursor, 4);
    cursor += 4;
    // The zeros are placeholders; these objects supply only the widths and ranges for reading.
    QuantisedFloat root = RootHeight(0.0f), z = PositionZ(0.0f), heading = Heading(0.0f);
    root.Read(cursor);
    z.Read(cursor);
    heading.Read(cursor);
    pose.rootHeight = root.Get();
    pose.z = z.Get();
    pose.heading = heading.Get();
    pose.hasRotation = *cursor++ != 0;
    // Without the flag pose.rotation is left as the caller had it.
    if (pose.hasRotation) {
        uint32_t packed = 0;
        for (int i = 0; i < 4; ++i) packed |= uint32_t(*cursor++) << (8 * i);
        UnpackRotation(packed, pose.rotation);
    }
    const bool hasCard = *cursor++ != 0;
    *card = hasCard && gTable != nullptr ? ReadCardTree(cursor, end, *gTable) : nullptr;
}

void AiAnimEntityRecorder::RecordState(uint32_t* record) {
    IAL0_AnimatedSkeleton* skeleton = m_owner->GetSkeleton();
    Pose pose;
    // Only x and z are recorded; playback puts the ground height at 0.
    const Vector3 cm = m_owner->GetPosition() * 100.0f;
    pose.x = cm.x;
    pose.z = cm.z;
    pose.heading = m_owner->GetHeading();
    pose.rootHeight = m_owner->GetRootJointHeight();
    pose.hasRotation = m_rotationSet != 0;
    std::memcpy(pose.rotation, m_rotation, sizeof m_rotation);
    // Clearing the mark keeps a rotation to one record, so a frame that sets none records none.
    m_rotationSet = 0;
    Write(pose, skeleton != nullptr ? skeleton->card : nullptr, reinterpret_cast<uint8_t*>(record));
}

void AiAnimEntityRecorder::PlaybackState(const uint32_t* previous, const uint32_t* next, float weight, float) {
    Pose a, b;
    IAL0_FrameCard* cardA = nullptr;
    IAL0_FrameCard* cardB = nullptr;
    Read(reinterpret_cast<const uint8_t*>(previous), a, &cardA);
    Read(reinterpret_cast<const uint8_t*>(next), b, &cardB);
    const float t = weight;
    const Vector3 position(Lerp(a.x, b.x, t) * 0.01f, 0.0f, Lerp(a.z, b.z, t) * 0.01f, 1.0f);
    const float heading = LerpHeading(a.heading, b.heading, t);
    const float rootHeight = Lerp(a.rootHeight, b.rootHeight, t);
    float rotation[4];
    const float* chosen = nullptr;
    // With a rotation in only one record, it applies only while that record is the nearer: one in
    // a alone is used at 0.4 but not at 0.6, where the owner gets null.
    if (a.hasRotation && b.hasRotation) {
        Slerp(a.rotation, b.rotation, t, rotation);
        chosen = rotation;
    } else if (a.hasRotation && t < 0.5f) {
        chosen = a.rotation;
    } else if (b.hasRotation && t >= 0.5f) {
        chosen = b.rotation;
    }
    // A single tree plays unblended, and with neither the owner gets null.
    IAL0_FrameCard* card = cardA != nullptr ? cardA : cardB;
    if (cardA != nullptr && cardB != nullptr) {
        auto* blend = new IAL0_BlendCard(t);
        blend->childA = cardA;
        blend->childB = cardB;
        card = blend;
        if (gpBlendTreeLimiter != nullptr && gpBlendTreeLimiter->enabled != 0) {
            int32_t estimate = 0;
            IAL0_FrameCard* limited = LimitBlendTree(*gpBlendTreeLimiter, blend, estimate, 0);
            // Null or the same pointer means the blend stays in use; it is destroyed only when a
            // different card replaces it.
            if (limited != nullptr && limited != blend) {
                blend->Destroy();
                card = limited;
            }
        }
    }
    // The rotation pointer refers to this call's locals, so it is valid only until the owner
    // returns.
    m_owner->PlayRecordedPose(position, heading, card, rootHeight, chosen);
}

// Playback changes nothing in the recorder, so ending it is the owner's work alone.
void AiAnimEntityRecorder::EndPlayback() { m_owner->EndRecordedPose(); }
