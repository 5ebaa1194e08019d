#pragma once
// What a crowd person is drawn in: one hard-skinned model on his crowd
// skeleton holding the meshes his clothes chose (CrowdAppearance) with a
// material for each of their pictures, on a binding that reads the
// skeleton's finished joint buffer. The skeleton's units (1/10000 m) are
// carried into metres, the crowd camera's drawing units. Unlit: the people
// take the full ambient (the crowd pictures are lit by the stands').
#include <cstdint>

#include "core/Matrix44.h"
#include "render/HardSkinned.h"

class IAL0_AnimatedSkeleton;
class Shader;
class Texture;

class CrowdPersonModel {
public:
    static constexpr float kMetresPerSkeletonUnit = 0.0001f;

    explicit CrowdPersonModel(IAL0_AnimatedSkeleton& skeleton);
    CrowdPersonModel(const CrowdPersonModel&) = delete;
    CrowdPersonModel& operator=(const CrowdPersonModel&) = delete;

    // A mesh already read into the hard-skinned meshes, by its path.
    void AddMesh(const char* path) { m_model.AddMesh(path); }
    void SetMaterial(ModelManager::MaterialType type, Shader* shader, Texture* texture,
                     ModelManager::DrawPriority priority) {
        m_model.SetMaterial(type, shader, texture, priority);
    }
    // The materials' part lists, once the meshes and materials are given.
    void Initialise() { m_model.Initialise(); }
    // The binding's world matrix from the skeleton's, before filing.
    void Place();

    HardSkinnedModel& Model() { return m_model; }
    const Matrix44& World() const { return m_world; }

private:
    IAL0_AnimatedSkeleton& m_skeleton;
    SkinJointStore m_joints;
    Matrix44 m_world;
    HardSkinBinding m_binding;
    HardSkinnedModel m_model;
};
