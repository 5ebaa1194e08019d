/*
 * Simulates cloths as grids of point masses and draws them as triangle strips through a vector
 * unit 1 program. Each cloth joins a module-wide list that UpdateAllCloths steps; a step works out
 * new positions in m_world, carries the free ones over to m_nodes, and lets Output rewrite the
 * vertex block in place. Cull tests the box around the free nodes, and Draw then sends DMA tags
 * that refer to the vertex block instead of copying it, so the block must live until the list has
 * been read. Those tags start DrawBatch, which RegisterClothProgram ties to its entry.
 */
#include "render/ClothMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"
#include "platform/Vu.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/ShaderState.h"
#include "render/ShadowMap2D.h"
#include "render/View.h"
#include "render/VuHostDraw.h"

using platform::ReadF32LE;
using platform::ReadU32LE;
using platform::WriteF32LE;
using platform::WriteU32LE;
using platform::WriteU64LE;

namespace {

constexpr const char* kShaderName = "PreLit_Tex_NoSphereCulling";
constexpr uint32_t kVifNop = 0, kVifStcycl11 = 0x01000101u, kVifMscal = 0x14000000u;
constexpr uint32_t kVifUnpackV4_32 = 0x6c000000u;
constexpr uint64_t kGifEop = 1ull << 15, kGifPre = 1ull << 46;
constexpr uint32_t kPrimTriangle = 3, kPrimIip = 1u << 3, kPrimTme = 1u << 4;
// Travels above the alpha byte in the fourth word of a vertex's colour; DrawBatch masks it off
// before the colour goes out.
constexpr uint32_t kRestartBit = 0x8000u;
constexpr float kGravity = -9.81f;

// State shared by all cloths. The list does not own them: the constructor adds each one and the
// destructor takes it out.
struct Module {
    std::vector<ClothMesh*> cloths;
    ClothClock clock = nullptr;
    bool singleStep = false;
    float lambda = 0.0f;
};
Module& M() {
    static Module module;
    return module;
}

// The mark is the integer 1 in the bits of w, not the number 1.0, whose bits are 0x3F800000; a w
// of 1.0 therefore reads as unpinned.
bool PinMark(const Vector3& v) {
    uint32_t w;
    std::memcpy(&w, &v.w, 4);
    return w == 1;
}

void SetPinMark(Vector3& v, bool pinned) {
    const uint32_t w = pinned ? 1u : 0u;
    std::memcpy(&v.w, &w, 4);
}

void AppendMatrix(DrawList& list, const Matrix44& m) {
    uint8_t* p = list.Reserve(64);
    for (int i = 0; i < 16; ++i) WriteF32LE(p + 4 * i, m.m[i / 4][i % 4]);
}

// A missing key gives 0 with *found false, so the caller decides whether it is required; a key
// whose text is not a number stops the program.
float NeedKey(const XmlNode* root, const char* key, const char* document, bool* found) {
    const XmlNode* n = root != nullptr ? root->SelectSingleNode(key) : nullptr;
    *found = n != nullptr;
    if (n == nullptr) return 0.0f;
    float v = 0.0f;
    char tail = 0;
    // Exactly one conversion must succeed: "0.5" gives 1, while "0.5x" gives 2 through the %c and
    // is refused, as is an empty text.
    if (n->NodeValue() == nullptr || std::sscanf(n->NodeValue(), " %f %c", &v, &tail) != 1)
        FatalErrorf("%s: %s \"%s\" is not a number", document, key, n->NodeValue() ? n->NodeValue() : "");
    return v;
}

}  // namespace

// ---------------------------------------------------------------- the cloth

