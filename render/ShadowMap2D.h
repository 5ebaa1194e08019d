#pragma once
// The stadium's shadows on the pitch, baked once a match into an 8-bit
// light map seen from above (256 x 128 over the shadow mesh's ground
// rectangle): the map answers for any world position how much light reaches
// it (1.0 outside the map), and the lit renderers (skinned characters, lit
// meshes, shadow-lit cloth) scale their light by that answer.
//
// The map is drawn by the host chip: the shadow-map render graph
// (`ShadowMapManager`) is rendered with its camera, and the map itself is
// filed on its "InitShadowMapNode" as a renderer that clears the 256 x 128
// rectangle of the frame buffer at (8, 8) to full light with the
// "ShadowMap2DHiresTile" shader's state and draws the shadow mesh's
// triangles, each in its light level (the vertex colour's red), with the
// "ShadowMap2D" shader's; the rectangle is read back and the first byte of
// every pixel kept. A chip that draws nothing leaves full light (255).
#include <cstdint>
#include <memory>
#include <vector>

#include "render/Renderer.h"

class CameraGraphics;
class FrameBuffer;
class RenderGraph;
class RenderGraphNode;
class Shader;
class ViewPort;

// What draws the shadow map: its render graph, the graph's "InitShadowMapNode"
// and the camera above the pitch. Set up by the match for its viewport and
// closed with it.
class ShadowMapManager {
public:
    // Loads directory + fileName; the camera is made on the viewport's size
    // (256 x 128 without one). A graph without "InitShadowMapNode" is set up
    // all the same: the map then draws itself outside the graph.
    static void Init(const char* fileName, const char* directory, const ViewPort* viewport);
    static void Close();
    static bool IsSetUp() { return ms_setUp; }
    static RenderGraph* Graph() { return ms_graph.get(); }
    static RenderGraphNode* Node() { return ms_node; }
    static CameraGraphics* Camera() { return ms_camera.get(); }
    // Above (x, z), looking straight down from height metres.
    static void PlaceCamera(float x, float z, float height);

private:
    static bool ms_setUp;
    static std::unique_ptr<RenderGraph> ms_graph;
    static RenderGraphNode* ms_node;
    static std::unique_ptr<CameraGraphics> ms_camera;
};

class ShadowMap2D : public Renderer {
public:
    static constexpr int kWidth = 256, kHeight = 128;
    static constexpr int kModeLight = 1;
    static constexpr int kOffset = 2048;
    static ShadowMap2D* m_pInstance;

    ShadowMap2D(int width, int height, int mode);
    ~ShadowMap2D() override;
    ShadowMap2D(const ShadowMap2D&) = delete;
    ShadowMap2D& operator=(const ShadowMap2D&) = delete;

    // The map's ground rectangle (x and z) and the matrix from a world
    // position to the map's pixels around the drawing offset; the manager's
    // camera goes above its centre.
    void SetupGeneration(float minX, float minZ, float maxX, float maxZ);
    // A triangle of the shadow mesh in world metres (x and z; the height
    // does not matter) and the light its ground gets (0 dark, 255 full).
    void AddTriangle(const float (&x)[3], const float (&z)[3], uint8_t light);
    size_t TriangleCount() const { return m_triangles.size(); }
    // Draws the map into the target's current buffer (through the manager's
    // graph when it is set up) and reads it back; without a target, a packet
    // heap or a chip that draws, the map stays full light (logged). Clears
    // the needs-generation flag.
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
    // Whether the last generation went through the manager's graph.
    bool DrawnThroughGraph() const { return m_throughGraph; }

    // The renderer: the clear and the triangles into the generation
    // rectangle of the target Generate is drawing (nothing outside it).
    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
    int16_t GetShaderId() const override;
    uint32_t GetInstanceId() const override { return 0; }
    bool IsFirstPass() const override { return true; }
    bool IsSecondPass() const override { return false; }

private:
    uint8_t Texel(int u, int v) const { return m_map[size_t(v) * size_t(m_width) + size_t(u)]; }

    struct Triangle {
        float u[3], v[3];  // map pixels
        uint8_t light;
    };
    void ResolveShaders();

    std::vector<Triangle> m_triangles;
    bool m_needsGeneration = true;
    bool m_throughGraph = false;
    int m_width, m_height, m_mode;
    float m_min[2] = {0, 0}, m_max[2] = {0, 0};
    float m_scale[2] = {1, 1}, m_centre[2] = {0, 0};
    std::vector<uint8_t> m_map;
    uint8_t m_darkest = 255;
    FrameBuffer* m_target = nullptr;  // while Generate draws
    Shader* m_tileShader = nullptr;
    Shader* m_shader = nullptr;
};

// The light the stadium's shadow map gives a lit draw at (x, z) metres:
// bilinear, 1.0 without a map.
float StadiumLightAt(float x, float z);
