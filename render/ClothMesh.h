#pragma once
// Cloth: small rectangular sheets (the linesmen's flags, thrown toilet
// rolls, roof flags) simulated as a grid of nodes joined by distance
// constraints and drawn as textured triangle strips. Their owners make them,
// pin some nodes to a holder matrix and move the holder; once a frame every
// registered cloth is stepped in registration order.
//
// The step (vector unit 0's cloth program, here on the host): integrate
// (a pinned node is the holder times its stored position; a free node
// moves to p + (p - previous) x DAMPING + the gravity step, and one that
// would sink below height 0 is put at 1), then one relax pass (each node i
// in index order pulls its free neighbours left, next row, right, previous
// row by -KAPPA x d x (1 - L / |d|); a zero-length pair moves nothing),
// then the output: world positions x 10, truncated, into the draw batches.
//
// The grid is drawn a pair of rows at a time as triangle strips, through
// batches of at most 60 vertices overlapping by 2, each sent to vector unit
// 1's cloth program (entry 42), which scales positions back by 0.1.
#include <cstdint>
#include <vector>

#include "core/Matrix44.h"
#include "core/Vector3.h"
#include "render/Renderer.h"
#include "render/Volume.h"

class Shader;
class XmlNode;

class ClothMesh : public Renderer {
public:
    static constexpr uint32_t kBatchVertices = 60, kBatchOverlap = 2;
    static constexpr uint32_t kMaxCloths = 255;

    // A texture of the directory, drawn with "PreLit_Tex_NoSphereCulling"
    // (its instance for the texture when the shader takes one); u runs
    // across the rows, v along the columns (0 to 1 when not given). A grid
    // below 2 x 2 stops naming the texture, as does a 256th cloth (the count
    // is a byte).
    ClothMesh(const char* texture, const char* directory, uint16_t rows, uint16_t columns, const float* uRange,
              const float* vRange, float rowSpacing, float columnSpacing);
    ~ClothMesh() override;
    ClothMesh(const ClothMesh&) = delete;
    // Makes the shader instance a cloth of this texture will take, so that a
    // cloth made after the match's shader ids have it already.
    static void PrepareShader(const char* texture, const char* directory);
    ClothMesh& operator=(const ClothMesh&) = delete;

    // "Physics/<file>": KAPPA, LAMBDA, NODE_MASS required, DAMPING optional;
    // once per cloth. A missing or malformed key stops naming the document.
    void LoadPhysics(const char* fileName);
    void LoadPhysics(const XmlNode* root, const char* document);
    // Node (r, c) at across = r x row spacing - (rows - 1) x row spacing / 2,
    // along = c x column spacing: (0, along, across) keeping the pin marks
    // when vertical, else (0, -along, across) unpinned; keep leaves the
    // positions. Previous positions follow.
    void LayOutNodes(bool vertical, bool keep);
    // Every free node through the matrix, without gaining speed.
    void TransformNodes(const Matrix44& m);
    virtual void PinNode(uint16_t row, uint16_t column);
    // Enabled, not paused, and the match's clock allows (SetClothClock).
    virtual bool ShouldSimulate() const;

    // The step and its collection: world positions, batch colours, bounds.
    void Step();
    // The box test of the free nodes' bounds (Volume::kVisible / kCulled).
    int Cull();

    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
    int16_t GetShaderId() const override;
    uint32_t GetInstanceId() const override { return 0; }
    bool IsFirstPass() const override { return true; }
    bool IsSecondPass() const override { return false; }

    bool IsPinned(uint32_t i) const;
    // Stored position (holder space when pinned) and world position after
    // the last step.
    const Vector3& Node(uint32_t i) const { return m_nodes[i]; }
    const Vector3& Previous(uint32_t i) const { return m_previous[i]; }
    const Vector3& World(uint32_t i) const { return m_world[i]; }
    void SetNode(uint32_t i, const Vector3& p);
    uint32_t NodeCount() const { return uint32_t(m_nodes.size()); }
    uint16_t Rows() const { return m_rows; }
    uint16_t Columns() const { return m_columns; }
    uint32_t BatchCount() const { return uint32_t(m_batches.size()); }
    uint32_t StripVertexCount() const { return uint32_t(m_strip.size()); }
    // 1 for at most 60 vertices, else 1 + ceil((vertices - 60) / 58).
    static uint32_t BatchesFor(uint32_t vertices);

