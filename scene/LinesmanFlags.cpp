#include "scene/LinesmanFlags.h"

#include <cstdio>

#include "core/FileSystem.h"
#include "render/ClothMesh.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "scene/AiAnimEntity.h"
#include "scene/SceneGraph.h"

namespace {
constexpr int32_t kPriority = 27;
constexpr const char* kPhysics = "FlagPhysics.xml";
}  // namespace

LinesmanFlags::LinesmanFlags() : ZelEntity(kDynamic) {
    auto* node = static_cast<RenderGraphNode*>(
        References::ResolvePossiblyNullReference("EntityNode", References::kRenderGraphNode));
    const bool physics = FileSystem::FileExists("Physics/FlagPhysics.xml");
    for (int i = 0; i < kFlags; ++i) {
        char texture[16];
        std::snprintf(texture, sizeof texture, "FLAG%i.pim", i + 1);
        m_flags[i] = std::make_unique<ClothStreamer>(texture, "resources\\global\\linesman_flag_1\\", kRows, kColumns,
                                                     nullptr, nullptr, kLength / float(kRows - 1),
                                                     kHeight / float(kColumns - 1));
        if (physics) m_flags[i]->LoadPhysics(kPhysics);
        // Upright: the columns climb the pole, the rows run out from it; the
        // first row is the pole's edge.
        for (uint16_t c = 0; c < kColumns; ++c) m_flags[i]->PinNode(0, c);
        m_flags[i]->LayOutNodes(true, false);
        m_flags[i]->SetHolder(&m_holders[i]);
        m_flags[i]->SetBaseColour(230, 200, 40);
        m_flags[i]->enabled = false;
        if (node != nullptr) m_instances.push_back(std::make_unique<RenderInstance>(this, node, m_flags[i].get(), nullptr));
    }
    if (SceneGraph* graph = SceneGraph::m_pInstance) {
        graph->AddEntity(this, kPriority);
        m_inGraph = true;
    }
}

LinesmanFlags::~LinesmanFlags() {
    if (m_inGraph && SceneGraph::m_pInstance != nullptr) SceneGraph::m_pInstance->RemoveEntity(this);
}

void LinesmanFlags::PlaceHolder(int i, const Vector3& feet) {
    if (i < 0 || i >= kFlags) return;
    Matrix44& m = m_holders[i];
    m = Matrix44();
    // The pole's edge pinned beside the hand, the cloth trailing from it.
    m.m[3][0] = feet.x, m.m[3][1] = feet.y + kHandHeight, m.m[3][2] = feet.z;
    if (!m_shown[i]) {
        // Shown again: the cloth starts out hanging from where the hand is,
        // not from where it was.
        Matrix44 place = m;
        m_flags[i]->LayOutNodes(true, false);
        m_flags[i]->TransformNodes(place);
    }
    m_shown[i] = true;
    m_flags[i]->enabled = true;
}

void LinesmanFlags::Follow(int i, const AiAnimEntity* linesman) {
    if (i < 0 || i >= kFlags) return;
    if (linesman == nullptr || linesman->IsHidden()) {
        m_shown[i] = false;
        m_flags[i]->enabled = false;
        return;
    }
    PlaceHolder(i, linesman->GetPosition());
}

int LinesmanFlags::CullTest(ViewPort&, CameraGraphics&) {
    int result = kCulled;
    for (int i = 0; i < kFlags; ++i)
        if (m_shown[i] && m_flags[i]->Cull() != Volume::kCulled) result = kVisible;
    return result;
}

void LinesmanFlags::SubmitRenderInstances() {
    for (size_t i = 0; i < m_instances.size(); ++i)
        if (m_shown[i]) m_instances[i]->AddToRenderGraph();
}

void LinesmanFlags::UpdateCachedValues() {
    for (auto& instance : m_instances) instance->UpdateCachedValues();
}
