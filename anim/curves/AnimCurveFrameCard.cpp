/*
 * Passes the joint records of an AnimCurvePlayer on in two ways: EmitPose copies them all as one
 * block for the pose program, and JointPose converts a single record to a JointTransform. Both
 * read what the player's last Play left, so Play has to come first in a frame.
 */
#include "anim/curves/AnimCurveFrameCard.h"

#include "anim/curves/AnimCurvePlayer.h"
#include "anim/layer/PoseProgram.h"
#include "core/CrashScreen.h"
#include "core/MathUtil.h"
#include "core/ScratchPad.h"
#include "platform/DmaAddress.h"

uint8_t* AnimCurveFrameCard::EmitPose(uint64_t, uint8_t* data, PoseCommandStream& stream) {
    // With no joints there is no record 0 to take the address of, so neither data nor opcode is
    // emitted.
    if (m_player == nullptr || m_player->GetJointCount() == 0) return data;
    const uint32_t quadwords = uint32_t(m_player->GetJointCount()) * 4u;
    // The records are four quadwords a joint, as the joint table reads them;
    // the copy checks both ranges.
    static_assert(sizeof(AnimCurveJoint) == 64, "a joint table entry is four quadwords");
    MemoryToScratchPad(ScratchPad::AddressOf(data), platform::DmaAddressOf(&m_player->GetJoint(0)), quadwords);
    stream.Append(kPoseJointTable);
    // The next free byte: two joints take 8 quadwords, so the result is data + 128.
    return data + quadwords * 16u;
}

void AnimCurveFrameCard::ResetPose(JointTransform& pose) {
    pose.rotation = Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    pose.translation = Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    pose.scale = Vector3(1.0f, 1.0f, 1.0f, 1.0f);
    pose.flags = 0;
}

void AnimCurveFrameCard::JointPose(int32_t joint, JointTransform& out) const {
    if (m_player == nullptr || joint <= 0 || joint > m_player->GetJointCount()) return;
    const AnimCurveJoint& record = m_player->GetJoint(joint - 1);
    MathUtil::EulerToQuaternion(&out.rotation, -record.rotation.x, -record.rotation.y, -record.rotation.z);
    out.translation = Vector3(record.translation.x, record.translation.y, record.translation.z, 1.0f);
    out.scale = record.scale;
    // Flags are added to those already in the pose, so the caller has to initialise them, as
    // ResetPose does.
    out.flags |= JointTransform::kRotation | JointTransform::kTranslation | JointTransform::kScale;
}
