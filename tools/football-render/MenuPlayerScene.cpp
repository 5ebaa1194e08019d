/*
 * Poses and draws one animated player into a menu screen, then lets the rendered target be read
 * back as a PNG. BuildMenuPlayerScene sets the display, texture memory, vector unit programs,
 * lights and shaders up before the player, runs 25 animation frames on the processor and only then
 * writes the drawing list. WriteMenuPlayerTarget reads graphics memory, so it has a picture only
 * after that list has been drawn. What was loaded hangs on gMenuScene until ReleaseMenuPlayerScene
 * takes it down in dependency order.
 */
#include "tools/football-render/MenuPlayerScene.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/PoseProgram.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "gfx/BitMap.h"
#include "gfx/RenderedTexture.h"
#include "gfx/TexManager.h"
#include "menu/graphics/MenuGraphicList.h"
#include "menu/graphics/MenuPlayer.h"
#include "platform/Gs.h"
#include "platform/GsMemory.h"
#include "platform/Png.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/LightSet.h"
#include "render/MeshPrograms.h"
#include "render/References.h"
#include "render/ShaderManager.h"
#include "render/SkinPrograms.h"
#include "render/SkinnedBatches.h"
#include "render/SkinnedMaterials.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "tools/football-render/GraphScene.h"
#include "tools/football-render/PrimitivesScene.h"

