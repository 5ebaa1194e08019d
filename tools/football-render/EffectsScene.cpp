/*
 * Sets up five still pictures of effects: sparks, flare smoke, lens flares, a flag, and camera
 * flashes over fog. Each builder starts the view and its resources, allocates the shared gEffects,
 * fills it, steps any simulation forward by a fixed number of frames and hands over to Draw, which
 * turns the state reached into one DMA list. The scene stays alive after that so that it can be
 * described. ReleaseEffectsScene then frees it together with the loaded resources, and has to run
 * before another scene is built.
 */
#include "tools/football-render/EffectsScene.h"

#include <cstdio>
#include <memory>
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
#include "render/ClothMesh.h"
#include "render/DrawList.h"
#include "render/LensFlare.h"
#include "render/ParticleSystem.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/ShaderPass.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "scene/stadium/FlashEntity.h"
#include "scene/stadium/FlashRenderer.h"
#include "scene/stadium/FogEntity.h"
#include "tools/football-render/GraphScene.h"
#include "tools/football-render/PrimitivesScene.h"
#include "tools/football-render/ShaderScene.h"

namespace render_tool {
namespace {

// The systems drawn, back to front; the particle module owns them.
struct EffectsScene {
    std::vector<ParticleSystem*> drawn;
    // The scene's own flares and cloth, drawn after the particles.
    std::vector<std::unique_ptr<Renderer>> owned;
    // The flag's pole.
    Matrix44 holder;
    // The flash and fog scene: the flashes' points (drawn last).
    std::unique_ptr<FlashEntity> flashes;
};
// Set by the builders, read by Draw and DescribeEffectsScene, and null when no scene exists. A
// builder overwrites the pointer without deleting what it held, which is why a release comes
// between two builds.
EffectsScene* gEffects = nullptr;

// Brings up everything a builder relies on, in order of need: the view comes first because the
// texture manager is given the size of its frame buffers, and the shaders and VU programs are in
// place before the particle resources load.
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
    RegisterLensFlareProgram();
    RegisterClothProgram();
    // A fixed seed makes this generator give the same sequence on every run, so effects that draw
    // from it come out alike each time.
    MathUtil::SeedIntFastRand(108);
    LoadParticleResources("particleresources.xml", "resources\\");
}

// Needs gEffects filled and its simulation already stepped, since no Update, Step or Animate is
// called here. The list gets the screen set-up first, then texture uploads and camera matrices,
// then the particles, and the owned renderers last.
DmaList Draw(const Vector3& eye, const Vector3& at) {
    GameCamera game;
    game.LookAt(eye, at);
    CameraGraphics camera;
    camera.SetFromGameCamera(game, kFrameWidth, kFrameHeight);
    DrawList list;
    list.OpenOnPacketHeap();
    AppendScreenSetUp(list, View::m_instance.Frame(0), 0x80301808u);
    list.m_test = 0x50000;
    // The same word is kept in the list's m_test and written to the register, so the list's record
    // agrees with what the GS is told.
    Registers(list, {{kGsRegTest1, list.m_test}});
    // The particle shader is listed for every scene, even one without particles. Flares and cloths
    // add their own shaders below; another kind of renderer adds nothing here, so its texture
    // needs an upload of its own, as the flash and the fog have further down.
    std::vector<Shader*> shaders = {ShaderManager::ResolveShaderRef("ParticleSprite")};
    for (const auto& r : gEffects->owned) {
        if (const auto* flare = dynamic_cast<const LensFlare*>(r.get())) shaders.push_back(flare->GetShader());
        if (const auto* cloth = dynamic_cast<const ClothMesh*>(r.get())) shaders.push_back(cloth->GetShader());
    }
    for (Shader* shader : shaders)
        if (shader != nullptr)
            if (Texture* t = shader->FirstPass()->texture) t->AppendListUpload(list);
    list.AddCameraMatrices(camera);
    list.AddClipMatrices(camera);
    if (Shader* flash = ShaderManager::ResolveShaderRef(FlashRenderer::kShaderName); flash && gEffects->flashes)
        if (Texture* t = flash->FirstPass()->texture) t->AppendListUpload(list);
    // The fog overlay hands out its texture directly instead of through a shader, so it is missed
    // by the shader loop and uploaded here, before anything is drawn.
    for (const auto& r : gEffects->owned)
        if (const auto* fog = dynamic_cast<const FogOverlay*>(r.get()); fog && fog->GetTexture())
            fog->GetTexture()->AppendListUpload(list);
    for (ParticleSystem* s : gEffects->drawn) s->Draw(camera, list, nullptr, nullptr);
    // Renderers draw in the order they were added, so a builder decides what lies on top by what
    // it pushes last.
    for (const auto& r : gEffects->owned) r->Draw(camera, list, nullptr, nullptr);
    return list.Close();
}

// Callers use the result without a null check, because a missing name ends in the fatal error.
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
    // Only the sparks are placed and switched on. The embers are just updated alongside them for
    // the 20 frames, then drawn first so that the sparks lie over them.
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
    // Each PARTICLE_SYSTEM child of the template becomes a new system, and other elements are
    // skipped. Registering it hands it to the particle module, so the drawn list keeps a plain
    // pointer and does not delete it.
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
    // All systems advance together, one frame at a time. The swap after this changes only the
    // drawing order: A, B, C becomes C, B, A. It needs at least one system, as front and back are
    // not defined on an empty vector.
    for (int frame = 0; frame < 40; ++frame)
        for (ParticleSystem* s : gEffects->drawn) s->Update();
    // Smoke behind the flare's head.
    std::swap(gEffects->drawn.front(), gEffects->drawn.back());
    return Draw(Vector3(-56.0f, 30.0f, -40.0f, 1.0f), head);
}

