#pragma once
// What the motion unit needs of the character it moves: the motion record
// the track writes each frame (velocity, position, facing and origin, each
// unknown until set, and the owning character), and the few
// queries and notifications of the keep-away step and the contact placement.
// The match AI's characters implement it; tests and the motion sandbox make
// their own.
#include <cstdint>

#include "anim/motion/MotionVector.h"
#include "core/Vector3.h"

namespace MotionUnit {

class CMotionCharacter;

struct SMotionRecord {
    MotionVector velocity;  // length = speed, angle = heading
    MotionVector position;  // ground order (z, x)
    MotionVector facing;
    MotionVector origin;  // where the motion set out from
    // The character the record belongs to (null for a bare record).
    CMotionCharacter* owner = nullptr;
};

// One edge of a keep-out rectangle on the ground plane (x, z): its start, the
// unit direction towards the next corner and its length.
struct SKeepOutEdge {
    float startX = 0.0f, startZ = 0.0f;
    float dirX = 0.0f, dirZ = 0.0f;
    float length = 0.0f;
};

class CMotionCharacter {
public:
    static constexpr int32_t kPlayerClassId = 6;

    virtual ~CMotionCharacter() = default;

    // 0 turns the keep-away corrections off for this character.
    virtual int32_t GetCollisionFlag() const = 0;
    // The AI class id: 6 for players.
    virtual int32_t GetAiClassId() const = 0;
    // Players only: push-out is allowed unless this is 1.
    virtual int32_t GetCollisionPriorityCategory() = 0;
    // Players only: the flag word of the current activity's descriptor.
    virtual uint32_t GetActivityFlags() const = 0;
    // The character's 3-D position as the AI holds it, metres.
    virtual Vector3 GetAiPosition() const = 0;
    // The squared ground reach of the limbs in the current pose.
    virtual float GetReachRadiusSq() const = 0;
    // The motion record of the character's current plan; null without one.
    virtual SMotionRecord* GetMotionRecord() = 0;

    // The character touched a keep-away circle or stands on the wrong side
    // of a keep-out rectangle.
    virtual void OnKeepAway() = 0;
    // A keep-out rectangle's edge is within reach (one, edges, four, kind).
    virtual void OnKeepOutEdge(int32_t one, const SKeepOutEdge edges[4], int32_t four, int32_t kind) = 0;
    // An impact motion was placed: where (x, height, z, 1) and in how many
    // seconds its contact comes.
    virtual void OnContactPlaced(const float point[4], float timeOfContact) = 0;
};

}  // namespace MotionUnit
