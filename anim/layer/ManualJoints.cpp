/*
 * Hands out joint-mapping entries from a fixed table and adjusts the joints of a skeleton already
 * evaluated. Attachments point into the table; the used bits and the cursor, which marks the
 * lowest free entry, must change together when an entry is taken or returned. The manual pass
 * works on a scratch copy of the current joint buffer and writes it back at the end, whereas the
 * aim writes straight into that buffer.
 */
#include "anim/layer/ManualJoints.h"

#include <cstring>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/JointTransform.h"
#include "core/CrashScreen.h"
#include "core/RigidInverse.h"
#include "core/ScratchPad.h"
#include "platform/Print.h"

AL0_JointMapping g_aJointMappings[kJointMappingEntries];
uint32_t g_auJointMappingUsed[32] = {};
int32_t g_nFirstFreeMapping = 0;

namespace {
bool MappingUsed(int i) { return (g_auJointMappingUsed[i / 32] >> (i % 32) & 1u) != 0; }
}  // namespace

void ResetJointMappings() {
    std::memset(g_auJointMappingUsed, 0, sizeof g_auJointMappingUsed);
    g_nFirstFreeMapping = 0;
}

void SkeletonAttachment::AddJointMapping(SkeletonAttachment* attachment, int childJoint, int parentJoint) {
    const int entry = g_nFirstFreeMapping;
    if (entry < 0 || entry >= kJointMappingEntries)
        FatalErrorScreen("SkeletonAttachment::AddJointMapping: the joint-mapping table is full (1000 entries)");
    g_auJointMappingUsed[entry / 32] |= 1u << (entry % 32);
    g_aJointMappings[entry].childJoint = static_cast<int16_t>(childJoint);
    g_aJointMappings[entry].parentJoint = static_cast<int16_t>(parentJoint);
    attachment->mappings.push_back(&g_aJointMappings[entry]);
    // The last free entry may be taken: the cursor then rests at the end.
    int next = entry + 1;
    while (next < kJointMappingEntries && MappingUsed(next)) ++next;
    g_nFirstFreeMapping = next;
}

SkeletonAttachment::~SkeletonAttachment() {
    for (AL0_JointMapping* m : mappings) {
        const int i = static_cast<int>(m - g_aJointMappings);
        g_auJointMappingUsed[i / 32] &= ~(1u << (i % 32));
        // Entries below the cursor are all in use, so only a lower index can become the lowest
        // free one.
        if (i < g_nFirstFreeMapping) g_nFirstFreeMapping = i;
    }
    mappings.clear();
}

void ApplyManualJoints(IAL0_AnimatedSkeleton* s, float frameTimeMs) {
    if (s->manualJoints.empty() || s->jointCount <= 0) return;
    Matrix44* work = nullptr;
    // The saved address goes back to ScratchPad at the end; a return added in between would leave
    // the work area taken.
    const uint32_t saved = TakeScratchWorkArea("ApplyManualJoints", &work);
    CopyJointsToScratch(work, s->CurrentBuffer(), s->jointCount);
    const float speed = frameTimeMs / g_fAnimBaseFrameTimeMs;
    JointTransform* held = static_cast<JointTransform*>(s->heldObject);

    for (size_t i = 0; i < s->manualJoints.size();) {
        AL0_ManualJoint* m = s->manualJoints[i];
        if (m->joint >= s->jointCount) {
            ++i;
            continue;
        }
        Matrix44& joint = work[m->joint];
        uint16_t& flags = s->jointFlags[m->joint];
        JointTransform animated, stored;
        JointTransform::Decompose(joint, animated);
        JointTransform::Decompose(m->matrix, stored);
        bool keep = true;
        if ((flags & IAL0_AnimatedSkeleton::kManual) != 0) {
            JointTransform::Blend(stored, animated, 0.65f * speed);
            JointTransform::ToMatrix(stored, joint);
            // Kept before the parent is multiplied in, so the next pass does not apply the parent
            // twice.
            m->matrix = joint;
            if (m->joint == 6 && held != nullptr) {
                held->rotation = stored.rotation;
                held->flags = 1;
            }
        } else {
            m->elapsed += frameTimeMs;
            // With a duration of 100 and frames of 40 ms the release blends at 40 and 80, and the
            // entry is dropped at 120.
            if (m->elapsed >= 0.0f && m->elapsed < m->duration) {
                const Vector3 before = stored.rotation;
                JointTransform::Blend(animated, stored, 0.8f + 0.2f * (1.0f - speed));
                JointTransform::ToMatrix(animated, joint);
                m->matrix = joint;
                if (m->joint == 6 && held != nullptr) {
                    held->rotation = before;
                    held->flags = 1;
                }
            } else {
                keep = false;
            }
        }
        // A hold lasts for one pass: unless the flag is set again before the next, the joint
        // starts its release.
        flags &= static_cast<uint16_t>(~IAL0_AnimatedSkeleton::kManual);
        if (!keep) {
            s->manualJoints.erase(s->manualJoints.begin() + static_cast<std::ptrdiff_t>(i));
            delete m;
            continue;
        }
        // Takes the parent as it stands now, so a manual parent must come earlier in the list for
        // its smoothed matrix to count.
        if (m->parentJoint >= 0 && m->parentJoint < s->jointCount) joint = joint * work[m->parentJoint];
        ++i;
    }
    CopyJointsFromScratch(s->CurrentBuffer(), work, s->jointCount);
    ScratchPad::m_uiCurrentAddress = saved;
}

Vector3 AimUpDirection(const Vector3& d) {
    if (d.y > 0.9f) return {0.0f, 0.0f, -1.0f, 0.0f};
    if (d.y < -0.9f) return {0.0f, 0.0f, 1.0f, 0.0f};
    return {0.0f, 1.0f, 0.0f, 0.0f};
}

bool AimJointsAtSkeleton(IAL0_AnimatedSkeleton* s, IAL0_AnimatedSkeleton* target) {
    if (s->jointCount < 23 || target->jointCount < 1) {
        platform::Printf("AimJointsAtSkeleton: a skeleton of %d joints has no joints 21 and 22; left alone\n",
                         s->jointCount);
        return false;
    }
    const Matrix44 targetRoot = target->CurrentBuffer()[0] * target->worldMatrix;
    Vector3 p = targetRoot.Row(3);
    p.w = 1.0f;
    p = MathUtil::RigidInverse(s->worldMatrix).TransformPoint(p);
    Matrix44* buffer = s->CurrentBuffer();
    const Vector3 d = (p - buffer[21].Row(3)).Normalised();
    const Vector3 up = AimUpDirection(d);
    // Removes from up its part along d, which leaves three perpendicular axes: d (0, 0, 1) gives u
    // (0, 1, 0) and x (1, 0, 0).
    const Vector3 u = (up - d * d.Dot(up)).Normalised();
    const Vector3 x = u.Cross(d);
    // Both joints get the axes measured from joint 21; x, y and z of row 3, their position, are
    // kept.
    for (int j : {21, 22}) {
        buffer[j].SetRow(0, {x.x, x.y, x.z, 0.0f});
        buffer[j].SetRow(1, {u.x, u.y, u.z, 0.0f});
        buffer[j].SetRow(2, {d.x, d.y, d.z, 0.0f});
        buffer[j].m[3][3] = 1.0f;
    }
    return true;
}
