#pragma once
// The pitch's three scene entities (PitchManager::ConstructEntities): the
// grass with its mowing stripes, the markings and the worn turf. Each draws
// the rigid meshes of the pitch's resources by label, one render instance a
// renderer, in its render-graph node; each is always seen (the pitch lies
// under every camera), updates nothing and files its instances whenever it
// is culled.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix44.h"
#include "render/Renderer.h"
#include "render/Rsm.h"
#include "scene/MeshRenderers.h"
#include "scene/entity/ZelEntity.h"

class RenderGraphNode;
class RigidMesh;

class PitchMeshEntity : public ZelEntity {
public:
    int CullTest(ViewPort&, CameraGraphics&) override { return kVisibleNeedsUpdate; }
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;

    size_t InstanceCount() const { return m_instances.size(); }
    uint32_t Submissions() const { return m_submissions; }

protected:
    PitchMeshEntity();
    // Every renderer of the mesh (a null mesh or node adds nothing), drawn
    // with `data` (the entity's own record when null).
    void AddMesh(RigidMesh* mesh, RenderGraphNode* node, void* data = nullptr);

    Matrix44 m_world;
    MeshInstanceData m_data;

private:
    std::vector<std::unique_ptr<RenderInstance>> m_instances;
    uint32_t m_submissions = 0;
};

// "PITCH_GRASS" in "GrassNode" lit by "DefaultLightSet", and the stripe
// meshes of the match's pattern in "GrassPatternNode". Before its instances
// go it sets the grass texture's level of detail from the current camera.
class PitchGrassEntity : public PitchMeshEntity {
public:
    PitchGrassEntity(RigidMesh* grass, RigidMesh* const stripes[3]);
    ~PitchGrassEntity() override;
    void SubmitRenderInstances() override;
};

// "PITCH_MARKINGS" in "MarkingsNode".
class PitchMarkingsEntity : public PitchMeshEntity {
public:
    explicit PitchMarkingsEntity(RigidMesh* markings);
    ~PitchMarkingsEntity() override;
};

// The wear mesh in "PitchWearNode", drawn at the intensity it holds
// (0-128, 128 until the match sets it).
class PitchWearEntity : public PitchMeshEntity {
public:
    explicit PitchWearEntity(RigidMesh* wear);
    ~PitchWearEntity() override;
    void SetIntensity(int32_t intensity) { m_wearData.intensity = intensity; }
    int32_t Intensity() const { return m_wearData.intensity; }

private:
    PitchWearInstanceData m_wearData;
};
