#include "app/InGameScene.h"

#include <algorithm>
#include <cmath>

#include "app/CommandLine.h"
#include "ai/framework/AiInterface.h"
#include "app/Log.h"
#include "camera/GameCamera.h"
#include "camera/camera/CameraGraphics.h"
#include "core/FrameHeaps.h"
#include "data/UserProfile.h"
#include "platform/Trace.h"
#include "platform/VBlank.h"
#include "render/DrawList.h"
#include "render/FogParams.h"
#include "render/LightSet.h"
#include "render/References.h"
#include "render/ShaderManager.h"
#include "render/ShadowMap2D.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "scene/AiAnimEntity.h"
#include "scene/stadium/BallEntity.h"
#include "scene/stadium/BallShadowEntity.h"
#include "scene/stadium/DynamicPitchSkidManager.h"
#include "scene/stadium/SkidDecalEntity.h"
#include "scene/CharacterWardrobe.h"
#include "scene/PlayerEntity.h"
#include "scene/SceneGraph.h"
#include "scene/crowd/CrowdManager.h"
#include "screens/OsdMarkers.h"

namespace {

constexpr const char* kResources = "resources\\";
constexpr int32_t kSnow = 3;

// The light sets load before the graphs are made (members are made first):
// the scene's entities take theirs by label.
const char* LoadLights(const LightingConditions& lighting) {
    LoadLightSets("defaultlightsets.xml", kResources, lighting);
    LogPrintf(kLogSteps, "Match: light set %s for entry %s\n", LightSets::MainCandidate().c_str(),
              LightSets::Name(LightSets::MainEntry(lighting)));
    return "rendergraph.xml";
}

}  // namespace

InGameScene::InGameScene(const char* stadiumFolder, const LightingConditions& lighting)
    : m_normal(LoadLights(lighting), kResources),
      m_special("SpecialRenderGraph.xml", kResources),
      m_skyColour(SkyColour(lighting)) {
    // The stadium's shadow map draws through its own graph and camera.
    ShadowMapManager::Init("shadowmaprendergraph.xml", kResources, View::MainAreaViewPort());
    const RenderGraph* graphs[] = {&m_normal, &m_special, ShadowMapManager::Graph()};
    for (const RenderGraph* graph : graphs)
        LogPrintf(kLogSteps, "Match: render graph %s: %s\n", graph->Name().c_str(), graph->Describe().c_str());
    // The crowd pictures' leaves, which the scene's sections file in.
    if (CrowdManager* crowd = CrowdManager::m_pInstance)
        LogPrintf(kLogSteps, "Crowd: %d render-graph leaves for %d home and %d away pictures\n",
                  int(crowd->InitCrowdRenderGraph()), int(crowd->GetPictureCount(0)), int(crowd->GetPictureCount(1)));
    m_scene = new SceneGraph("Entity.xml", stadiumFolder);
    // The stadium's props (the pitch's meshes, the animated props).
    m_scene->AddDocument("Props.xml", stadiumFolder);
    // A cold day's breath and fog.
    if (lighting.weather == kSnow) m_scene->AddDocument("Cold.xml", stadiumFolder);
    LogPrintf(kLogSteps, "Match: scene %s: %s\n", m_scene->Name().c_str(), m_scene->Describe().c_str());
    // The characters' batches draw in both passes of the entities' leaf;
    // with a fogged stadium their programs fog like the meshes.
    if (auto* node = static_cast<RenderGraphNode*>(References::ResolveReference("EntityNode", References::REF_RENDER_NODE))) {
        m_hardBatch.AttachToRenderGraph(node);
        m_softBatch.AttachToRenderGraph(node);
        m_hardBatch.fog = 1;
        m_hardBatch.shadows = 1;
    }
    m_wardrobe = new CharacterWardrobe(LightSets::Main());
    // The ball's shadow darkens the pitch as the characters' do.
    m_ballShadow = new BallShadowEntity(ShaderManager::ResolveShaderRef("PlayerShadow"));
}

InGameScene::~InGameScene() {
    // The characters' models go before the meshes and light sets they use.
    delete m_wardrobe;
    // Substitutes built for a change that was never made.
    PlayerEntity::ClearSubstitutes();
    m_wardrobe = nullptr;
    delete m_ballShadow;
    m_ballShadow = nullptr;
    // The graphs only link to the entities' instances: cleared first.
    m_normal.ClearInstances();
    m_special.ClearInstances();
    ShadowMapManager::Close();
    m_hardBatch.DetachFromRenderGraph();
    m_softBatch.DetachFromRenderGraph();
    delete m_scene;
    m_scene = nullptr;
    ReleaseLightSets();
    LogPrintf(kLogSteps, "Match: scene, render graphs and light sets released\n");
}

