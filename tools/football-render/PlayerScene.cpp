/*
 * Builds a display list that draws one or two posed, skinned football players, and keeps what that
 * list needs in a single heap-allocated scene. Building runs from view, texture memory and
 * vector-unit set-up, through skeleton, meshes and textures, to two batches, one hard-skinned for
 * bodies and shadows and one soft-skinned for the head. The players share one joint store and
 * differ in world matrix and textures. The description reads counters that the batches hold after
 * a build. Releasing the scene must come before another build, because building overwrites the
 * scene pointer.
 */
#include "tools/football-render/PlayerScene.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "anim/layer/SkeletonHierarchy.h"
#include "menu/text/Fonts.h"
#include "scene/ShirtText.h"
#include "camera/GameCamera.h"
#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "app/MatchKits.h"
#include "data/StaticTeamData.h"
#include "data/StatsDatabase.h"
#include "data/StatsFiles.h"
#include "data/StatsRatings.h"
#include "gfx/BitMap.h"
#include "gfx/Kit.h"
#include "gfx/LayerTemplate.h"
#include "gfx/PimWriter.h"
#include "gfx/TexManager.h"
#include "platform/GsMemory.h"
#include "render/DrawList.h"
#include "render/FogParams.h"
#include "render/LightSet.h"
#include "render/MeshPrograms.h"
#include "render/Shader.h"
#include "render/SkinPrograms.h"
#include "render/SkinnedBatches.h"
#include "render/View.h"
#include "tools/football-render/GraphScene.h"
#include "tools/football-render/PrimitivesScene.h"
#include "tools/football-render/ShaderScene.h"

