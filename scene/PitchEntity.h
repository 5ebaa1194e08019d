#pragma once
// The pitch's meshes: the stand-in of the pitch manager's entities. Made for
// a "PITCH" element of the scene document:
//   "LABEL"     its label
//   "NODE"      the render-graph node it is drawn in (reference type 6)
//   "MESH"      its PRIM file, read from the scene document's folder
//   "SUB_MESH"  one per mesh block in order, each with its "SHADER_REF": the
//               shader's kind chooses the renderer (the pitch's grass, kind 9,
//               draws its grass layers over it, scene/MeshRenderers.h)
//   "SCALE"     file units per metre (default 100)
//   "FLAGS"     its entity flags (default 4: dynamic)
// Each sub-mesh's renderer gets a render instance with the mesh's world
// transform. A node that names nothing, or a file our renderers cannot walk,
// stops the program naming it.
#include <memory>
#include <vector>

#include "core/Matrix44.h"
#include "render/RigidMesh.h"
#include "render/Rsm.h"
#include "scene/entity/ZelEntity.h"

class XmlNode;

class PitchEntity : public ZelEntity {
public:
    PitchEntity(const XmlNode* element, const char* document);
    ~PitchEntity() override;

    int CullTest(ViewPort&, CameraGraphics&) override { return kVisible; }
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;

    const RigidMesh& Mesh() const { return *m_mesh; }

private:
    std::unique_ptr<RigidMesh> m_mesh;
    Matrix44 m_world;
    MeshInstanceData m_data;
    std::vector<std::unique_ptr<RenderInstance>> m_instances;
};