ClothMesh::ClothMesh(const char* texture, const char* directory, uint16_t rows, uint16_t columns, const float* uRange,
                     const float* vRange, float rowSpacing, float columnSpacing)
    : m_rows(rows), m_columns(columns), m_rowSpacing(rowSpacing), m_columnSpacing(columnSpacing) {
    if (rows < 2 || columns < 2) FatalErrorf("Cloth %s: a grid of %u x %u nodes is too small", texture, rows, columns);
    Module& m = M();
    if (m.cloths.size() >= kMaxCloths)
        FatalErrorf("Cloth %s: more than %u cloths; their count is a byte", texture, kMaxCloths);
    m.cloths.push_back(this);
    const float spf = 1.0f / float(View::FramesPerSecond());
    // Gravity as a displacement per step, the acceleration times the frame time squared: at 50
    // frames a second -9.81 * 0.02 * 0.02 = -0.003924.
    gravityStep = Vector3(0.0f, kGravity * spf * spf, 0.0f);
    if (ShaderManager::IsDefinition(kShaderName))
        m_shader = ShaderManager::ObtainShader(kShaderName, directory, {texture}, 0);
    else
        m_shader = ShaderManager::ResolveShaderRef(kShaderName);
    const uint32_t n = uint32_t(rows) * columns;
    m_nodes.assign(n, Vector3());
    m_previous.assign(n, Vector3());
    m_world.assign(n, Vector3());
    // The nodes must be laid out and the ranges set before BuildBatches, which writes the texture
    // coordinates once and calls Output to read m_world.
    LayOutNodes(false, false);
    if (uRange != nullptr) m_uRange[0] = uRange[0], m_uRange[1] = uRange[1];
    if (vRange != nullptr) m_vRange[0] = vRange[0], m_vRange[1] = vRange[1];
    BuildBatches();
}

void ClothMesh::PrepareShader(const char* texture, const char* directory) {
    if (ShaderManager::IsDefinition(kShaderName)) ShaderManager::ObtainShader(kShaderName, directory, {texture}, 0);
}

ClothMesh::~ClothMesh() {
    auto& list = M().cloths;
    // Without this the next UpdateAllCloths would step a destroyed cloth.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (m_vertexData != nullptr) Free(m_vertexData);
}

void ClothMesh::LoadPhysics(const char* fileName) {
    if (physicsLoaded) return;
    const std::string path = std::string("Physics/") + fileName;
    XmlFile doc(path.c_str());
    LoadPhysics(doc.RootNode(), path.c_str());
}

void ClothMesh::LoadPhysics(const XmlNode* root, const char* document) {
    if (physicsLoaded) return;
    bool found[4];
    const float k = NeedKey(root, "KAPPA", document, &found[0]);
    const float lambda = NeedKey(root, "LAMBDA", document, &found[1]);
    const float mass = NeedKey(root, "NODE_MASS", document, &found[2]);
    const float d = NeedKey(root, "DAMPING", document, &found[3]);
    static const char* const kRequired[3] = {"KAPPA", "LAMBDA", "NODE_MASS"};
    // Only these three keys are required; a document without DAMPING leaves the damping as it was.
    for (int i = 0; i < 3; ++i)
        if (!found[i]) FatalErrorf("%s: %s is missing", document, kRequired[i]);
    kappa = k;
    // Shared by all cloths, so the last document loaded decides it.
    M().lambda = lambda;
    nodeMass = mass;
    // This scales the value in place, so a second load would apply the mass twice; physicsLoaded
    // prevents that.
    gravityStep = gravityStep * mass;
    if (found[3]) damping = d;
    physicsLoaded = true;
}

// Rows spread along z, centred on 0, and columns run along y, upwards when `vertical` and
// downwards otherwise. With 5 rows 2 apart, z goes from -4 to 4. With `keep` the nodes stay put
// and only their motion is cleared.
void ClothMesh::LayOutNodes(bool vertical, bool keep) {
    if (!keep) {
        for (uint32_t r = 0; r < m_rows; ++r)
            for (uint32_t c = 0; c < m_columns; ++c) {
                Vector3& p = m_nodes[r * m_columns + c];
                const float across = float(r) * m_rowSpacing - float(m_rows - 1) * m_rowSpacing * 0.5f;
                const float along = float(c) * m_columnSpacing;
                // Pins survive only a vertical layout; the other one frees every node.
                const bool pinned = vertical && PinMark(p);
                p = Vector3(0.0f, vertical ? along : -along, across);
                SetPinMark(p, pinned);
            }
    }
    // Equal current and previous positions mean no speed at the next step.
    m_previous = m_nodes;
    m_world = m_nodes;
    m_boundsStale = true;
}