namespace render_tool {
namespace {

// Must stay at one address once built: the joint store and the bindings are given pointers to
// members of this struct. That is why it is created with new and never copied or moved.
struct Scene {
    SkeletonHierarchy hierarchy;
    Matrix44* joints = nullptr;  // two buffers
    // Alias of joints, kept as a separate member so that the store can take its address. It owns
    // nothing, and only joints is freed.
    Matrix44* base = nullptr;
    // index is the buffer being written, and perBuffer is the number of matrices in each, so
    // buffer k begins at joints + k * perBuffer.
    int32_t index = 0, perBuffer = 0;
    SkinJointStore store;
    Matrix44 world;
    Shader shader, shadowShader;
    std::vector<Texture*> textures;
    // Pool blocks to be returned with Free on release: mesh files, kit templates and the images
    // made by PlainTexture.
    std::vector<void*> files;
    // Each binding is declared before the model built on it, so plain destruction, which runs in
    // reverse order, also drops the model first.
    std::unique_ptr<HardSkinBinding> hardBinding;
    std::unique_ptr<HardSkinnedModel> body;
    // The kit scene's second player, beside the first.
    Matrix44 otherWorld;
    std::unique_ptr<HardSkinBinding> otherBinding;
    // Stays null outside the kit scene, so it is tested before being added to the batch.
    std::unique_ptr<HardSkinnedModel> other;
    std::unique_ptr<SoftSkinBinding> softBinding;
    std::unique_ptr<SoftSkinnedModel> head;
    HardSkinnedBatch hard;
    SoftSkinnedBatch soft;
};
// Null until a build and again after a release. The other two entry points test it, so calling
// them without a scene is harmless to them.
Scene* gScene = nullptr;

// Makes a 16 x 16 true-colour image, encodes it as a PIM in memory and hands it to BitMap, so no
// texture file is needed. The result is non-null and resident, since failure ends the program.
Texture* PlainTexture(Scene& s, const char* name, uint8_t r, uint8_t g, uint8_t b) {
    PimImage p;
    p.width = p.height = 16;
    p.clutCount = 0;
    p.translucency = 1;
    std::vector<uint8_t> texels(16 * 16 * 4);
    for (size_t i = 0; i < texels.size(); i += 4) {
        // A darker band across the middle, so the faces show their mapping.
        const bool band = (i / 4) / 16 >= 6 && (i / 4) / 16 < 10;
        // The products are computed as int, so they don't wrap at 255: a red of 210 gives 630 / 4
        // = 157 in the band. Alpha 0x80 is full opacity on the GS.
        texels[i] = uint8_t(band ? r * 3 / 4 : r), texels[i + 1] = uint8_t(band ? g * 3 / 4 : g);
        texels[i + 2] = uint8_t(band ? b * 3 / 4 : b), texels[i + 3] = 0x80;
    }
    p.levels = {texels};
    const std::vector<uint8_t> bytes = WritePim(p);
    // The encoded bytes move from the vector, which dies on return, to an aligned block that the
    // scene keeps until release.
    auto* image = static_cast<uint8_t*>(MallocAligned(64, uint32_t(bytes.size())));
    std::memcpy(image, bytes.data(), bytes.size());
    s.files.push_back(image);
    auto* bitmap = new BitMap(false);
    bitmap->InitPim(image, uint32_t(bytes.size()), name);
    const int id = TexManager::AddTex(bitmap, name, Texture::kPermanent, Texture::kPermanent, nullptr, true);
    Texture* texture = TexManager::GetTexture(id);
    if (texture == nullptr || !texture->Resident()) FatalErrorf("football-render: texture %s finds no room", name);
    s.textures.push_back(texture);
    return texture;
}

// A team's first kit part composed on the disc's template, as the match
// makes it: 8-bit, 128 x 128, placed for good.
Texture* KitTexture(Scene& s, const char* name, const StaticTeamData& team, int part, const LayerTemplate& templ) {
    // The template has to be the one for the same part number; the caller pairs them by index.
    // Both kits[0] and kits[2] are passed, whichever part is being composed.
    Kit::KitPartParams p;
    p.team = &team;
    p.teamId = team.teamId;
    p.firstKit = &team.kits[0];
    p.secondKit = &team.kits[2];
    p.templ = &templ;
    p.part = part;
    LayerTexture* composed = Kit::CreateKitPart(p);
    if (composed == nullptr) FatalErrorf("football-render: the kit %s is not composed", name);
    const int id = TexManager::AddTex(MatchKits::KitBitmap(*composed, MatchKits::kTextureSide), name,
                                      Texture::kPermanent, Texture::kPermanent, nullptr, true);
    // The composed layers are the input of KitBitmap, so they can go only after that call. They
    // belong to this function, not to the scene.
    delete composed;
    Texture* texture = TexManager::GetTexture(id);
    if (texture == nullptr || !texture->Resident()) FatalErrorf("football-render: texture %s finds no room", name);
    s.textures.push_back(texture);
    return texture;
}

// Loads a character mesh from the disc into the manager.
void LoadMesh(Scene& s, const char* path, bool soft) {
    int size = 0;
    void* file = LoadFile_func(nullptr, path, &size);
    if (file == nullptr) FatalErrorf("football-render: %s is not on the disc", path);
    // The block is recorded for release rather than freed here, because the mesh is constructed
    // from it and must be removed from its manager first.
    s.files.push_back(file);
    const std::string name = SkinnedMeshBaseName(path);
    if (soft) SoftSkinnedManager::ConstructMesh(file, name.c_str(), size, false);
    else HardSkinnedManager::ConstructMesh(file, name.c_str(), size, false);
}

// Row-vector convention: the X axis maps to (cos, sin), turning towards Y for a positive angle.
// Only four elements are written, so the function counts on a default Matrix44 being the identity.
Matrix44 RotationZ(float radians) {
    Matrix44 m;
    m.m[0][0] = std::cos(radians), m.m[0][1] = std::sin(radians);
    m.m[1][0] = -std::sin(radians), m.m[1][1] = std::cos(radians);
    return m;
}

}  // namespace

DmaList BuildPlayerScene(bool kits, bool back) {
    // The view comes first because the texture manager is started with the frame buffers' memory
    // size, which puts textures clear of them.
    View::Init(640, 512, 640, 512, 3, platform::kPsmCt32, platform::kPsmZ24, 2, View::kLayoutDoubleBuffered, 0, 0);
    View::ms_doubleBufferIndex = 0;
    TexManager::Init(View::GetFrameBufferMemorySize(), 0, 0);
    TexManager::SetVramMode(2);
    MakeVuMicroCodeLibraries();
    InitVuMicroCode();
    gVu1MicroCode->LoadFirstProgram();
    RegisterMeshPrograms();
    RegisterSkinPrograms();
    LoadLightSets("defaultlightsets.xml", "resources\\", LightingConditions{0, 0, 0, 0});

    gScene = new Scene;
    Scene& s = *gScene;
    if (!ReadSkeletonHierarchy(&s.hierarchy, "animation/PLAYER01_SKEL.hir", nullptr))
        FatalErrorScreen("football-render: animation/PLAYER01_SKEL.hir does not read");
    const int n = s.hierarchy.jointCount;
    s.perBuffer = n;
    // Room for 2 * n matrices, one full pose for each buffer.
    s.joints = static_cast<Matrix44*>(MallocAligned(64, uint32_t(2 * n * sizeof(Matrix44))));
    // The pose: the bind pose with the upper arms raised 40 degrees and the
    // left thigh forward, into buffer 0; buffer 1 is being written.
    std::vector<Matrix44> world(n);
    // One forward pass suffices only if each parent has a lower index than its children, since
    // world[parent] is read as already finished.
    for (int j = 0; j < n; ++j) {
        Matrix44 local = s.hierarchy.matrices[j];
        // Multiplying on the left turns the joint in its own space before the bind transform
        // places it, so its offset from the parent is unchanged. 0.7 radians is about 40 degrees,
        // and joint 14 gets the opposite sign to mirror joint 8.
        if (j == 8) local = RotationZ(0.7f) * local;
        if (j == 14) local = RotationZ(-0.7f) * local;
        if (j == 19) {
            Matrix44 x;
            // A turn about X by 0.4 radians, about 23 degrees, with the signs opposite to those a
            // positive angle has in RotationZ's convention.
            x.m[1][1] = std::cos(0.4f), x.m[1][2] = -std::sin(0.4f), x.m[2][1] = std::sin(0.4f), x.m[2][2] = std::cos(0.4f);
            local = x * local;
        }
        const int parent = s.hierarchy.Parent(j);
        world[j] = parent == SkeletonHierarchy::kNoParent || j == 0 ? local : local * world[parent];
        // Both buffers get the same pose, so the picture doesn't depend on which one is read.
        s.joints[j] = world[j];
        s.joints[n + j] = world[j];
    }
    s.base = s.joints;
    s.index = 1;  // the finished buffer is 0
    // The store takes addresses, not values, so base, index and perBuffer must outlive it; being
    // members of the same scene, they do.
    s.store = SkinJointStore{&s.base, &s.index, &s.perBuffer};
    // Skeleton units (1/10000 m) to metres, turned to face the camera.
    for (int i = 0; i < 3; ++i) s.world.m[i][i] = 0.0001f;
    // Negating X and Z together is a half turn about Y. Two sign changes keep the determinant
    // positive, so the triangles' winding survives; negating one axis would mirror the player.
    if (!back) s.world.m[0][0] = -0.0001f, s.world.m[2][2] = -0.0001f;

    LoadMesh(s, "characters/PLAYER_BODY.hsm2", false);
    LoadMesh(s, "characters/PLAYER_SHADOW.hsm2", false);
    LoadMesh(s, "characters/PLAYER_HEAD.ssm", true);
    s.shader.translucency = 1;
    s.shadowShader.translucency = 1;
    // The kit scene shows its texels as they are: full ambient, no shadow.
    const LightSet* lights = kits ? nullptr : LightSets::Main();
    using namespace ModelManager;
    Texture* skin = PlainTexture(s, "skin", 210, 160, 120);
    Texture* boots = PlainTexture(s, "kit_boots", 30, 30, 30);
    // Shared by both players: meshes go in first, then a material for each surface, and Initialise
    // comes last. Skin and boots are the same textures for everyone, while shirt and socks come
    // from the caller.
    auto dress = [&](HardSkinnedModel& body, Texture* shirt, Texture* socks) {
        body.AddMesh("characters/PLAYER_BODY.hsm2");
        body.AddMesh("characters/PLAYER_SHADOW.hsm2");
        body.SetMaterial(kShirtShorts, &s.shader, shirt, kFirst);
        body.SetMaterial(kSleeveSocks, &s.shader, socks, kFirst);
        body.SetMaterial(kBoot, &s.shader, boots, kFirst);
        body.SetMaterial(kSkin, &s.shader, skin, kFirst);
        body.SetMaterial(kShadow, &s.shadowShader, nullptr, kFirst);
        if (back) {
            // The name and number plates over the shirt.
            LoadPlayerFonts();
            const ShirtText::Measure fonts;
            const ShirtText::Fitted name = ShirtText::Fit(ShirtText::Name{u"MARSHALL", 0}, ShirtText::kNameWidth, fonts);
            const uint32_t red = 0xC81E28, white = 0xFFFFFF;
            const std::pair<MaterialType, BitMap*> plates[] = {
                {kName, ShirtText::DrawText(name.text, name.slot, name.spacing, ShirtText::kNameWidth,
                                            ShirtText::kNameHeight, red, white)},
                {kNumber, ShirtText::DrawNumber(10, ShirtText::kNumberWidth, ShirtText::kNumberHeight, red, white)},
                {kShortsNumber,
                 ShirtText::DrawNumber(10, ShirtText::kNumberWidth, ShirtText::kNumberHeight, red, white)}};
            for (const auto& [type, bitmap] : plates) {
                // A null bitmap is taken to mean that the fonts did not load.
                if (bitmap == nullptr) FatalErrorScreen("football-render: the player fonts are not on the disc");
                char label[16];
                // The material number keeps the three labels apart, and the 16-byte buffer leaves
                // five characters for it.
                std::snprintf(label, sizeof label, "_plate%d.pim", int(type));
                const int id = TexManager::AddTex(bitmap, label, Texture::kPermanent, Texture::kPermanent, nullptr, true);
                Texture* texture = TexManager::GetTexture(id);
                if (texture == nullptr || !texture->Resident()) FatalErrorf("football-render: texture %s finds no room", label);
                s.textures.push_back(texture);
                body.SetMaterial(type, &s.shader, texture, kThird);
            }
        }
        body.Initialise();
    };
    s.hardBinding = std::make_unique<HardSkinBinding>(&s.world, nullptr, lights, n - 1, &s.store);
    s.body = std::make_unique<HardSkinnedModel>(s.hardBinding.get());
    if (!kits) {
        dress(*s.body, PlainTexture(s, "kit_shirt", 200, 30, 40), PlainTexture(s, "kit_socks", 240, 240, 240));
    } else {
        // The stats database's first two teams in their composed first
        // kits: the first on the left (the camera's), the second 1.2 m to
        // its right.
        static FileLayerSource source;
        StatsDatabase& db = gStatsDatabase;
        // The database is global and outlives this call, so the source it is pointed at is static
        // rather than a local.
        db.SetFileSource(&source);
        StatsWeightings::Load(source);
        db.SelectDataSet(0, 1);
        db.LoadAgeingStats();
        db.LoadDataForOutgame();
        if (db.NumTeams() < 2) FatalErrorScreen("football-render: the stats database has fewer than two teams");
        static const char* const kTemplates[2] = {"resources/global/kits/SHIRT_SHORTS.lyr2",
                                                  "resources/global/kits/SLEEVE_SOCKS.lyr2"};
        LayerTemplate templates[2];
        for (int part = 0; part < 2; ++part) {
            int size = 0;
            void* file = LoadFile_func(nullptr, kTemplates[part], &size);
            if (file == nullptr) FatalErrorf("football-render: %s is not on the disc", kTemplates[part]);
            s.files.push_back(file);
            templates[part] = LayerTemplate::Read(file, uint32_t(size), kTemplates[part]);
        }
        StaticTeamData teams[2];
        for (int t = 0; t < 2; ++t) {
            db.LoadTeamFullData(int16_t(t), teams[t]);
            // Overrides whatever the load put in the six selections.
            for (int i = 0; i < 6; ++i) teams[t].kitSelection[i] = 1;
        }
        // Copied before the shift below, so both players have the same scale and turn and differ
        // only in X. The camera looks along +Z, which puts +0.6 on its left.
        s.otherWorld = s.world;
        s.world.m[3][0] = 0.6f;
        s.otherWorld.m[3][0] = -0.6f;
        s.otherBinding = std::make_unique<HardSkinBinding>(&s.otherWorld, nullptr, lights, n - 1, &s.store);
        s.other = std::make_unique<HardSkinnedModel>(s.otherBinding.get());
        dress(*s.body, KitTexture(s, "_kit0_shirt.pim", teams[0], 0, templates[0]),
              KitTexture(s, "_kit0_socks.pim", teams[0], 1, templates[1]));
        dress(*s.other, KitTexture(s, "_kit2_shirt.pim", teams[1], 0, templates[0]),
              KitTexture(s, "_kit2_socks.pim", teams[1], 1, templates[1]));
    }
    // The inverse bind table is advanced by one and the count is n - 1, so it covers joint 1 to
    // the last and leaves out the root. The head follows s.world, hence the first player.
    s.softBinding = std::make_unique<SoftSkinBinding>(&s.world, nullptr, lights, n - 1, &s.store,
                                                      s.hierarchy.inverseBindMatrices + 1, 0);
    s.head = std::make_unique<SoftSkinnedModel>(s.softBinding.get());
    s.head->AddMesh("characters/PLAYER_HEAD.ssm");
    s.head->SetMaterial(kFace, &s.shader, skin, kFirst);
    s.head->SetMaterial(kHair, &s.shader, PlainTexture(s, "hair", 60, 40, 20), kFirst);
    s.head->Initialise();
    s.hard.shadows = 1;

    GameCamera game;
    game.LookAt(Vector3(0.0f, 1.6f, -4.0f, 1.0f), Vector3(0.0f, 1.0f, 0.0f, 1.0f));
    CameraGraphics camera;
    camera.SetFromGameCamera(game, kFrameWidth, kFrameHeight);

    DrawList list;
    list.OpenOnPacketHeap();
    AppendScreenSetUp(list, View::m_instance.Frame(0), 0x80307030u);
    // The list's own copy of the test setting is kept equal to the register written next.
    list.m_test = 0x50000;
    Registers(list, {{kGsRegTest1, list.m_test}});
    // Texture uploads go into the list ahead of the draws that sample them.
    for (Texture* t : s.textures) t->AppendListUpload(list);
    list.AddCameraMatrices(camera);
    list.AddClipMatrices(camera);
    AddFogParams(list);
    s.hard.Clear();
    s.soft.Clear();
    s.hard.AddModel(s.body.get());
    if (s.other) s.hard.AddModel(s.other.get());
    s.soft.AddModel(s.head.get());
    // Every model is in its batch before the frame is prepared, and both batches are prepared
    // before either one draws.
    s.hard.PrepareFrame(camera, list);
    s.soft.PrepareFrame(camera, list);
    s.hard.Draw(camera, list, nullptr, nullptr);
    s.soft.Draw(camera, list, nullptr, nullptr);
    return list.Close();
}

std::string DescribePlayerScene() {
    if (gScene == nullptr) return "";
    char text[160];
    std::snprintf(text, sizeof text, "%u hard materials, %u soft materials, %u shadow casters", gScene->hard.drawCount,
                  gScene->soft.drawCount, gScene->hard.casterCount);
    return text;
}

void ReleasePlayerScene() {
    if (gScene != nullptr) {
        // Teardown runs from user to used: models, then the hard meshes in their manager, then the
        // file blocks those were constructed from. Light sets and textures are dropped even when
        // no scene exists.
        gScene->body.reset();
        gScene->other.reset();
        gScene->head.reset();
        HardSkinnedManager::RemoveResources(FileSystem::LOAD_TYPE_0);
        for (void* f : gScene->files) Free(f);
        gScene->hierarchy.Release();
        Free(gScene->joints);
        delete gScene;
        gScene = nullptr;
    }
    ReleaseLightSets();
    TexManager::RemoveAllTextures();
}

}  // namespace render_tool
