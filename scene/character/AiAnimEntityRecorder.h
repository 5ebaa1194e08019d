#pragma once
// What a replay shows of a player or an official: every recorded frame one
// record of at most 160 bytes (the ground position and heading, the height
// of the skeleton's root joint, an optional rotation of joint 6 and the whole
// animation card tree), and, while a replay plays, the pose rebuilt from the
// two records about the replay's time: positions and heights interpolated,
// the heading the short way round, the rotations spherically, the two card
// trees blended by the replay's weight.
//
// Record, little-endian, byte-aligned: x (raw float, metres x 100); root
// height (9 bits over 0 to 20000 skeleton units); z (16 bits over -5500 to
// 5500 cm); heading (16 bits over -pi to pi); a rotation flag byte and, when
// 1, the packed rotation (4 bytes); a card flag byte and, when 1, the card
// tree as the cards write it. Every quantised value is clamped into its range
// first. A tree that does not fit before the record's end is written as
// none, and a tree that reads short is taken as none: the character keeps
// the cards it had.
#include <cstddef>
#include <cstdint>

#include "camera/replay/ReplayRecordable.h"

class AiAnimEntity;
class IAL0_FrameCard;
struct AL0_AnimationTable;

class AiAnimEntityRecorder : public ReplayRecordable {
public:
    static constexpr uint32_t kRecordBytes = 160;
    static constexpr float kRootHeightMax = 20000.0f;
    static constexpr float kPositionZLimit = 5500.0f;

    // The pose part of a record (scene centimetres, radians, skeleton units).
    struct Pose {
        float x = 0.0f;
        float rootHeight = 0.0f;
        float z = 0.0f;
        float heading = 0.0f;
        bool hasRotation = false;
        float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // x, y, z, w
    };

    explicit AiAnimEntityRecorder(AiAnimEntity* owner);

    void RecordState(uint32_t* record) override;
    void PlaybackState(const uint32_t* previous, const uint32_t* next, float weight, float seconds) override;
    void EndPlayback() override;

    // Joint 6's rotation from this frame's evaluation (a joint controller's),
    // written with the next record.
    void SetJointRotation(const float quaternion[4]);

    // The animations the card trees name by index (the match's); without
    // them records carry no cards.
    static void SetAnimationTable(const AL0_AnimationTable* table);

    // The record's codec. Write fills at most kRecordBytes and returns the
    // bytes used; Read gives the pose and, when the record has a tree that
    // reads whole (and a table), the rebuilt tree (else null).
    static size_t Write(const Pose& pose, IAL0_FrameCard* card, uint8_t* record);
    static void Read(const uint8_t* record, Pose& pose, IAL0_FrameCard** card);
    // A unit quaternion in 32 bits: x, y, z as signed 10-bit values of
    // component x 512 (clamped to -512..511), w rebuilt from them (its root
    // taken of at least 0) with bit 31 its sign.
    static uint32_t PackRotation(const float q[4]);
    static void UnpackRotation(uint32_t packed, float q[4]);
    // Headings a to b at t, the short way round, in (-pi, pi].
    static float LerpHeading(float a, float b, float t);
    // Spherical interpolation (B negated when the dot is negative; linear
    // when the two lie within 0.999999).
    static void Slerp(const float a[4], const float b[4], float t, float out[4]);

private:
    AiAnimEntity* m_owner;
    float m_rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_rotationSet = 0;
};
