/*
 * Loads stadium meshes, goal nets or a vertex-animated banner from the disc and records each as
 * one draw list. The three builders share a path: StartView sets up the view, texture memory,
 * shaders and mesh programs, a new Scene is filled, OpenScene writes the opening state, textures
 * and camera, and the renderers then append their draws. The Scene behind gScene owns the loaded
 * data, and DescribeStadiumScene reads its counts and results from there. ReleaseStadiumScene has
 * to run before another scene is built, because a builder simply points gScene at a new one.
 */
#include "tools/football-render/StadiumScene.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "camera/GameCamera.h"
#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "gfx/TexManager.h"
#include "platform/GsMemory.h"
#include "render/DrawList.h"
#include "core/Xml.h"
#include "render/FogParams.h"
#include "render/LayeredGrass.h"
#include "render/MeshData.h"
#include "render/MeshPrograms.h"
#include "render/Rsm.h"
#include "render/ShaderPass.h"
#include "render/ShaderManager.h"
#include "render/VertexAnimMesh.h"
#include "scene/GoalNetEntity.h"
#include "scene/GoalNetModel.h"
#include "render/View.h"
#include "tools/football-render/GraphScene.h"
#include "tools/football-render/PrimitivesScene.h"
#include "tools/football-render/ShaderScene.h"