DmaList BuildLensFlareScene() {
    StartEffectsView();
    gEffects = new EffectsScene;
    if (LoadLensFlareTemplates() == 0) FatalErrorf("football-render: the lens-flare catalogue has no templates");
    // The four mast heads, aimed at the pitch's middle; the main stand's
    // pair (z < 0) glare, the far pair show rings.
    for (int t = 0; t < 2; ++t) {
        const float z = t == 0 ? -50.0f : 50.0f;
        const std::vector<Vector3> positions = {Vector3(-68.0f, 34.0f, z), Vector3(68.0f, 34.0f, z)};
        // Each direction is the head's position negated, so position plus direction gives the
        // origin: (-68, 34, -50) + (68, -34, 50) = (0, 0, 0).
        const std::vector<Vector3> directions = {Vector3(68.0f, -34.0f, -z), Vector3(-68.0f, -34.0f, -z)};
        // With only one template in the catalogue, the second pair falls back to template 0, which
        // the count check above lets this code dereference.
        const LensFlareTemplate* recipe = GetLensFlareTemplate(t) != nullptr ? GetLensFlareTemplate(t)
                                                                               : GetLensFlareTemplate(0);
        gEffects->owned.push_back(std::make_unique<LensFlare>(positions, directions, *recipe, t));
    }
    return Draw(Vector3(0.0f, 5.0f, 70.0f, 1.0f), Vector3(-68.0f, 34.0f, -50.0f, 1.0f));
}

