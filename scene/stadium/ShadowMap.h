#pragma once
// The stadium's shadows on the pitch, baked once a match into an 8-bit
// light map seen from above (256 x 128 over the shadow mesh's ground
// rectangle): the shadow entity holds the stadium's shadow-casting mesh,
// the map answers for any world position how much light reaches it (1.0
// outside the map). The host chip draws the mesh's triangles from above,
// each in its light level (the vertex colour's red), into a 256 x 128
// rectangle of the frame buffer at (8, 8) cleared to full light, and the
// rectangle is read back; a chip that draws nothing leaves full light (255).
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix44.h"
#include "render/Renderer.h"
#include "render/Rsm.h"
#include "scene/entity/ZelEntity.h"

class FrameBuffer;
class RigidMesh;
class XmlNode;

class ShadowMap2D {
public:
    static constexpr int kWidth = 256, kHeight = 128;
    static constexpr int kModeLight = 1;
    static constexpr int kOffset = 2048;
    static ShadowMap2D* m_pInstance;

    ShadowMap2D(int width, int height, int mode);
    ~ShadowMap2D();
    ShadowMap2D(const ShadowMap2D&) = delete;
    ShadowMap2D& operator=(const ShadowMap2D&) = delete;

    // The map's ground rectangle (x and z) and the matrix from a world
    // position to the map's pixels around the drawing offset.
    void SetupGeneration(float minX, float minZ, float maxX, float maxZ);
    // A triangle of the shadow mesh in world metres (x and z; the height
    // does not matter) and the light its ground gets (0 dark, 255 full).
    void AddTriangle(const float (&x)[3], const float (&z)[3], uint8_t light);
    size_t TriangleCount() const { return m_triangles.size(); }
    // Draws the triangles into the target's current buffer and reads the
    // map back; without a target, a packet heap or a chip that draws, the
    // map stays full light (logged). Clears the needs-generation flag.
    void Generate(FrameBuffer* target);
    // Takes a drawn map (width x height bytes, row by row).
    void SetMap(const std::vector<uint8_t>& bytes);

    // 0.0 (dark) to 1.0 (full light); 1.0 outside the map.
    float SampleLight(float x, float z, bool bilinear) const;

    bool NeedsGeneration() const { return m_needsGeneration; }
    uint8_t Darkest() const { return m_darkest; }
    float MinX() const { return m_min[0]; }
    float MinZ() const { return m_min[1]; }
    float MaxX() const { return m_max[0]; }
    float MaxZ() const { return m_max[1]; }
    // A world point's map pixel around the offset (x, y).
    void ToScreen(float x, float z, float* sx, float* sy) const;

private:
    uint8_t Texel(int u, int v) const { return m_map[size_t(v) * size_t(m_width) + size_t(u)]; }

    struct Triangle {
        float u[3], v[3];  // map pixels
        uint8_t light;
    };
    // Returns false when nothing could be drawn.
    bool Draw(FrameBuffer& target);

    std::vector<Triangle> m_triangles;
    bool m_needsGeneration = true;
    int m_width, m_height, m_mode;
    float m_min[2] = {0, 0}, m_max[2] = {0, 0};
    float m_scale[2] = {1, 1}, m_centre[2] = {0, 0};
    std::vector<uint8_t> m_map;
    uint8_t m_darkest = 255;
};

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