    void SetHolder(const Matrix44* holder) { m_holder = holder; }
    // The wind on the free nodes, an acceleration of kWindAcceleration m/s²
    // a unit of its length (a flag flies out in a wind of about 1).
    void SetWind(const Vector3& wind);
    const Vector3& Wind() const { return m_wind; }
    static constexpr float kWindAcceleration = 12.0f;
    Shader* GetShader() const { return m_shader; }
    void SetBaseColour(uint8_t r, uint8_t g, uint8_t b);
    const Vector3& BoundsMin() const { return m_boundsMin; }
    const Vector3& BoundsMax() const { return m_boundsMax; }

    float kappa = 0.5f;
    Vector3 gravityStep;
    bool physicsLoaded = false;
    float nodeMass = 0.0f;
    float damping = 1.0f;
    float lightFactor = 1.0f;
    bool shadowLit = true;
    bool enabled = true;
    bool paused = false;

protected:
    Shader* m_shader = nullptr;

private:
    struct StripVertex {
        uint16_t node;
        float s, t;
        bool restart;  // the first two of a row pair's strip
    };
    void BuildBatches();
    void Output();
    void Bounds();

    std::vector<Vector3> m_nodes, m_previous, m_world;
    uint16_t m_rows, m_columns;
    float m_rowSpacing, m_columnSpacing;
    float m_uRange[2] = {0.0f, 1.0f}, m_vRange[2] = {0.0f, 1.0f};
    std::vector<StripVertex> m_strip;
    // Three quadwords a strip vertex (texture coordinates, colour with the
    // restart mark, position x 10 as integers), 16-byte aligned.
    uint8_t* m_vertexData = nullptr;
    struct Batch {
        uint32_t first, count;
    };
    std::vector<Batch> m_batches;
    uint8_t m_baseColour[3] = {128, 128, 128};
    const Matrix44* m_holder = nullptr;
    Vector3 m_wind, m_windStep;
    bool m_boundsStale = true;
    ::Box m_volume;
    int m_visibility = Volume::kVisible;
    Vector3 m_boundsMin{-200000.0f, -200000.0f, -200000.0f}, m_boundsMax{200000.0f, 200000.0f, 200000.0f};
};

// The match's cloths: the linesmen's flags and thrown toilet rolls. The
// streamer draws unshadowed.
class ClothStreamer : public ClothMesh {
public:
    ClothStreamer(const char* texture, const char* directory, uint16_t rows, uint16_t columns, const float* uRange,
                  const float* vRange, float rowSpacing, float columnSpacing);
};

// Whether the match's clock lets cloth move this frame: live play, a replay
// running at a speed other than 0, or a replay held still that asked for a
// single step. Installed by the match program; without one, always.
using ClothClock = bool (*)();
void SetClothClock(ClothClock clock);
// One step asked of cloth held still (an automatic replay asks as it starts,
// so its cloth takes the replayed pose); cleared by the next UpdateAllCloths.
void RequestClothSingleStep();
bool IsClothSingleStepRequested();
// Every registered cloth whose should-simulate test passes, in
// registration order. Returns how many stepped.
int32_t UpdateAllCloths();
int32_t ClothCount();
// The value of the last LAMBDA read, shared by every cloth and used by none.
float ClothLambda();

namespace cloth_vu {
constexpr uint32_t kEntry = 42;
// Data memory: the two camera matrices, the batch header, its vertices, the
// output packet.
constexpr uint32_t kConstants = 0, kHeader = 8, kVertices = 9, kOutput = 200;
}  // namespace cloth_vu
void RegisterClothProgram();