namespace render_tool {
namespace {

constexpr const char* kDirectory = "stadiums\\millbrook\\";
// Renderers are created, and so drawn, in this order.
constexpr const char* kMeshes[] = {"pitch.prim", "pitch_grass.prim", "pitch_markings.prim", "stands.prim", "roof.prim", "goals.prim"};

// Holds whatever the renderers point into, so it lives on the heap and stays at one address until
// release. The files and the grass strips are raw allocations freed by hand; the textures belong
// to the texture manager.
struct Scene {
    std::vector<char*> files;
    std::vector<int> sizes;
    std::vector<std::unique_ptr<Rsm>> renderers;
    std::vector<Texture*> textures;
    Matrix44 world;
    MeshInstanceData data;
    uint32_t batches = 0;
    // The grass scene: the pitch's grass block's layers.
    bool wantGrass = false;
    // An aligned copy of the grass block's packets; null unless the grass scene found that block.
    uint8_t* grassStrips = nullptr;
    GrassChain grass;
    // The banner scene.
    std::unique_ptr<XmlFile> resources;
    std::unique_ptr<VertexAnimMesh> banner;
    // The entries of bannerTimes point at these matrices.
    Matrix44 bannerWorld[3];
    VertexAnimInstance bannerTimes[3];
    // The net scene: the nets over the goals' net block.
    std::vector<std::unique_ptr<GoalNetEntity>> nets;
};
// The current scene, or null before a build and after a release.
Scene* gScene = nullptr;

// One renderer a "tic" block; its texture from the stadium's folder.
void AddMesh(Scene& s, const char* name) {
    const std::string path = std::string(kDirectory) + name;
    int size = 0;
    // The block payloads used below point into this buffer, so it is kept in the scene instead of
    // being freed here.
    char* file = static_cast<char*>(LoadFile_func(nullptr, path.c_str(), &size));
    s.files.push_back(file);
    s.sizes.push_back(size);
    uint32_t offset = 0;
    mesh::Block block;
    std::string error;
    // NextBlock returns false both at the end of the file and on a malformed block; only the error
    // text, tested after the loop, tells them apart.
    while (mesh::NextBlock(file, uint32_t(size), &offset, &block, &error)) {
        if (std::strcmp(block.tag, "tic") != 0) continue;
        // The renderer changes the block in place, so the const has to go.
        char* payload = const_cast<char*>(block.payload);
        if (!mesh::Validate(payload, block.bytes, mesh::kOnePassBuffer, &error))
            FatalErrorf("%s: %s", path.c_str(), error.c_str());
        // A picture named at run time (the boards' "_ADVERTn.pim", which the
        // match's adverts entity sets) is not in the stadium's folder: the
        // tool's stadium goes without those sub-meshes.
        if (payload[0] == '_') continue;
        // The payload starts with its texture's file name; an empty name means an untextured
        // sub-mesh.
        const bool textured = payload[0] != 0;
        if (s.wantGrass && std::strcmp(payload, "pitch_grass.pim") == 0 && s.grassStrips == nullptr) {
            // The layers read a copy of the strips, addressed for the grass.
            const uint32_t bytes = mesh::PacketBytes(payload);
            // The copy is taken before the Rsm below is made, while the block is still as loaded.
            // It is 16-byte aligned, as DMA data must be.
            s.grassStrips = static_cast<uint8_t*>(MallocAligned(16, bytes));
            std::memcpy(s.grassStrips, mesh::Packets(payload), bytes);
            if (!PrepareGrassStrips(s.grassStrips, bytes)) FatalErrorf("%s: the grass is not grass strips", path.c_str());
            BuildGrassLayerChain(s.grass, s.grassStrips, bytes);
        }
        // The renderer works on the payload itself, which is why the file must outlive it.
        auto rsm = std::make_unique<Rsm>(textured ? "PreLit_Tex_NoSphereCulling" : "PreLit", std::vector<std::string>{},
                                         payload, kDirectory, nullptr, 0, false, true, 0);
        if (textured) {
            const int id = TexManager::LoadTexture((std::string(kDirectory) + payload).c_str(), Texture::kPermanent,
                                                   Texture::kPermanent, nullptr, 0);
            Texture* texture = TexManager::GetTexture(id);
            // Nothing is streamed in this scene, so a texture that was not placed at load time
            // could not be drawn later.
            if (texture == nullptr || !texture->Resident())
                FatalErrorf("football-render: texture %s finds no room in video memory", payload);
            rsm->SetOverrideTexture(texture);
            s.textures.push_back(texture);
        }
        // Batches are laid end to end and their size depends on the stream count, so they are
        // counted by stepping over them: 960 bytes holding batches of 400, 400 and 160 add three.
        for (uint32_t at = 0; at < mesh::PacketBytes(payload); ++s.batches)
            at += mesh::BatchBytes(mesh::Packets(payload) + at, rsm->StreamCount());
        s.renderers.push_back(std::move(rsm));
    }
    if (!error.empty()) FatalErrorf("%s: %s", path.c_str(), error.c_str());
}

}  // namespace

namespace {

// The view comes first because texture memory starts where its buffers end. Shader ids are left to
// the builders, which call GenerateIds once their own loading is done.
void StartView(const char* shaderFilter) {
    View::Init(640, 512, 640, 512, 3, platform::kPsmCt32, platform::kPsmZ24, 2, View::kLayoutDoubleBuffered, 0, 0);
    View::ms_doubleBufferIndex = 0;
    // The stadium's textures behind the screen's buffers, placed
    // permanently (no streaming rings); of the match's shaders only those
    // always loaded (and the mesh scenes' own), whose textures leave them
    // the room.
    TexManager::Init(View::GetFrameBufferMemorySize(), 0, 0);
    TexManager::SetVramMode(2);
    ShaderManager::LoadShaders("globalshaders.xml", "resources\\", shaderFilter);
    MakeVuMicroCodeLibraries();
    InitVuMicroCode();
    gVu1MicroCode->LoadFirstProgram();
    RegisterMeshPrograms();
}

// The caller goes on appending to the list and closes it, so the value returned here is empty and
// unused.
DmaList OpenScene(DrawList& list, const CameraGraphics& camera, const Scene& s) {
    list.OpenOnPacketHeap();
    AppendScreenSetUp(list, View::m_instance.Frame(0), 0x80E0B070u);
    // The nearer surface wins from here on; the textures go up in the list,
    // so that a recording of it carries them.
    list.m_test = 0x50000;
    // 0x50000 turns the depth test on with greater-or-equal, so larger depths are nearer and a
    // later surface at equal depth still draws. The register is written with the same value as the
    // field to keep the two in step.
    Registers(list, {{kGsRegTest1, list.m_test}});
    for (Texture* t : s.textures) t->AppendListUpload(list);
    list.AddCameraMatrices(camera);
    list.AddClipMatrices(camera);
    AddFogParams(list);
    return DmaList();
}

}  // namespace

DmaList BuildStadiumScene(bool grass) {
    StartView(grass ? "MeshScenes" : "AlwaysLoad");
    // The grass settings are in place before AddMesh builds the layer chain.
    if (grass) {
        ResetGrassSettings();
        LoadGrassConfig("resources/grassconfig.xml");
    }
    ShaderManager::GenerateIds();

    gScene = new Scene;
    Scene& s = *gScene;
    // AddMesh reads this flag, so it is set before the first mesh is loaded.
    s.wantGrass = grass;
    for (const char* name : kMeshes) AddMesh(s, name);
    // Centimetres to metres: a vertex at x -5250 lands at -52.5.
    for (int i = 0; i < 3; ++i) s.world.m[i][i] = 0.01f;
    s.data.world = &s.world;

    GameCamera game;
    game.LookAt(GameCamera::kBroadcastPosition, Vector3(-34.0f, 0.0f, 6.0f, 1.0f));
    CameraGraphics camera;
    camera.SetFromGameCamera(game, kFrameWidth, kFrameHeight);

    DrawList list;
    OpenScene(list, camera, s);
    if (grass) {
        // This texture belongs to the shader and not to a mesh, so OpenScene's upload loop does
        // not cover it.
        if (Shader* layers = ShaderManager::ResolveShaderRef("GrassLayersShader"))
            if (Texture* t = layers->FirstPass()->texture) t->AppendListUpload(list);
    }
    for (auto& r : s.renderers) r->Draw(camera, list, nullptr, &s.data);
    // The layers are drawn after the solid meshes, whose depths are then already in the buffer.
    if (grass) {
        s.grass.world = &s.world;
        DrawGrassLayers(s.grass, list, nullptr, camera);
    }
    return list.Close();
}

DmaList BuildNetScene() {
    StartView("AlwaysLoad");
    ShaderManager::GenerateIds();
    gScene = new Scene;
    Scene& s = *gScene;
    // goals.prim must stay last: its file and size are fetched with back() below.
    for (const char* name : {"pitch_grass.prim", "goals.prim"}) AddMesh(s, name);
    for (int i = 0; i < 3; ++i) s.world.m[i][i] = 0.01f;
    s.data.world = &s.world;
    // The nets over the goals' net block, as the match makes them (its
    // renderer has patched the block in place).
    const char* goals = s.files.back();
    uint32_t offset = 0;
    mesh::Block block;
    std::string error;
    const int size = s.sizes.back();
    // The search ends at the first net block that yields nets. They are built on packets inside
    // the file's buffer, so that buffer must outlive them.
    while (s.nets.empty() && mesh::NextBlock(goals, uint32_t(size), &offset, &block, &error)) {
        if (std::strcmp(block.tag, "tic") != 0 || std::strcmp(block.payload, "goalnet.pim") != 0) continue;
        char* payload = const_cast<char*>(block.payload);
        s.nets = GoalNetEntity::BuildFromMesh(mesh::Packets(payload), mesh::PacketBytes(payload),
                                              mesh::FirstBatchStreams(payload), "goals.prim");
    }
    if (s.nets.empty()) FatalErrorf("football-render: goals.prim has no net");
    // A shot at 25 m/s into the middle of the west net's back; the ball
    // then lies against it.
    GoalNetEntity::SetFrameRateScale(50.0f);
    // At 50 frames a second, 25 m/s is 0.5 m a frame. From -50 the ball is at -54 after eight
    // frames, is held at -54.3 from the ninth, and rests there for the remaining feeds.
    float x = -50.0f;
    for (int frame = 0; frame < 60; ++frame) {
        x = std::max(x - 0.5f, -54.3f);
        GoalNetEntity::FeedAllNets(Vector3(x, 1.22f, 0.0f), 50.0f);
    }
    GameCamera game;
    game.LookAt(Vector3(-45.0f, 2.2f, 7.0f, 1.0f), Vector3(-53.5f, 1.1f, 0.0f, 1.0f));
    CameraGraphics camera;
    camera.SetFromGameCamera(game, kFrameWidth, kFrameHeight);
    DrawList list;
    OpenScene(list, camera, s);
    for (auto& r : s.renderers) r->Draw(camera, list, nullptr, &s.data);
    return list.Close();
}

DmaList BuildBannerScene() {
    StartView("MeshScenes");
    gScene = new Scene;
    Scene& s = *gScene;
    // The banner as the stadium's resource document describes it.
    s.resources = std::make_unique<XmlFile>("stadiums\\millbrook\\Resource.xml");
    const XmlNode* element = nullptr;
    // The loop does not stop at a match, so the last StadiumBanner wins. Nodes without a LABEL are
    // passed over before its value is read.
    for (const XmlNode* n = s.resources->RootNode()->FirstChild(); n != nullptr; n = n->NextSibling()) {
        const XmlNode* label = n->SelectSingleNode("LABEL");
        if (std::strcmp(n->NodeName(), "PRIM_MESH") == 0 && label != nullptr &&
            std::strcmp(label->NodeValue(), "StadiumBanner") == 0)
            element = n;
    }
    if (element == nullptr) FatalErrorf("football-render: the stadium's resources have no StadiumBanner");
    // The element belongs to the document, which the scene keeps for as long as the banner.
    s.banner = std::make_unique<VertexAnimMesh>(element, "stadiums/millbrook/banner.vam", "stadiums/millbrook",
                                                "Resource.xml");
    ShaderManager::GenerateIds();
    // Handing these to the scene's texture list makes OpenScene upload them.
    for (const VertexAnimSubMesh* sub : s.banner->Renderers())
        if (Texture* t = sub->GetShader()->FirstPass()->texture) s.textures.push_back(t);

    // Three banners one over the other, at the start, a third and two thirds
    // of the way through the animation.
    for (int k = 0; k < 3; ++k) {
        // Row 3 of the matrix is the translation, so the banners stand at heights 4, 2 and 0. With
        // 60 frames their times would be 0, 20 and 40.
        s.bannerWorld[k].m[3][1] = 2.0f * float(2 - k);
        s.bannerTimes[k].world = &s.bannerWorld[k];
        s.bannerTimes[k].time = float(s.banner->FrameCount()) * float(k) / 3.0f;
    }
    GameCamera game;
    game.LookAt(Vector3(2.0f, 2.8f, -9.0f, 1.0f), Vector3(2.0f, 2.8f, 0.0f, 1.0f));
    CameraGraphics camera;
    camera.SetFromGameCamera(game, kFrameWidth, kFrameHeight);
    DrawList list;
    OpenScene(list, camera, s);
    for (VertexAnimInstance& t : s.bannerTimes) s.banner->Draw(camera, list, nullptr, &t);
    return list.Close();
}

// The tests run from the special scenes to the plain one, because the net and grass scenes also
// fill the mesh counts. Without a scene the text is empty.
std::string DescribeStadiumScene() {
    if (gScene == nullptr) return "";
    char text[160];
    if (gScene->banner != nullptr) {
        std::snprintf(text, sizeof text, "banner of %u frames at times 0, %.2f and %.2f", gScene->banner->FrameCount(),
                      double(gScene->bannerTimes[1].time), double(gScene->bannerTimes[2].time));
        return text;
    }
    if (!gScene->nets.empty()) {
        const GoalNetEntity& west = *gScene->nets.front();
        // The net's nodes are in centimetres with the goal line at x -5250 and the back further
        // negative, so the smallest x is the deepest. A node at -5430 reports 180 cm.
        float deepest = 0.0f;
        for (uint32_t n = 0; n < west.Model()->NodeCount(); ++n)
            deepest = std::min(deepest, west.Model()->Current(uint16_t(n)).x);
        std::snprintf(text, sizeof text, "%zu nets, the west net: %d contacts, its back %.0f cm behind the goal line",
                      gScene->nets.size(), west.Contacts(), double(-5250.0f - deepest));
        return text;
    }
    // The chain exists only if a grass block was found and built.
    if (gScene->grass.chain != nullptr) {
        std::snprintf(text, sizeof text, "%zu meshes, %zu renderers, %u batches, grass: %d layers over %u strips",
                      gScene->files.size(), gScene->renderers.size(), gScene->batches, GetGrassSettings().numLayers,
                      gScene->grass.strips);
        return text;
    }
    std::snprintf(text, sizeof text, "%zu meshes, %zu renderers, %u batches", gScene->files.size(),
                  gScene->renderers.size(), gScene->batches);
    return text;
}

// Frees users before what they use: nets and renderers before the files, the grass chain before
// its strips, and the banner before the document, which goes with the Scene. The managers are
// emptied last, and also when no scene was built.
void ReleaseStadiumScene() {
    if (gScene != nullptr) {
        gScene->nets.clear();
        gScene->renderers.clear();
        gScene->banner.reset();
        FreeGrassChain(gScene->grass);
        if (gScene->grassStrips != nullptr) Free(gScene->grassStrips);
        for (char* f : gScene->files) Free(f);
        delete gScene;
        gScene = nullptr;
    }
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();
    TexManager::RemoveAllTextures();
}

}  // namespace render_tool
