/*
 * Makes, draws and removes four thin poles, one at each corner of the pitch. CreateCornerFlags
 * fills a file-wide array that owns the entities and lends raw pointers to the scene graph, so
 * DestroyCornerFlags has to take them out before freeing them. Box and cull volume are worked out
 * once in the constructor and stay put; after that, CullTest and SubmitRenderInstances consult the
 * shared hidden switch.
 */
#include "scene/stadium/CornerEntity.h"

#include <memory>

#include "render/References.h"
#include "scene/SceneGraph.h"

bool CornerEntity::m_bHidden = false;

namespace {

// The corners of the match's pitch, centimetres.
constexpr float kCornerTable[CornerEntity::kCorners][3] = {
    {5185.0f, 0.0f, 3615.0f}, {5185.0f, 0.0f, -3615.0f}, {-5185.0f, 0.0f, 3615.0f}, {-5185.0f, 0.0f, -3615.0f}};

// The instance id of a flag in its node: its index past a fixed tag.
constexpr uint32_t kInstanceTag = 0xC0F1A600u;

std::unique_ptr<CornerEntity> gFlags[CornerEntity::kCorners];
bool gInGraph = false;

LitBox PoleBox(const Vector3& cm) {
    LitBox box;
    // Dividing by 200 halves the thickness and turns centimetres into metres at once: 6 cm gives
    // 0.03 m to either side of the centre.
    const float half = CornerEntity::kThickness / 200.0f;
    box.low = Vector3(cm.x / 100.0f - half, 0.0f, cm.z / 100.0f - half);
    box.high = Vector3(cm.x / 100.0f + half, CornerEntity::kHeight / 100.0f, cm.z / 100.0f + half);
    box.colour[0] = 220, box.colour[1] = 200, box.colour[2] = 40;
    box.lights = static_cast<const LightSet*>(
        References::ResolvePossiblyNullReference("DefaultLightSet", References::REF_LIGHT_SET));
    return box;
}

}  // namespace

Vector3 CornerEntity::CornerPosition(int index) {
    if (index < 0 || index >= kCorners) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    return Vector3(kCornerTable[index][0], kCornerTable[index][1], kCornerTable[index][2], 1.0f);
}

// Members are initialised in declaration order, and m_box is computed from m_position, so
// m_position must stay declared before it.
CornerEntity::CornerEntity(int index)
    : ZelEntity(0),
      m_index(index),
      m_position(CornerPosition(index)),
      m_box(PoleBox(m_position)),
      m_renderer(nullptr, kInstanceTag + uint32_t(index & 0xFF)),
      m_instance(this,
                 static_cast<RenderGraphNode*>(
                     References::ResolvePossiblyNullReference("EntityNode", References::REF_RENDER_NODE)),
                 &m_renderer, &m_box) {
    const Vector3& lo = m_box.low;
    const Vector3& hi = m_box.high;
    const float corners[2][3] = {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
    // The bits of i choose low or high: bit 2 for x, bit 1 for y, bit 0 for z, so i = 5 gives high
    // x, low y, high z.
    for (int i = 0; i < ::Box::kCorners; ++i)
        m_volume.Corner(i) = Vector3(corners[(i >> 2) & 1][0], corners[(i >> 1) & 1][1], corners[i & 1][2], 1.0f);
}

int CornerEntity::CullTest(ViewPort&, CameraGraphics&) {
    if (m_bHidden) return kCulled;
    return m_volume.CullTest() != Volume::kCulled ? kVisible : kCulled;
}

void CornerEntity::SubmitRenderInstances() {
    if (m_bHidden || m_instance.Node() == nullptr) return;
    m_instance.AddToRenderGraph();
    ++m_submissions;
}

int CreateCornerFlags() {
    DestroyCornerFlags();
    SceneGraph* graph = SceneGraph::m_pInstance;
    for (int i = 0; i < CornerEntity::kCorners; ++i) {
        gFlags[i] = std::make_unique<CornerEntity>(i);
        if (graph != nullptr) graph->AddEntity(gFlags[i].get(), CornerEntity::kPriority);
    }
    gInGraph = graph != nullptr;
    return CornerEntity::kCorners;
}

void DestroyCornerFlags() {
    SceneGraph* graph = SceneGraph::m_pInstance;
    for (auto& flag : gFlags) {
        if (flag && gInGraph && graph != nullptr) graph->RemoveEntity(flag.get());
        flag.reset();
    }
    gInGraph = false;
    // The switch is static and outlives the entities; left set, it would hide the next flags made.
    CornerEntity::m_bHidden = false;
}

CornerEntity* GetCornerFlag(int index) {
    return index >= 0 && index < CornerEntity::kCorners ? gFlags[index].get() : nullptr;
}