namespace render_tool {
namespace {

struct MenuScene {
    std::unique_ptr<FrameBuffer> screen;
    std::unique_ptr<ViewPort> whole;
    // The raw file buffers behind the meshes and textures. They stay loaded for the scene's whole
    // life and are freed only after those resources have been removed.
    std::vector<void*> files;
    std::vector<Texture*> textures;
    std::vector<std::unique_ptr<LightSet>> lights;
    HardSkinnedBatch hard;
    SoftSkinnedBatch soft;
    // Declared last, so it would be destroyed first, ahead of the lights and batches it draws
    // with.
    std::unique_ptr<MenuPlayer> player;
};
MenuScene* gMenuScene = nullptr;

// Callers need no null check, as a missing file stops the program here. The buffer is remembered
// in the scene, which frees it later, so callers must not.
void* ReadDisc(MenuScene& s, const char* path, int* size) {
    void* file = LoadFile_func(nullptr, path, size);
    if (file == nullptr) FatalErrorf("football-render: %s is not on the disc", path);
    s.files.push_back(file);
    return file;
}

Texture* DiscTexture(MenuScene& s, const char* file) {
    const std::string path = std::string("characters/") + file;
    int size = 0;
    void* image = ReadDisc(s, path.c_str(), &size);
    auto* bitmap = new BitMap(false);
    bitmap->InitPim(image, uint32_t(size), file);
    const int id = TexManager::AddTex(bitmap, file, Texture::kPermanent, Texture::kPermanent, nullptr, true);
    Texture* texture = TexManager::GetTexture(id);
    // Residency is checked straight away, so a full texture memory stops with the file's name and
    // not with a wrong picture later.
    if (texture == nullptr || !texture->Resident()) FatalErrorf("football-render: texture %s finds no room", file);
    s.textures.push_back(texture);
    return texture;
}

void LoadMesh(MenuScene& s, const char* path, bool soft) {
    int size = 0;
    void* file = ReadDisc(s, path, &size);
    // The mesh is registered under its base name, derived from the same path that is later given
    // to the player's AddHardMesh or AddSoftMesh.
    const std::string name = SkinnedMeshBaseName(path);
    if (soft) SoftSkinnedManager::ConstructMesh(file, name.c_str(), size, false);
    else HardSkinnedManager::ConstructMesh(file, name.c_str(), size, false);
}

// The front end's light sets under their labels, as its resources make them.
void LoadMenuLights(MenuScene& s) {
    XmlFile document("resources/menus/defaultlightset.xml");
    XmlNode* root = document.RootNode();
    if (root == nullptr) FatalErrorScreen("football-render: resources/menus/defaultlightset.xml does not read");
    for (XmlNode* e = root->SelectSingleNode("LIGHT_SET"); e != nullptr; e = e->NextSibling()) {
        // Each set has its own heap allocation, so the pointer registered under its label stays
        // valid when the vector grows.
        s.lights.push_back(std::make_unique<LightSet>(e, "resources/menus/defaultlightset.xml"));
        References::AddLabel(s.lights.back()->Label().c_str(), References::REF_LIGHT_SET, s.lights.back().get());
    }
}

}  // namespace

DmaList BuildMenuPlayerScene() {
    // The current settings are read, changed and set back, so the fields not named here keep their
    // values.
    DisplaySettings display = GetDisplaySettings();
    display.displayWidth = kFrameWidth;
    display.displayHeight = kFrameHeight;
    SetDisplaySettings(display);
    View::ms_doubleBufferIndex = 0;
    MenuGraphic::ms_displayWidth = int(kFrameWidth);
    MenuGraphic::ms_displayHeight = int(kFrameHeight);
    MenuGraphic::pixelY = 1.0f / float(kFrameHeight);
    // The menus' standard colour 9, the targets' backdrop: the options
    // document's dark blue.
    MenuGraphic::m_StandardColours[MenuPlayer::kClearColourEntry] = RGBA32{24, 40, 72, 128};

    gMenuScene = new MenuScene;
    MenuScene& s = *gMenuScene;
    s.screen = std::make_unique<FrameBuffer>(0, kFrameWidth, kFrameHeight, platform::kPsmCt32, false, false);
    s.whole = std::make_unique<ViewPort>(s.screen.get());
    // The screen has to exist by now, because its size in bytes is what the texture manager is
    // started with.
    TexManager::Init(s.screen->GetSizeInBytes(), 0, 0);
    TexManager::SetVramMode(0);
    MakeVuMicroCodeLibraries();
    InitVuMicroCode();
    gVu1MicroCode->LoadFirstProgram();
    // The skeleton program has to be in its slot before the frames below pose the models.
    gVu0SinglePrograms[0] = SkeletonVuProgram();
    RegisterMeshPrograms();
    RegisterSkinPrograms();
    // Loaded before the player is made, which names its light set by the label
    // "MENU_LIGHTS_PLAYER".
    LoadMenuLights(s);
    ShaderManager::LoadShaders("globalshaders.xml", "resources\\", "OutGame");
    MenuPlayer::SetUpShaders();
    // One step is a fiftieth of a second, so the 25 frames run below make half a second.
    InitAnimationLayer(1.0f / 50.0f);

    LoadMesh(s, "characters/PLAYER_BODY.hsm2", false);
    LoadMesh(s, "characters/PLAYER_HEAD.ssm", true);
    // The targets and the two batches are in place before the player is created and drawn with
    // them.
    MenuPlayer::CreateRenderedTextures();
    MenuPlayer::SetModelRenderers(&s.hard, &s.soft);

    // A player in the left half of the screen, turned a quarter towards
    // his left, showing himself off.
    s.player = std::make_unique<MenuPlayer>(NDCPoint{0.05f, 0.1f, 0.5f, 1.0f}, 0.4f, 256.0f / float(kFrameHeight),
                                            "MENU_LIGHTS_PLAYER", nullptr, false);
    MenuPlayer& player = *s.player;
    player.AddHardMesh("characters/PLAYER_BODY.hsm2");
    player.AddSoftMesh("characters/PLAYER_HEAD.ssm");
    using namespace ModelManager;
    const std::pair<MaterialType, const char*> dress[] = {
        {kShirtShorts, "home_kit.pim"}, {kSleeveSocks, "home_socks.pim"}, {kSkin, "skin.pim"},
        {kBoot, "boots.pim"},           {kFace, "face.pim"},              {kHair, "hair.pim"}};
    // Each picture is loaded and made resident at the moment it is assigned, so the order of the
    // table is also the order of loading.
    for (const auto& [type, file] : dress) player.SetMaterial(type, DiscTexture(s, file));
    if (!player.SetUsingAnimation(MenuPlayer::kPose))
        FatalErrorScreen("football-render: the menu pack has no animation 0500");
    // This sets the target angle only; the current one is m_rotation, which the description
    // reports.
    player.m_targetRotation.y = 25.0f;
    // Half a second of the menus' frames: the models initialise at the
    // first, the pose plays on.
    for (int frame = 0; frame < 25; ++frame) {
        // The model is updated between the begin and end calls of the animation frame, and the
        // camera eases after the frame is complete.
        IAL0_AnimatedSkeleton::BeginAnimationFrame();
        player.UpdateModel();
        IAL0_AnimatedSkeleton::EndAnimationFrame();
        player.EaseCamera();
    }

    DrawList list;
    list.OpenOnPacketHeap();
    // The register packets sit between OpenDirect and CloseDirect; the texture uploads and the
    // player's drawing follow after the close.
    list.OpenDirect();
    s.screen->AddRegisterPacket(list);
    s.whole->SetClearColour(0x80403020);
    s.whole->AddDrawEnvironment(list, true, true);
    list.CloseDirect();
    // The kit, skin and face pictures placed for good, as the front end's
    // resident textures are.
    for (Texture* t : s.textures) t->AppendListUpload(list);
    MenuGraphicList::AddVu1MenuRendererParams(list, s.whole.get());
    // 0x30002 leaves the alpha test off and enables the depth test with "always pass", so earlier
    // depth can't hide what follows.
    MenuGraphic::AddTest1Packet(list, 0x30002);
    player.Draw(s.whole.get(), list, nullptr);
    return list.Close();
}

bool WriteMenuPlayerTarget(const char* path, std::string* error) {
    RenderedTexture* target = MenuPlayer::GetRenderedTexture(0);
    // Looks at target 0 alone. A target without a place in graphics memory has no pixels to read,
    // so this reports an error.
    if (target == nullptr || target->TexelAddress() == kNotResident) {
        *error = "the target menuplayer1 was never placed";
        return false;
    }
    const uint32_t w = target->Width(), h = target->Height();
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // The base is passed in blocks of 256 bytes and the buffer width in units of 64
            // pixels: address 0x100000 becomes 4096 and a width of 256 becomes 4.
            const uint32_t v =
                platform::Gs().Memory().ReadPixel(target->PixelFormat(), target->TexelAddress() / 256, w / 64, x, y);
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            // 16-bit texels: five bits a channel.
            p[0] = uint8_t((v & 0x1F) << 3);
            // The shift by 3 fills the upper five bits, so full intensity comes out as 31 * 8 =
            // 248, not 255.
            p[1] = uint8_t(((v >> 5) & 0x1F) << 3);
            p[2] = uint8_t(((v >> 10) & 0x1F) << 3);
            // The texel's own alpha bit is ignored and the picture is written opaque.
            p[3] = 0xFF;
        }
    return platform::WritePngRgba(path, rgba.data(), w, h, error);
}