void ClothMesh::TransformNodes(const Matrix44& m) {
    for (uint32_t i = 0; i < m_nodes.size(); ++i) {
        // Pinned nodes are stored in the holder's space, and Step transforms them by the holder,
        // so they are not moved here.
        if (IsPinned(i)) continue;
        Vector3 p = m.TransformPoint(Vector3(m_nodes[i].x, m_nodes[i].y, m_nodes[i].z, 1.0f));
        // Back from the 1 used for the transform to 0, the mark of a free node.
        p.w = 0.0f;
        m_nodes[i] = p;
        m_previous[i] = p;
    }
    m_boundsStale = true;
}

// Sets only the mark: from then on the stored position is read in the holder's space when there is
// a holder. A place outside the grid is ignored.
void ClothMesh::PinNode(uint16_t row, uint16_t column) {
    if (row >= m_rows || column >= m_columns) return;
    SetPinMark(m_nodes[uint32_t(row) * m_columns + column], true);
}

bool ClothMesh::IsPinned(uint32_t i) const { return i < m_nodes.size() && PinMark(m_nodes[i]); }

void ClothMesh::SetNode(uint32_t i, const Vector3& p) {
    if (i >= m_nodes.size()) return;
    // Read before the assignment, because the new position's w would overwrite the pin mark.
    const bool pinned = IsPinned(i);
    m_nodes[i] = p;
    SetPinMark(m_nodes[i], pinned);
    m_previous[i] = m_nodes[i];
}

bool ClothMesh::ShouldSimulate() const {
    if (!enabled || paused) return false;
    const ClothClock clock = M().clock;
    // Without a clock the cloth steps at every update.
    return clock == nullptr || clock();
}

void ClothMesh::SetWind(const Vector3& wind) {
    const float spf = 1.0f / float(View::FramesPerSecond());
    // Like gravity, wind becomes a displacement per step, but the node mass does not scale it.
    const float k = kWindAcceleration * spf * spf;
    m_wind = wind;
    m_windStep = Vector3(wind.x * k, wind.y * k, wind.z * k);
}

void ClothMesh::SetBaseColour(uint8_t r, uint8_t g, uint8_t b) {
    m_baseColour[0] = r, m_baseColour[1] = g, m_baseColour[2] = b;
}

uint32_t ClothMesh::BatchesFor(uint32_t vertices) {
    const uint32_t step = kBatchVertices - kBatchOverlap;
    // The vertices past the first batch are divided by the new ones each further batch brings,
    // rounded up. Were the sizes 10 and 2, 26 vertices would take 1 + (16 + 7) / 8 = 3 batches.
    // The first test also keeps the unsigned subtraction from wrapping.
    return vertices <= kBatchVertices ? 1u : 1u + (vertices - kBatchVertices + step - 1) / step;
}