DmaList BuildFlagScene() {
    StartEffectsView();
    gEffects = new EffectsScene;
    auto flag = std::make_unique<ClothStreamer>("FLAG1.pim", "resources\\global\\linesman_flag_1\\", 4, 5, nullptr,
                                                nullptr, 0.15f, 0.09f);
    flag->LoadPhysics("FlagPhysics.xml");
    // Pins all five nodes of row 0, the edge held by the pole; the other rows stay free to move.
    for (uint16_t c = 0; c < 5; ++c) flag->PinNode(0, c);
    flag->LayOutNodes(true, false);
    // Row 3 of the matrix holds the translation, so this lifts the holder 1.7 up. The matrix lives
    // in gEffects, not in a local, because the flag is given its address and is still drawn after
    // this function's own variables would be a poor home for it.
    gEffects->holder.m[3][1] = 1.7f;
    flag->SetHolder(&gEffects->holder);
    flag->TransformNodes(gEffects->holder);
    flag->SetBaseColour(230, 200, 40);
    // A stiff breeze across the flag, stronger than its weight.
    flag->gravityStep = flag->gravityStep + Vector3(0.0f, 0.0f, 0.004f);
    // Ninety steps let the cloth move away from its flat layout before the single picture is
    // taken. Cull follows the last step, so it works on the final node positions.
    for (int frame = 0; frame < 90; ++frame) flag->Step();
    flag->Cull();
    gEffects->owned.push_back(std::move(flag));
    return Draw(Vector3(1.5f, 1.8f, 0.0f, 1.0f), Vector3(0.0f, 1.8f, 0.0f, 1.0f));
}

DmaList BuildFlashFogScene() {
    StartEffectsView();
    gEffects = new EffectsScene;
    View::MakeMainAreaViewPort();
    // A cold night's fog 30 m out: the whole sky lies beyond it (nothing
    // nearer is drawn), its picture placed for the scene.
    const int fogId = TexManager::LoadTexture(FogOverlay::kTextureFile, Texture::kPermanent, Texture::kPermanent,
                                              nullptr, 0);
    if (fogId < 0) FatalErrorf("football-render: no %s on the disc", FogOverlay::kTextureFile);
    // The alias is made before the overlay is constructed, so the fog's texture name already leads
    // to the loaded picture.
    TexManager::SetTextureAlias(TexManager::GetTexture(fogId)->Name(), FogOverlay::kTextureName);
    gEffects->owned.push_back(std::make_unique<FogOverlay>(30.0f));
    // Then the far stand's camera flashes over it: three rows of points
    // along the stand, a burst set off and 40 frames of it.
    std::vector<Vector3> points;
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 24; ++i) points.push_back(Vector3(-34.5f + 3.0f * float(i), 4.0f + 2.5f * float(row), 45.0f + 2.0f * float(row)));
    // Create returns a plain pointer that the scene takes over here; null means failure and is
    // caught on the next line.
    gEffects->flashes.reset(FlashEntity::Create(points));
    if (gEffects->flashes == nullptr) FatalErrorf("football-render: no flash entity");
    gEffects->flashes->SetEvent(FlashEntity::kEventFrames, 1.0f);
    for (int frame = 0; frame < 40; ++frame) gEffects->flashes->Animate(1.0f);
    Shader* shader = ShaderManager::ResolveShaderRef(FlashRenderer::kShaderName);
    if (shader == nullptr) FatalErrorf("football-render: no %s", FlashRenderer::kShaderName);
    // Added after the fog overlay, so the flashes are drawn on top of it.
    gEffects->owned.push_back(std::make_unique<FlashRenderer>(shader));
    return Draw(Vector3(0.0f, 8.0f, -20.0f, 1.0f), Vector3(0.0f, 6.0f, 45.0f, 1.0f));
}

// Gives an empty string when no scene is built. The particle count is the sum of the live
// particles in the drawn systems at the time of the call, so it reflects the stepping done by the
// builder.
std::string DescribeEffectsScene() {
    if (gEffects == nullptr) return "";
    uint32_t live = 0;
    for (const ParticleSystem* s : gEffects->drawn) live += s->LiveCount();
    char text[128];
    std::snprintf(text, sizeof text, "%zu particle systems, %u particles, %zu flares and cloths",
                  gEffects->drawn.size(), live, gEffects->owned.size());
    return text;
}

void ReleaseEffectsScene() {
    // The scene goes first because its renderers were built from the templates, shaders and
    // textures unloaded below. Its particle systems are not deleted with it, as it holds only
    // pointers to them. Deleting a null scene does nothing.
    delete gEffects;
    gEffects = nullptr;
    UnloadLensFlares();
    UnloadParticleResources();
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();
    TexManager::RemoveAllTextures();
}

}  // namespace render_tool