std::string DescribeMenuPlayerScene() {
    if (gMenuScene == nullptr || gMenuScene->player == nullptr) return "";
    const MenuPlayer& p = *gMenuScene->player;
    char text[160];
    // The draw counts come from the two batches, so they tell what was drawn, not what was loaded.
    // Text over 159 characters would be cut off.
    std::snprintf(text, sizeof text, "menu player in slot %d, %s, %u hard and %u soft materials, turned %.1f degrees",
                  int(p.Slot()), p.IsInitialised() ? "initialised" : "waiting", gMenuScene->hard.drawCount,
                  gMenuScene->soft.drawCount, double(p.m_rotation.y));
    return text;
}

void ReleaseMenuPlayerScene() {
    if (gMenuScene != nullptr) {
        // The player goes first, while the renderers, animation pack and targets it uses still
        // exist.
        gMenuScene->player.reset();
        MenuPlayer::SetModelRenderers(nullptr, nullptr);
        MenuPlayer::ReleaseAnimationPack();
        TexManager::RemoveAllTextures();
        MenuPlayer::DeleteRenderedTextures();
        HardSkinnedManager::RemoveResources(FileSystem::LOAD_TYPE_0);
        // The buffers are freed only after the textures and meshes made from them have been
        // removed.
        for (void* f : gMenuScene->files) Free(f);
        // The labels point at the scene's light sets, so they are cleared before the delete below
        // destroys those sets.
        References::ClearLabels();
        ReleaseAllHierarchies();
        delete gMenuScene;
        gMenuScene = nullptr;
    }
    // From here on the shared systems are shut down whether or not a scene was built.
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();
    ShutdownAnimationLayer();
}

}  // namespace render_tool