void ClothMesh::Step() {
    const uint32_t n = uint32_t(m_nodes.size());
    // Integrate.
    for (uint32_t i = 0; i < n; ++i) {
        const Vector3& p = m_nodes[i];
        if (IsPinned(i)) {
            // A pin without a holder stays where it was stored.
            m_world[i] = m_holder != nullptr ? m_holder->TransformPoint(Vector3(p.x, p.y, p.z, 1.0f))
                                             : Vector3(p.x, p.y, p.z);
            continue;
        }
        const Vector3& q = m_previous[i];
        // Verlet integration: the speed is not stored but is the last step's displacement, scaled
        // by the damping. A node that fell from 2.00 to 1.99 with damping 0.9 falls another 0.009
        // before gravity and wind are added.
        Vector3 next(p.x + (p.x - q.x) * damping + gravityStep.x + m_windStep.x,
                     p.y + (p.y - q.y) * damping + gravityStep.y + m_windStep.y,
                     p.z + (p.z - q.z) * damping + gravityStep.z + m_windStep.z);
        if (next.y < 0.0f) next.y = 1.0f;
        m_world[i] = next;
    }
    // Relax, one pass: each node pulls its free neighbours.
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t c = i % m_columns;
        // Previous column, next row, next column, previous row, with -1 where the grid ends;
        // `rest` follows the same order. In a grid of 3 rows by 4 columns node 5 has 4, 9, 6 and
        // 1, while node 3 has no next column although node 4 exists.
        const int64_t neighbours[4] = {c > 0 ? int64_t(i) - 1 : -1, i + m_columns < n ? int64_t(i + m_columns) : -1,
                                       c + 1 < m_columns ? int64_t(i) + 1 : -1,
                                       i >= m_columns ? int64_t(i - m_columns) : -1};
        const float rest[4] = {m_columnSpacing, m_rowSpacing, m_columnSpacing, m_rowSpacing};
        for (int k = 0; k < 4; ++k) {
            // A pinned node is never moved, but it still pulls its neighbours when its own turn
            // comes.
            if (neighbours[k] < 0 || IsPinned(uint32_t(neighbours[k]))) continue;
            // Corrected in place, so later nodes work with the moves of earlier ones and the
            // result depends on the order of the loop.
            Vector3& pj = m_world[size_t(neighbours[k])];
            const Vector3& pi = m_world[i];
            const Vector3 d(pj.x - pi.x, pj.y - pi.y, pj.z - pi.z);
            const float length = d.Length();
            // Two nodes in one place give no direction and would divide by zero; written this way,
            // the test skips a NaN length as well.
            if (!(length > 0.0f)) continue;
            // With kappa 0.5, rest 1 and length 1.2, f is -0.083 and the neighbour moves 0.1
            // closer, half of the excess. A link shorter than its rest length gives a positive f
            // and pushes the neighbour away.
            const float f = -kappa * (1.0f - rest[k] / length);
            pj = Vector3(pj.x + d.x * f, pj.y + d.y * f, pj.z + d.z * f);
        }
    }
    // The free nodes take their new places; the old ones become previous.
    for (uint32_t i = 0; i < n; ++i) {
        if (IsPinned(i)) continue;
        // Has to come before the next line overwrites the old position, or the node would lose its
        // speed.
        m_previous[i] = m_nodes[i];
        m_nodes[i] = Vector3(m_world[i].x, m_world[i].y, m_world[i].z);
    }
    Output();
    m_boundsStale = true;
    Bounds();
}

void ClothMesh::Bounds() {
    if (!m_boundsStale) return;
    Vector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    // Stays false when every node is pinned; the box then keeps its last bounds instead of the
    // inverted starting values.
    bool any = false;
    for (uint32_t i = 0; i < m_world.size(); ++i) {
        if (IsPinned(i)) continue;
        const Vector3& p = m_world[i];
        lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        any = true;
    }
    if (any) m_boundsMin = lo, m_boundsMax = hi;
    const float corners[2][3] = {{m_boundsMin.x, m_boundsMin.y, m_boundsMin.z},
                                 {m_boundsMax.x, m_boundsMax.y, m_boundsMax.z}};
    // The bits of the corner's number choose x, y and z from the high bit down: corner 5, binary
    // 101, has the largest x, the smallest y and the largest z.
    for (int i = 0; i < ::Box::kCorners; ++i)
        m_volume.Corner(i) = Vector3(corners[(i >> 2) & 1][0], corners[(i >> 1) & 1][1], corners[i & 1][2], 1.0f);
    m_boundsStale = false;
}

int ClothMesh::Cull() {
    Bounds();
    // Draw goes by this stored result, so the cull has to come before it.
    m_visibility = m_volume.CullTest();
    // A box wholly seen keeps its bounds until the cloth moves.
    if (m_visibility != 2 && m_visibility != Volume::kVisible) m_boundsStale = true;
    return m_visibility;
}