void InGameScene::UpdateCachedValues() {
    m_normal.UpdateCachedValues();
    m_special.UpdateCachedValues();
    m_scene->UpdateCachedValues();
}

void InGameScene::ClearInstances() {
    m_normal.ClearInstances();
    m_special.ClearInstances();
    m_hardBatch.Clear();
    m_softBatch.Clear();
}

int32_t InGameScene::FileCharacters() {
    const uint64_t before = m_wardrobe->ShadedFilings();
    const uint64_t headsBefore = m_wardrobe->PartHeadFilings();
    const int32_t shown = m_wardrobe->FileCharacters(m_hardBatch, m_softBatch);
    if (headsBefore == 0 && m_wardrobe->PartHeadFilings() != 0)
        LogPrintf(kLogInfo, "Scene: a head first drawn in its head shape and hair at drawn frame %llu\n",
                  (unsigned long long)m_counts.frames);
    if (before == 0 && m_wardrobe->ShadedFilings() != 0)
        LogPrintf(kLogInfo, "Scene: a character first lit in the stadium's shadow at drawn frame %llu (the map's darkest %.2f)\n",
                  (unsigned long long)m_counts.frames,
                  ShadowMap2D::m_pInstance != nullptr ? double(ShadowMap2D::m_pInstance->Darkest()) / 255.0 : 1.0);
    return shown;
}

uint32_t InGameScene::SkyColour(const LightingConditions& lighting) {
    if (lighting.night != 0) return 0x80201008u;
    return lighting.weather == 0 ? 0x80D29664u : 0x80A59B96u;
}

namespace {

// A sprite over the viewport with the depth test off: colour and depth 0,
// the far end of a greater-or-equal test.
void ClearMainArea(DrawList& list, const ViewPort& viewport, uint32_t rgba) {
    const uint32_t x0 = (2048u - viewport.m_width / 2u) * 16u, y0 = (2048u - viewport.m_height / 2u) * 16u;
    const uint32_t x1 = (2048u + (viewport.m_width + 1u) / 2u) * 16u, y1 = (2048u + (viewport.m_height + 1u) / 2u) * 16u;
    list.OpenDirect();
    list.AppendQuad(5 | 0x8000u, 0x10000000u, 0xE, 0);
    list.AppendQuad(0x30000, 0, 0x47, 0);  // TEST_1: depth always
    list.AppendQuad(6, 0, 0x00, 0);        // PRIM: sprite
    list.AppendQuad(rgba, 0x3F800000u, 0x01, 0);
    list.AppendQuad(x0 | y0 << 16, 0, 0x05, 0);
    list.AppendQuad(x1 | y1 << 16, 0, 0x05, 0);
    list.CloseDirect();
}

// Where the frame puts the ball (its centre and radius) and each dressed
// character (his root and his chest, a metre above it), in pixels of the
// picture, with the blank count: what a picture of the frame can be
// checked against.
void TraceFrame(const CameraGraphics& camera, const ViewPort& viewport) {
    const Matrix44& toScreen = camera.matrices[CameraGraphics::kWorldToScreen];
    const float left = 2048.0f - float(viewport.m_width / 2), top = 2048.0f - float(viewport.m_height / 2);
    auto project = [&](const Vector3& p, float* x, float* y) {
        const Vector3 s = toScreen.Transform(Vector3(p.x, p.y, p.z, 1.0f));
        if (!(s.w > 0.0f)) return false;
        *x = s.x / s.w - left;
        *y = s.y / s.w - top;
        return true;
    };
    const unsigned long long blank = static_cast<unsigned long long>(platform::GameBlankCount());
    float x = 0.0f, y = 0.0f, ex = 0.0f, ey = 0.0f;
    if (const BallEntity* ball = BallEntity::m_instance) {
        const Vector3 p = ball->GetPositionMetres();
        if (project(p, &x, &y) && project(p + Vector3(BallEntity::kRadius, 0.0f, 0.0f), &ex, &ey))
            platform::Tracef(platform::kTraceScene, "scene: frame %llu ball %.1f %.1f radius %.1f\n", blank, x, y,
                             std::hypot(ex - x, ey - y));
    }
    for (const AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next()) {
        if (e->IsHidden() || e->GetModels() == nullptr || !e->IsOnScreen()) continue;
        const Vector3& p = e->GetPosition();
        if (project(p, &x, &y) && project(p + Vector3(0.0f, 1.0f, 0.0f), &ex, &ey))
            platform::Tracef(platform::kTraceScene, "scene: frame %llu character look %d root %.1f %.1f chest %.1f %.1f\n",
                             blank, CharacterWardrobe::LookOf(*e), x, y, ex, ey);
    }
}

// The graphics camera of the main area, or false.
bool MainAreaCamera(CameraGraphics* camera, ViewPort** viewport) {
    const GameCamera* game = GameCamera::GetCurrent();
    *viewport = View::MainAreaViewPort();
    if (game == nullptr || *viewport == nullptr) return false;
    *camera = CameraGraphics(game, (*viewport)->m_width, (*viewport)->m_height, View::m_instance.m_depthFormat);
    const View& view = View::m_instance;
    if (view.m_visibleWidth != 0 && view.m_visibleHeight != 0) {
        ScreenGeometry display;
        display.width = float(view.m_visibleWidth);
        display.height = float(view.m_visibleHeight);
        display.aspect = display.width / display.height;
        display.wideScreen = gUserProfile.wideScreen != 0;
        camera->SetDisplay(display);
    }
    camera->SetFromGameCamera(*game, (*viewport)->m_width, (*viewport)->m_height);
    return true;
}

}  // namespace

