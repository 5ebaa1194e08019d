/*
 * Builds one frame's drawing chain from a scene graph, two render graphs and three translucent
 * boxes, then describes and frees it. BuildGraphScene keeps what it makes in one heap object,
 * gScene, which DescribeGraphScene reads and ReleaseGraphScene deletes. Culling and the panels'
 * own calls file instances into the graphs first; rendering the graphs then writes the list.
 * AppendScreenSetUp stands apart and needs only an open list and a started view.
 */
#include "tools/football-render/GraphScene.h"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <utility>

#include "camera/camera/CameraGraphics.h"
#include "camera/GameCamera.h"
#include "core/CrashScreen.h"
#include "gfx/TexManager.h"
#include "platform/GsMemory.h"
#include "render/DrawList.h"
#include "render/FogParams.h"
#include "render/LightSet.h"
#include "render/LitBoxRenderer.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/ShaderManager.h"
#include "render/ShaderPass.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "scene/SceneGraph.h"
#include "tools/football-render/PrimitivesScene.h"
#include "tools/football-render/ShaderScene.h"

namespace render_tool {
namespace {

// Register addresses of the Graphics Synthesizer; those ending in 1 belong to drawing context 1,
// which the set-up below programs throughout.
constexpr uint64_t kPrim = 0x00, kRgbaq = 0x01, kXyz2 = 0x05, kXyoffset1 = 0x18, kScissor1 = 0x40,
                   kPrmodecont = 0x1A, kColclamp = 0x46, kDthe = 0x45;

struct Scene {
    // Members are destroyed in reverse order, so the instances go before the panels, the glass
    // renderer and the graphs they refer to.
    std::unique_ptr<RenderGraph> normal, special;
    std::unique_ptr<SceneGraph> scene;
    std::unique_ptr<ViewPort> viewport;
    // The translucent panels: drawn in the depth-masked pass alone.
    LitBoxRenderer glass{nullptr, 0, 2};
    LitBox panels[3];
    std::unique_ptr<RenderInstance> instances[3];
};

Scene* gScene = nullptr;

}  // namespace

// Positions are in sixteenths of a pixel, hence the factor 16: a 640 wide screen would start at
// (2048 - 320) * 16 = 27648. TEST 0x30000 enables the depth test with "always pass", so the
// clearing sprite (PRIM 6) covers what was there whatever its depth. The scissor's bounds are
// inclusive, hence the minus 1.
void AppendScreenSetUp(DrawList& list, uint64_t frame, uint32_t clearRgba) {
    // The mask bit is cleared so that depth gets written, and the value is kept in the list as
    // well as sent, so that both agree on the depth buffer.
    list.m_zbuf = View::m_instance.Zbuf() & ~gsword::kZbufZmsk;
    // The screen: the drawing offset puts its centre on (2048, 2048); the
    // clear writes colour and depth 0 (the far end of a GEQUAL test).
    Registers(list, {{kPrmodecont, 1},
                     {kColclamp, 1},
                     {kDthe, 0},
                     {kGsRegAlpha1, kDefaultAlpha1},
                     {kGsRegFba1, 0},
                     {kGsRegFrame1, frame},
                     {kGsRegZbuf1, list.m_zbuf},
                     {kGsRegTest1, 0x30000},
                     {kXyoffset1, uint64_t((2048 - kFrameWidth / 2) * 16) | uint64_t((2048 - kFrameHeight / 2) * 16) << 32},
                     {kScissor1, uint64_t(kFrameWidth - 1) << 16 | uint64_t(kFrameHeight - 1) << 48},
                     {kPrim, 6},
                     {kRgbaq, clearRgba},
                     {kXyz2, uint64_t((2048 - kFrameWidth / 2) * 16) | uint64_t((2048 - kFrameHeight / 2) * 16) << 16},
                     {kXyz2, uint64_t((2048 + kFrameWidth / 2) * 16) | uint64_t((2048 + kFrameHeight / 2) * 16) << 16}});
}

DmaList BuildGraphScene() {
    StartShadedView(platform::kPsmZ24);
    const uint64_t frame = View::m_instance.Frame(0);
    LoadLightSets("defaultlightsets.xml", "resources\\", LightingConditions{0, 0, 0, 0});

    gScene = new Scene;
    Scene& s = *gScene;
    s.normal = std::make_unique<RenderGraph>("rendergraph.xml", "resources\\");
    s.special = std::make_unique<RenderGraph>("SpecialRenderGraph.xml", "resources\\");
    // The stadium's scenery as lit boxes: this scene draws without the
    // stadium's resources.
    s.scene = std::make_unique<SceneGraph>("BoxEntity.xml", "stadiums\\millbrook\\");
    s.scene->UpdateCachedValues();
    s.viewport = std::make_unique<ViewPort>(&View::m_instance, 0, 0, kFrameWidth, kFrameHeight);
    // The fog node is looked up by its label once both graphs are constructed; the panels are
    // filed under it.
    auto* fog = static_cast<RenderGraphNode*>(References::ResolveReference("FogNode", References::REF_RENDER_NODE));
    for (int i = 0; i < 3; ++i) {
        LitBox& p = s.panels[i];
        // Each panel is 8 wide and 1 deep, stepping 12 along x and 4 along z and growing 2 in
        // height. For i = 2 it spans x -24 to -16, y 0 to 9 and z 22 to 23.
        p.low = Vector3(-48.0f + 12.0f * float(i), 0.0f, 14.0f + 4.0f * float(i));
        p.high = Vector3(-40.0f + 12.0f * float(i), 5.0f + 2.0f * float(i), 15.0f + 4.0f * float(i));
        const uint8_t colours[3][3] = {{230, 40, 40}, {240, 240, 240}, {40, 60, 230}};
        for (int k = 0; k < 3; ++k) p.colour[k] = colours[i][k];
        p.colour[3] = 0x40;
        p.lights = LightSets::Main();
        // The instance gets the addresses of the renderer and the box, so both live in the heap
        // scene and not on this function's stack.
        s.instances[i] = std::make_unique<RenderInstance>(nullptr, fog, &s.glass, &p);
    }

    // The broadcast camera following play towards the west goal.
    GameCamera game;
    game.LookAt(GameCamera::kBroadcastPosition, Vector3(-34.0f, 0.0f, 6.0f, 1.0f));
    CameraGraphics camera;
    camera.SetFromGameCamera(game, kFrameWidth, kFrameHeight);
    // Both the culled scenery and the panels must be filed before the graphs render below, since
    // rendering draws what has been filed.
    s.scene->Cull(*s.viewport, camera);
    for (auto& instance : s.instances) instance->AddToRenderGraph();

    DrawList list;
    list.OpenOnPacketHeap();
    // The clear comes first in the list. In register order the colour is red 0x20, green 0x38,
    // blue 0x60 and alpha 0x80.
    AppendScreenSetUp(list, frame, 0x80603820u);
    list.AddCameraMatrices(camera);
    list.AddClipMatrices(camera);
    AddFogParams(list);
    s.normal->Render(camera, list, nullptr);
    s.special->Render(camera, list, nullptr);
    return list.Close();
}

std::string DescribeGraphScene() {
    if (gScene == nullptr) return "";
    // The totals add both graphs together; before a build there is no scene and the text is empty.
    RenderGraphCounts c = gScene->normal->Counts();
    c += gScene->special->Counts();
    char text[160];
    std::snprintf(text, sizeof text, "%s; %llu instances filed, %llu drawn, %llu leaf sorts",
                  gScene->scene->Describe().c_str(), (unsigned long long)c.filed, (unsigned long long)c.drawn,
                  (unsigned long long)c.sorts);
    return text;
}

void ReleaseGraphScene() {
    if (gScene != nullptr) {
        // The graphs are emptied while the filed instances still exist, because deleting the scene
        // destroys the instances before the graphs.
        gScene->normal->ClearInstances();
        gScene->special->ClearInstances();
        delete gScene;
        gScene = nullptr;
    }
    // The shared managers are emptied even when no scene was built.
    ReleaseLightSets();
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();
    TexManager::RemoveAllTextures();
}

}  // namespace render_tool
