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
#include "render/FogParams.h"
#include "render/MeshData.h"
#include "render/MeshPrograms.h"
#include "render/Rsm.h"
#include "render/ShaderPass.h"
#include "render/ShaderManager.h"
#include "render/View.h"
#include "tools/football-render/GraphScene.h"
#include "tools/football-render/PrimitivesScene.h"
#include "tools/football-render/ShaderScene.h"

namespace render_tool {
namespace {

constexpr const char* kDirectory = "stadiums\\millbrook\\";
constexpr const char* kMeshes[] = {"pitch.prim", "stands.prim", "goals.prim"};

struct Scene {
    std::vector<char*> files;
    std::vector<std::unique_ptr<Rsm>> renderers;
    std::vector<Texture*> textures;
    Matrix44 world;
    MeshInstanceData data;
    uint32_t batches = 0;
};
Scene* gScene = nullptr;

// One renderer a "tic" block; its texture from the stadium's folder.
void AddMesh(Scene& s, const char* name) {
    const std::string path = std::string(kDirectory) + name;
    int size = 0;
    char* file = static_cast<char*>(LoadFile_func(nullptr, path.c_str(), &size));
    s.files.push_back(file);
    uint32_t offset = 0;
    mesh::Block block;
    std::string error;
    while (mesh::NextBlock(file, uint32_t(size), &offset, &block, &error)) {
        if (std::strcmp(block.tag, "tic") != 0) continue;
        char* payload = const_cast<char*>(block.payload);
        if (!mesh::Validate(payload, block.bytes, mesh::kOnePassBuffer, &error))
            FatalErrorf("%s: %s", path.c_str(), error.c_str());
        const bool textured = payload[0] != 0;
        auto rsm = std::make_unique<Rsm>(textured ? "PreLit_Tex_NoSphereCulling" : "PreLit", std::vector<std::string>{},
                                         payload, kDirectory, nullptr, 0, false, true, 0);
        if (textured) {
            const int id = TexManager::LoadTexture((std::string(kDirectory) + payload).c_str(), Texture::kPermanent,
                                                   Texture::kPermanent, nullptr, 0);
            Texture* texture = TexManager::GetTexture(id);
            if (texture == nullptr || !texture->Resident())
                FatalErrorf("football-render: texture %s finds no room in video memory", payload);
            rsm->SetOverrideTexture(texture);
            s.textures.push_back(texture);
        }
        for (uint32_t at = 0; at < mesh::PacketBytes(payload); ++s.batches)
            at += mesh::BatchBytes(mesh::Packets(payload) + at, rsm->StreamCount());
        s.renderers.push_back(std::move(rsm));
    }
    if (!error.empty()) FatalErrorf("%s: %s", path.c_str(), error.c_str());
}

}  // namespace

DmaList BuildStadiumScene() {
    View::Init(640, 512, 640, 512, 3, platform::kPsmCt32, platform::kPsmZ24, 2, View::kLayoutDoubleBuffered, 0, 0);
    View::ms_doubleBufferIndex = 0;
    // The stadium's textures behind the screen's buffers, placed
    // permanently (no streaming rings); of the match's shaders only those
    // always loaded, whose textures leave them the room.
    TexManager::Init(View::GetFrameBufferMemorySize(), 0, 0);
    TexManager::SetVramMode(2);
    ShaderManager::LoadShaders("globalshaders.xml", "resources\\", "AlwaysLoad");
    ShaderManager::GenerateIds();
    MakeVuMicroCodeLibraries();
    InitVuMicroCode();
    gVu1MicroCode->LoadFirstProgram();
    RegisterMeshPrograms();

    gScene = new Scene;
    Scene& s = *gScene;
    for (const char* name : kMeshes) AddMesh(s, name);
    for (int i = 0; i < 3; ++i) s.world.m[i][i] = 0.01f;
    s.data.world = &s.world;

    GameCamera game;
    game.LookAt(GameCamera::kBroadcastPosition, Vector3(-34.0f, 0.0f, 6.0f, 1.0f));
    CameraGraphics camera;
    camera.SetFromGameCamera(game, kFrameWidth, kFrameHeight);

    DrawList list;
    list.OpenOnPacketHeap();
    AppendScreenSetUp(list, View::m_instance.Frame(0), 0x80E0B070u);
    // The nearer surface wins from here on; the textures go up in the list,
    // so that a recording of it carries them.
    list.m_test = 0x50000;
    Registers(list, {{kGsRegTest1, list.m_test}});
    for (Texture* t : s.textures) t->AppendListUpload(list);
    list.AddCameraMatrices(camera);
    list.AddClipMatrices(camera);
    AddFogParams(list);
    for (auto& r : s.renderers) r->Draw(camera, list, nullptr, &s.data);
    return list.Close();
}

std::string DescribeStadiumScene() {
    if (gScene == nullptr) return "";
    char text[128];
    std::snprintf(text, sizeof text, "%zu meshes, %zu renderers, %u batches", gScene->files.size(),
                  gScene->renderers.size(), gScene->batches);
    return text;
}

void ReleaseStadiumScene() {
    if (gScene != nullptr) {
        gScene->renderers.clear();
        for (char* f : gScene->files) Free(f);
        delete gScene;
        gScene = nullptr;
    }
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();
    TexManager::RemoveAllTextures();
}

}  // namespace render_tool