void InGameScene::Cull(bool updateVisible) {
    CameraGraphics camera;
    ViewPort* viewport = nullptr;
    if (!MainAreaCamera(&camera, &viewport)) return;
    if (updateVisible)
        m_scene->Cull(*viewport, camera);
    else
        m_scene->CullNoVisibleUpdate(*viewport, camera);
    ++m_counts.culls;
}

void InGameScene::Draw() {
    CameraGraphics camera;
    ViewPort* viewport = nullptr;
    if (!MainAreaCamera(&camera, &viewport) || gPHeap == nullptr) return;
    // Frames run outside the frame loop (tests, tools) never swap the packet
    // heap: once its half runs low the picture is left undrawn and counted,
    // rather than the list running into the half's end.
    if (uint32_t(PHeapHalfEnd() - gPHeap) < std::max(kDrawReserve, m_largestList + kDrawMargin)) {
        ++m_counts.skipped;
        return;
    }
    DrawList list;
    list.OpenOnPacketHeap();
    uint8_t* start = list.m_cursor;
    list.AddCameraMatrices(camera);
    list.AddClipMatrices(camera);
    AddFogParams(list);
    ClearMainArea(list, *viewport, m_skyColour);
    // The skinned batches build their models' chains and sort their
    // materials (filing themselves when they hold any) before the graphs
    // draw.
    m_hardBatch.PrepareFrame(camera, list);
    m_softBatch.PrepareFrame(camera, list);
    m_normal.Render(camera, list, nullptr);
    // The skid marks on the pitch, under whatever stands on them.
    if (DynamicPitchSkidManager* skids = DynamicPitchSkidManager::m_instance)
        m_counts.skidMarks += uint64_t(skids->Decal().Draw(camera, list));
    // The ball, depth-tested against the stadium and the characters.
    if (BallEntity* ball = BallEntity::m_instance) ball->Draw(camera, list);
    m_special.Render(camera, list, nullptr);
    // The display's markers on the pitch, over everything.
    m_counts.markers += OsdResourceHolder::DrawAll(list, camera);
    if (platform::IsTracing(platform::kTraceScene)) TraceFrame(camera, *viewport);
    m_counts.listBytes += uint64_t(list.m_cursor - start);
    m_largestList = std::max(m_largestList, uint32_t(list.m_cursor - start));
    (m_target != nullptr ? m_target : viewport)->QueueLists(list.Close(), DmaList());
    ++m_counts.frames;
}

InGameSceneCounts InGameScene::Counts() const {
    InGameSceneCounts counts = m_counts;
    counts.graphs = m_normal.Counts();
    counts.graphs += m_special.Counts();
    counts.shaded = m_wardrobe != nullptr ? m_wardrobe->ShadedFilings() : 0;
    return counts;
}
