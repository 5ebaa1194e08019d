#include "tools/football-render/EffectsScene.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "camera/GameCamera.h"
#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/MathUtil.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "gfx/TexManager.h"
#include "platform/GsMemory.h"
#include "render/DrawList.h"
#include "render/ParticleSystem.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/ShaderPass.h"
#include "render/View.h"
#include "tools/football-render/GraphScene.h"
#include "tools/football-render/PrimitivesScene.h"
#include "tools/football-render/ShaderScene.h"

namespace render_tool {
namespace {

// The systems drawn, back to front; the particle module owns them.
struct EffectsScene {
    std::vector<ParticleSystem*> drawn;
};
EffectsScene* gEffects = nullptr;

void StartEffectsView() {
    View::Init(640, 512, 640, 512, 3, platform::kPsmCt32, platform::kPsmZ24, 2, View::kLayoutDoubleBuffered, 0, 0);
    View::ms_doubleBufferIndex = 0;
    TexManager::Init(View::GetFrameBufferMemorySize(), 0, 0);
    TexManager::SetVramMode(2);
    ShaderManager::LoadShaders("globalshaders.xml", "resources\\", "MeshScenes");
    ShaderManager::GenerateIds();
    MakeVuMicroCodeLibraries();
    InitVuMicroCode();
    gVu1MicroCode->LoadFirstProgram();
    RegisterParticlePrograms();
    MathUtil::SeedIntFastRand(108);
    LoadParticleResources("particleresources.xml", "resources\\");
}

DmaList Draw(const Vector3& eye, const Vector3& at) {
    GameCamera game;
    game.LookAt(eye, at);
    CameraGraphics camera;
    camera.SetFromGameCamera(game, kFrameWidth, kFrameHeight);
    DrawList list;
    list.OpenOnPacketHeap();
    AppendScreenSetUp(list, View::m_instance.Frame(0), 0x80301808u);
    list.m_test = 0x50000;
    Registers(list, {{kGsRegTest1, list.m_test}});
    if (Shader* shader = ShaderManager::ResolveShaderRef("ParticleSprite"))
        if (Texture* t = shader->FirstPass()->texture) t->AppendListUpload(list);
    list.AddCameraMatrices(camera);
    list.AddClipMatrices(camera);
    for (ParticleSystem* s : gEffects->drawn) s->Draw(camera, list, nullptr, nullptr);
    return list.Close();
}

ParticleSystem* Need(const char* name) {
    ParticleSystem* s = FindParticleSystem(name);
    if (s == nullptr) FatalErrorf("football-render: resources/particleresources.xml has no %s", name);
    return s;
}

}  // namespace

DmaList BuildSparksScene() {
    StartEffectsView();
    gEffects = new EffectsScene;
    ParticleSystem* sparks = Need("SPARKS");
    ParticleSystem* embers = Need("EMBERS");
    sparks->SetPosition(Vector3(0.0f, 1.0f, 0.0f));
    sparks->emitting = 1;
    for (int frame = 0; frame < 20; ++frame) {
        sparks->Update();
        embers->Update();
    }
    gEffects->drawn = {embers, sparks};
    return Draw(Vector3(0.0f, 1.5f, -6.0f, 1.0f), Vector3(0.0f, 1.2f, 0.0f, 1.0f));
}

DmaList BuildFlaresScene() {
    StartEffectsView();
    gEffects = new EffectsScene;
    const ParticleSysTemplate* recipe = FindParticleSysTemplate("HOMEFLARE_TEMPLATE");
    if (recipe == nullptr) FatalErrorf("football-render: resources/particleresources.xml has no HOMEFLARE_TEMPLATE");
    for (const XmlNode* e = recipe->element->FirstChild(); e != nullptr; e = e->NextSibling()) {
        if (std::string(e->NodeName()) != "PARTICLE_SYSTEM") continue;
        auto* s = new ParticleSystem(e, "resources\\", "particleresources.xml");
        RegisterParticleSystem(s);
        gEffects->drawn.push_back(s);
    }
    // The floodlight head behind the north-west corner flag.
    const Vector3 head(-68.0f, 34.0f, -50.0f, 1.0f);
    for (ParticleSystem* s : gEffects->drawn) {
        s->SetPosition(head);
        s->emitting = 1;
    }
    for (int frame = 0; frame < 40; ++frame)
        for (ParticleSystem* s : gEffects->drawn) s->Update();
    // Smoke behind the flare's head.
    std::swap(gEffects->drawn.front(), gEffects->drawn.back());
    return Draw(Vector3(-56.0f, 30.0f, -40.0f, 1.0f), head);
}

std::string DescribeEffectsScene() {
    if (gEffects == nullptr) return "";
    uint32_t live = 0;
    for (const ParticleSystem* s : gEffects->drawn) live += s->LiveCount();
    char text[96];
    std::snprintf(text, sizeof text, "%zu particle systems, %u particles", gEffects->drawn.size(), live);
    return text;
}

void ReleaseEffectsScene() {
    delete gEffects;
    gEffects = nullptr;
    UnloadParticleResources();
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();
    TexManager::RemoveAllTextures();
}

}  // namespace render_tool