void ClothMesh::BuildBatches() {
    // Strip order: a pair of rows at a time, (r, c) then (r + 1, c).
    m_strip.clear();
    // One texture step per row and per column, so the last row and column land on the ends of
    // their ranges.
    const float du = m_rows > 1 ? (m_uRange[1] - m_uRange[0]) / float(m_rows - 1) : 0.0f;
    const float dv = m_columns > 1 ? (m_vRange[1] - m_vRange[0]) / float(m_columns - 1) : 0.0f;
    for (uint32_t r = 0; r + 1 < m_rows; ++r)
        for (uint32_t c = 0; c < m_columns; ++c)
            for (uint32_t k = 0; k < 2; ++k) {
                const uint32_t row = r + k;
                // Both vertices of a pair's first column are marked as a start. With 3 rows and 4
                // columns the strip has 16 vertices, and 0, 1, 8 and 9 carry the mark. Node
                // numbers are kept in 16 bits, so a grid may hold at most 65,536 nodes.
                m_strip.push_back({uint16_t(row * m_columns + c), m_uRange[0] + du * float(row),
                                   m_vRange[0] + dv * float(c), c == 0});
            }
    const uint32_t total = uint32_t(m_strip.size());
    // Three quadwords a vertex: texture coordinates, colour with the restart bit, and position.
    // Only the first is filled here, once; Output writes the other two at every step.
    m_vertexData = static_cast<uint8_t*>(MallocAligned(16, total * 48));
    std::memset(m_vertexData, 0, total * 48);
    for (uint32_t v = 0; v < total; ++v) {
        uint8_t* q = m_vertexData + 48 * v;
        WriteF32LE(q, m_strip[v].s);
        WriteF32LE(q + 4, m_strip[v].t);
        WriteF32LE(q + 8, 1.0f);
    }
    m_batches.clear();
    const uint32_t count = BatchesFor(total);
    for (uint32_t b = 0; b < count; ++b) {
        // Each batch repeats the last kBatchOverlap vertices of the one before, because a strip's
        // triangle needs the two vertices ahead of it and a batch cannot see its predecessor's.
        const uint32_t first = b * (kBatchVertices - kBatchOverlap);
        m_batches.push_back({first, std::min(kBatchVertices, total - first)});
    }
    Output();
}

void ClothMesh::Output() {
    uint8_t colour[3];
    // Uses the light factor as Draw last left it. The clamp keeps a bright factor from wrapping
    // the byte: 200 * 1.5 = 300 becomes 255.
    for (int k = 0; k < 3; ++k) colour[k] = uint8_t(std::clamp(float(m_baseColour[k]) * lightFactor, 0.0f, 255.0f));
    for (uint32_t v = 0; v < m_strip.size(); ++v) {
        uint8_t* q = m_vertexData + 48 * v;
        WriteU32LE(q + 16, colour[0]);
        WriteU32LE(q + 20, colour[1]);
        WriteU32LE(q + 24, colour[2]);
        // An alpha of 128 is full opacity on the GS.
        WriteU32LE(q + 28, 128u | (m_strip[v].restart ? kRestartBit : 0u));
        const Vector3& p = m_world[m_strip[v].node];
        // Positions travel as signed tenths, cut towards zero: 1.27 is stored as 12, and DrawBatch
        // turns it back into 1.2.
        WriteU32LE(q + 32, uint32_t(int32_t(p.x * 10.0f)));
        WriteU32LE(q + 36, uint32_t(int32_t(p.y * 10.0f)));
        WriteU32LE(q + 40, uint32_t(int32_t(p.z * 10.0f)));
        WriteU32LE(q + 44, 0);
    }
}

int16_t ClothMesh::GetShaderId() const { return m_shader != nullptr ? m_shader->sortId : 0; }

