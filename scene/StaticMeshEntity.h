#pragma once
// Scenery drawn with a rigid mesh of the stadium's resources: the entity the
// stadium's "Entity.xml" makes for a stadium section, a goal or the stadium
// ground that names a mesh (scene/entity/EntityStream.h), with one render
// instance for each renderer of the mesh, filed in the entity's node.
//   "LABEL"      the entity's label
//   "MESH"       the label of the resource document's PRIM_MESH whose first
//                mesh it draws (render/Resource.h, GetRigidMesh)
//   "NODE"       the render-graph node it is drawn in (reference type 6)
//   "LIGHT_SET"  the light set its lit renderers use (default
//                "DefaultLightSet"; unlit when no such set is loaded)
//   "FLAGS"      its entity flags (default 0)
// The mesh is placed by its rescale (its file units to metres) and bounded
// by the box of its renderers' positions. A mesh or node that names nothing
// stops the program naming the document.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix44.h"
#include "render/Renderer.h"
#include "render/Rsm.h"
#include "render/Volume.h"
#include "scene/entity/ZelEntity.h"

class RigidMesh;
class XmlNode;

class StaticMeshEntity : public ZelEntity {
public:
    StaticMeshEntity(const XmlNode* element, const char* document);

    // Run-time meshes are tested by their box against the uploaded clip
    // planes: 1 visible, 0 culled.
    int CullTest(ViewPort& viewport, CameraGraphics& camera) override;
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;

    const RigidMesh& Mesh() const { return *m_mesh; }
    const Matrix44& World() const { return m_world; }
    // The world box's corners.
    const ::Box& Bounds() const { return m_volume; }
    const std::vector<std::unique_ptr<RenderInstance>>& Instances() const { return m_instances; }
    // How often the instances were handed to their node.
    uint32_t Submissions() const { return m_submissions; }

private:
    RigidMesh* m_mesh;
    Matrix44 m_world;
    MeshInstanceData m_data;
    ::Box m_volume;
    std::vector<std::unique_ptr<RenderInstance>> m_instances;
    uint32_t m_submissions = 0;
};
