#include "app/modules/ogmenus/MenuKits.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/modules/ogmenus/EditMenu.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "gfx/BitMap.h"
#include "gfx/TexManager.h"
#include "menu/graphics/MenuPlayer.h"
#include "render/HardSkinned.h"
#include "render/SkinnedMaterials.h"
#include "render/SoftSkinned.h"

namespace {

constexpr const char* kBodyMesh = "characters/PLAYER_BODY.hsm2";
constexpr const char* kHeadMesh = "characters/PLAYER_HEAD.ssm";

struct Dress {
    ModelManager::MaterialType type;
    const char* file;
};
// The match's stand-in home kit until the menus compose the team's own.
constexpr Dress kDress[] = {{ModelManager::kShirtShorts, "home_kit.pim"}, {ModelManager::kSleeveSocks, "home_socks.pim"},
                            {ModelManager::kSkin, "skin.pim"},            {ModelManager::kBoot, "boots.pim"},
                            {ModelManager::kFace, "face.pim"},            {ModelManager::kHair, "hair.pim"}};
constexpr int kDressCount = int(sizeof kDress / sizeof kDress[0]);

int gTextureIds[kDressCount] = {-1, -1, -1, -1, -1, -1};
// The pictures' files: their bitmaps read the texels in place.
void* gImages[kDressCount] = {};
bool gBodyMade = false, gHeadMade = false;

void* ReadWhole(const char* path, int* size) {
    void* file = LoadFile_func(nullptr, path, size);
    if (file == nullptr || *size <= 0) {
        if (file != nullptr) Free(file);
        LogPrintf(kLogInfo, "Menu figure: %s is not on the disc\n", path);
        return nullptr;
    }
    return file;
}

}  // namespace

bool MenuKits::ms_loaded = false;
bool MenuKits::ms_failed = false;

bool MenuKits::Load() {
    if (ms_loaded) return true;
    if (ms_failed) return false;
    int size = 0;
    if (void* body = ReadWhole(kBodyMesh, &size)) {
        HardSkinnedManager::ConstructMesh(body, SkinnedMeshBaseName(kBodyMesh).c_str(), size, true);
        gBodyMade = true;
    }
    if (void* head = ReadWhole(kHeadMesh, &size)) {
        SoftSkinnedManager::ConstructMesh(head, SkinnedMeshBaseName(kHeadMesh).c_str(), size, true);
        gHeadMade = true;
    }
    bool all = gBodyMade && gHeadMade;
    for (int i = 0; i < kDressCount; ++i) {
        const std::string path = std::string("characters/") + kDress[i].file;
        void* image = ReadWhole(path.c_str(), &size);
        if (image == nullptr) {
            all = false;
            continue;
        }
        auto* bitmap = new BitMap(false);
        bitmap->InitPim(image, uint32_t(size), kDress[i].file);
        // The menus hold what permanent memory the front end leaves: the
        // figure's pictures stream through the second ring, as the menu
        // player's own textures do.
        gTextureIds[i] = TexManager::AddTex(bitmap, kDress[i].file, Texture::kPath3, Texture::kPath3, nullptr, false);
        if (Texture* t = TexManager::GetTexture(gTextureIds[i])) t->m_ringClass = 1;
        gImages[i] = image;
    }
    if (!all) {
        ResetMenuPlayerTextures();
        ms_failed = true;
        return false;
    }
    ms_loaded = true;
    return true;
}

bool MenuKits::DressMenuPlayer(MenuPlayer& player) {
    if (!Load()) return false;
    player.AddHardMesh(kBodyMesh);
    player.AddSoftMesh(kHeadMesh);
    for (int i = 0; i < kDressCount; ++i) player.SetMaterial(kDress[i].type, TexManager::GetTexture(gTextureIds[i]));
    LogPrintf(kLogInfo, "Menu figure: %s and %s in %s, target menuplayer%d\n", kBodyMesh, kHeadMesh, kDress[0].file,
              int(player.Slot() + 1));
    return true;
}

void MenuKits::ResetMenuPlayerTextures() {
    KzEditPlayerStatsMenu::ReleaseFigure();
    for (int i = 0; i < kDressCount; ++i) {
        if (gTextureIds[i] >= 0) TexManager::RemoveTex(gTextureIds[i]);
        gTextureIds[i] = -1;
        if (gImages[i] != nullptr) Free(gImages[i]);
        gImages[i] = nullptr;
    }
    if (gBodyMade) HardSkinnedManager::RemoveMesh(SkinnedMeshBaseName(kBodyMesh).c_str());
    if (gHeadMade) SoftSkinnedManager::RemoveMesh(SkinnedMeshBaseName(kHeadMesh).c_str());
    gBodyMade = gHeadMade = false;
    ms_loaded = ms_failed = false;
}
