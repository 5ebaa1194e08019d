#pragma once
// Two additions to the animated skeleton: attachments, which hang a child
// skeleton's root on a parent skeleton's joint and make chosen child joints
// copy parent joints, and manual joints, which smooth chosen joints of an
// evaluated skeleton after the fact (a held joint lags behind the animation
// and eases back once released). Also the look-at of joints 21 and 22.
#include <cstdint>
#include <vector>

#include "anim/layer/ObjectPool.h"
#include "core/Matrix44.h"

class IAL0_AnimatedSkeleton;

// One entry of the layer's joint-mapping table.
struct AL0_JointMapping {
    int16_t childJoint = 0;
    int16_t parentJoint = 0;
};

constexpr int kJointMappingEntries = 1000;
extern AL0_JointMapping g_aJointMappings[kJointMappingEntries];
extern uint32_t g_auJointMappingUsed[32];
extern int32_t g_nFirstFreeMapping;
// Empties the table (start-up and tests).
void ResetJointMappings();

struct SkeletonAttachment {
    SkeletonAttachment() = default;
    ~SkeletonAttachment();
    SkeletonAttachment(const SkeletonAttachment&) = delete;
    SkeletonAttachment& operator=(const SkeletonAttachment&) = delete;

    // Takes the lowest free table entry; a full table stops the program.
    static void AddJointMapping(SkeletonAttachment* attachment, int childJoint, int parentJoint);

    IAL0_AnimatedSkeleton* parent = nullptr;
    int32_t parentJoint = 0;
    Matrix44 attachMatrix;  // the parent joint in the world, from the child's evaluation
    std::vector<AL0_JointMapping*> mappings;
};

struct AL0_ManualJoint : public AL0_Pooled<AL0_ManualJoint> {
    static constexpr const char* kPoolName = "AL0_ManualJoint";
    static constexpr uint32_t kPoolRequest = 30;

    Matrix44 matrix;  // the smoothed matrix of the last pass
    float elapsed = 0.0f;   // ms since the joint stopped being held
    float duration = 0.0f;  // ms the release lasts
    uint16_t joint = 0;
    int16_t parentJoint = 0;
};

// The per-frame pass over the skeleton's manual joints (nothing when there
// are none). Speed is frameTimeMs against the game's normal frame time.
void ApplyManualJoints(IAL0_AnimatedSkeleton* skeleton, float frameTimeMs);
// Turns joints 21 and 22 of `skeleton` to look at the target's root. A
// skeleton of fewer than 23 joints is refused (logged) and left alone;
// returns whether the joints were turned.
bool AimJointsAtSkeleton(IAL0_AnimatedSkeleton* skeleton, IAL0_AnimatedSkeleton* target);
// The up direction that the aim takes for a unit direction d.
Vector3 AimUpDirection(const Vector3& d);