void ClothMesh::Draw(CameraGraphics& camera, DrawList& list, TextureList*, void*) {
    if (!enabled || m_visibility == Volume::kCulled) return;
    // In the stadium's shadow: the light between the cloth's two corners,
    // taken into its colours at its next step.
    if (shadowLit && ShadowMap2D::m_pInstance != nullptr)
        lightFactor = 0.5f * (ShadowMap2D::m_pInstance->SampleLight(m_boundsMin.x, m_boundsMin.z, true) +
                              ShadowMap2D::m_pInstance->SampleLight(m_boundsMax.x, m_boundsMax.z, true));
    if (m_shader == nullptr) return;
    m_shader->currentPass = 0;
    const ShaderPass* pass = m_shader->FirstPass();
    if (pass == nullptr) return;
    AddShaderTestState(*pass, list);
    if (pass->texture != nullptr) pass->texture->Draw(list, 0);
    // Eight quadwords, two matrices of four each; DrawBatch loads the first from kConstants and
    // the second from kConstants + 4.
    list.AppendQuad(kDmaTagCnt | 8, 0, kVifStcycl11, kVifUnpackV4_32 | (8u << 16) | cloth_vu::kConstants);
    AppendMatrix(list, camera.matrices[CameraGraphics::kWorldToScreen]);
    AppendMatrix(list, camera.matrices[CameraGraphics::kClipTest]);
    // The upload is queued ahead of the batches' calls, since a call to an address without
    // uploaded code stops the program.
    if (!gVu1MicroCode->IsEntryResident(cloth_vu::kEntry)) gVu1MicroCode->QueueEntry(cloth_vu::kEntry, list);
    const uint32_t address = gVu1MicroCode->EntryAddress(cloth_vu::kEntry);
    const uint32_t textured = pass->texture != nullptr ? 1u : 0u;
    for (const Batch& b : m_batches) {
        list.AppendQuad(kDmaTagCnt | 1, 0, kVifStcycl11, kVifUnpackV4_32 | (1u << 16) | cloth_vu::kHeader);
        list.AppendQuad(b.count, textured, 0, 0);
        // Refers to the batch's part of the vertex block, three quadwords a vertex. The unpack's
        // count field has eight bits, so kBatchVertices must not exceed 85.
        list.AppendQuad(kDmaTagRef | (3 * b.count), DmaAddress(m_vertexData + 48 * b.first), kVifNop,
                        kVifUnpackV4_32 | ((3 * b.count) << 16) | cloth_vu::kVertices);
        list.AppendQuad(kDmaTagCnt, 0, kVifNop, kVifMscal | address);
    }
    AddShaderFogState(*pass, list);
    const ShaderStage* stage = m_shader->CurrentStage();
    if (stage != nullptr && stage->restorePass) AddShaderRegisterBlock(*stage->restorePass, list);
}

ClothStreamer::ClothStreamer(const char* texture, const char* directory, uint16_t rows, uint16_t columns,
                             const float* uRange, const float* vRange, float rowSpacing, float columnSpacing)
    : ClothMesh(texture, directory, rows, columns, uRange, vRange, rowSpacing, columnSpacing) {
    // Draw then samples no shadow light and leaves lightFactor as it is.
    shadowLit = false;
}

// ---------------------------------------------------------------- all cloths

void SetClothClock(ClothClock clock) { M().clock = clock; }

void RequestClothSingleStep() { M().singleStep = true; }
bool IsClothSingleStepRequested() { return M().singleStep; }

int32_t UpdateAllCloths() {
    int32_t stepped = 0;
    // Cloths must not be created or destroyed inside this loop, for instance by the clock, because
    // both change the list being walked.
    for (ClothMesh* cloth : M().cloths) {
        if (!cloth->ShouldSimulate()) continue;
        cloth->Step();
        ++stepped;
    }
    // Cleared only after the loop, so a clock that asks for the request gets the same answer for
    // every cloth of the pass.
    M().singleStep = false;
    return stepped;
}

int32_t ClothCount() { return int32_t(M().cloths.size()); }
float ClothLambda() { return M().lambda; }

// ---------------------------------------------------------------- program

