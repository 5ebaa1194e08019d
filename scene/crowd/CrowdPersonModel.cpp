/*
 * Ties a hard-skinned model to a crowd skeleton, taking its place from the skeleton's world matrix
 * when built and again at each Place.
 */
#include "scene/crowd/CrowdPersonModel.h"

#include "anim/layer/AnimatedSkeleton.h"

CrowdPersonModel::CrowdPersonModel(IAL0_AnimatedSkeleton& skeleton)
    : m_skeleton(skeleton),
      m_joints{&skeleton.matrices, &skeleton.bufferIndex, &skeleton.jointCount},
      // The palette holds joints 1 to n-1: the root carries no vertex.
      m_binding(&m_world, nullptr, nullptr, skeleton.jointCount - 1, &m_joints),
      m_model(&m_binding) {
    Place();
}

void CrowdPersonModel::Place() {
    Matrix44 scale;
    for (int i = 0; i < 3; ++i) scale.m[i][i] = kMetresPerSkeletonUnit;
    // Scaling last shrinks the translation too: 5000 units become 0.5 m.
    m_world = m_skeleton.worldMatrix * scale;
    for (int c = 0; c < 3; ++c) m_binding.position[c] = m_world.m[3][c];
}
