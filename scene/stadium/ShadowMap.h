#pragma once
// The stadium's shadow entity: the stadium's shadow-casting mesh drawn over
// the pitch, and the light map made from it (render/ShadowMap2D.h), which
// the lit renderers sample.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix44.h"
#include "render/Renderer.h"
#include "render/Rsm.h"
#include "render/ShadowMap2D.h"
#include "scene/entity/ZelEntity.h"

class RigidMesh;
class XmlNode;

// The stadium's shadow-casting mesh ("STADIUM_SHADOW": its "RESOURCES" or
// "MESH" label), one render instance a renderer on "StadiumShadowNode", and
// the map made from it. One a match.
class StadiumShadowEntity : public ZelEntity {
public:
    static StadiumShadowEntity* m_pInstance;

    StadiumShadowEntity(const XmlNode* element, const char* document);
    ~StadiumShadowEntity() override;

    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;

    ShadowMap2D& Map() { return *m_map; }
    const RigidMesh* Mesh() const { return m_mesh; }
    // The mesh's ground rectangle in metres: min x, min z, max x, max z.
    void GroundBounds(float out[4]) const;
    // The bounds into the map and the mesh's triangles onto it.
    void SetupMap();

private:
    RigidMesh* m_mesh = nullptr;
    Matrix44 m_world;
    MeshInstanceData m_data;
    std::vector<std::unique_ptr<RenderInstance>> m_instances;
    std::unique_ptr<ShadowMap2D> m_map;
};
