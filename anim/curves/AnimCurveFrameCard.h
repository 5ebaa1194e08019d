#pragma once
// The frame card of a curve player: it hands the player's joint records to
// the pose program as a joint table (opcode 9), so a face or hand skeleton
// takes its pose from the curves. Record j - 1 is joint j's pose; joint 0
// (the attachment's root) is left to its identity.
#include <cstdint>

#include "anim/layer/FrameCard.h"

class AnimCurvePlayer;

class AnimCurveFrameCard : public IAL0_FrameCard {
public:
    static constexpr int32_t kCardType = 3;

    explicit AnimCurveFrameCard(AnimCurvePlayer* player) : m_player(player) {}

    void ClearEvents() override {}
    void RegisterEventId(int32_t) override {}
    float GetDuration() override { return 0.0f; }
    // Copies the player's records into the scratchpad at `data` (a range
    // outside it stops the program), then appends opcode 9.
    uint8_t* EmitPose(uint64_t jointMask, uint8_t* data, PoseCommandStream& stream) override;
    int32_t GetType() override { return kCardType; }
    // The card has no stream form.
    bool WriteData(uint8_t*&, uint8_t*, const AL0_AnimationTable&) override { return false; }
    bool WriteBitsData(BitStream&, const AL0_AnimationTable&) override { return false; }

    // Joint j's pose from record j - 1: the rotation of the negated Euler
    // angles, the translation (w 1) and the scale; nothing for j <= 0 or a
    // joint past the records.
    void JointPose(int32_t joint, JointTransform& out) const;
    // Both resets: identity rotation, no translation, unit scale, no flags.
    static void ResetPose(JointTransform& pose);

private:
    AnimCurvePlayer* m_player;
};