namespace {

using namespace vu_host;

// One batch: the strip's triangles whose corners are all inside the clip
// volume, as separate triangles; the two vertices marked as a strip's start
// close none.
void DrawBatch(platform::VuContext& ctx) {
    platform::VuUnit& u = ctx.unit;
    using namespace cloth_vu;
    Transform screen, clip;
    screen.Load(u, kConstants);
    clip.Load(u, kConstants + 4);
    // The count comes from data memory, so it is held to the size of the local arrays.
    const uint32_t n = std::min<uint32_t>(ReadU32LE(u.DataQuad(kHeader)), ClothMesh::kBatchVertices);
    const bool textured = ReadU32LE(u.DataQuad(kHeader) + 4) != 0;
    float sp[ClothMesh::kBatchVertices][4];
    bool inside[ClothMesh::kBatchVertices];
    // All vertices are transformed first because up to three triangles share each of them.
    for (uint32_t v = 0; v < n; ++v) {
        const uint8_t* q = u.DataQuad(kVertices + 3 * v + 2);
        const float p[3] = {float(int32_t(ReadU32LE(q))) * 0.1f, float(int32_t(ReadU32LE(q + 4))) * 0.1f,
                            float(int32_t(ReadU32LE(q + 8))) * 0.1f};
        float c[4];
        clip.Apply(p, c);
        inside[v] = Inside(c);
        screen.Apply(p, sp[v]);
    }
    // The first output quadword is left for the GIF tag, which needs the triangle count known only
    // at the end.
    uint32_t out = kOutput + 1, count = 0;
    for (uint32_t v = 2; v < n; ++v) {
        const bool restart = (ReadU32LE(u.DataQuad(kVertices + 3 * v + 1) + 12) & kRestartBit) != 0;
        // Vertex v closes the triangle v - 2, v - 1, v. With 8 and 9 marked, nothing joins the
        // pair of rows before them, and 10 closes the first triangle of the new pair.
        if (restart || !inside[v] || !inside[v - 1] || !inside[v - 2]) continue;
        for (uint32_t k = v - 2; k <= v; ++k) {
            std::memcpy(u.DataQuad(out), u.DataQuad(kVertices + 3 * k), 16);
            uint8_t* colour = u.DataQuad(out + 1);
            std::memcpy(colour, u.DataQuad(kVertices + 3 * k + 1), 16);
            WriteU32LE(colour + 12, ReadU32LE(colour + 12) & 0xFFu);
            const float w = sp[k][3] != 0.0f ? sp[k][3] : 1e-20f;
            // The GS takes 12.4 fixed-point coordinates, and 4095.9375 is the largest of them:
            // times 16 it is 65535. An x of 2048.25 is written as 32772.
            const float x = std::clamp(sp[k][0] / w, 0.0f, 4095.9375f), y = std::clamp(sp[k][1] / w, 0.0f, 4095.9375f);
            const float z = std::clamp(sp[k][2] / w, 0.0f, 16777215.0f);
            uint8_t* xyz = u.DataQuad(out + 2);
            WriteU32LE(xyz, uint32_t(x * 16.0f + 0.5f) & 0xFFFF);
            WriteU32LE(xyz + 4, uint32_t(y * 16.0f + 0.5f) & 0xFFFF);
            // The packed XYZF2 format keeps its 24-bit depth four bits up in this word.
            WriteU32LE(xyz + 8, (uint32_t(z) & 0xFFFFFF) << 4);
            WriteU32LE(xyz + 12, 0);
            out += 3;
        }
        ++count;
    }
    // With every triangle dropped there is no packet to send.
    if (count == 0) return;
    const uint64_t prim = kPrimTriangle | kPrimIip | (textured ? kPrimTme : 0u);
    // The tag announces three packed registers for each of the 3 * count vertices, carries the
    // primitive itself and ends the packet.
    WriteU64LE(u.DataQuad(kOutput), uint64_t(3 * count) | kGifEop | kGifPre | uint64_t(prim) << 47 | uint64_t(3) << 60);
    // Register list, lowest digit first: 2 is ST, 1 is RGBAQ and 4 is XYZF2, the order in which
    // the loop writes a vertex's quadwords.
    WriteU64LE(u.DataQuad(kOutput) + 8, 0x412ull);
    ctx.Kick(kOutput);
}

}  // namespace

void RegisterClothProgram() {
    // The vector unit 1 library has to be created before this is called.
    if (gVu1MicroCode == nullptr) FatalErrorScreen("Cloth: the vector-unit-1 library does not exist yet");
    gVu1MicroCode->RegisterRoutine(cloth_vu::kEntry, DrawBatch);
}
