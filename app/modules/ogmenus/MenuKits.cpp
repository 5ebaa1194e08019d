#include "app/modules/ogmenus/MenuKits.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/GameSettings.h"
#include "app/MatchKits.h"
#include "app/modules/ogmenus/EditMenu.h"
#include "core/ChunkFile.h"
#include "core/FileSystem.h"
#include "data/StaticTeamData.h"
#include "data/StatsDatabase.h"
#include "gfx/LayerTemplate.h"
#include "core/MemPool.h"
#include "gfx/BitMap.h"
#include "gfx/PictureLists.h"
#include "gfx/TexManager.h"
#include "menu/graphics/MenuPlayer.h"
#include "render/HardSkinned.h"
#include "render/SkinnedMaterials.h"
#include "render/SoftSkinned.h"
#include "scene/GenericHeadTables.h"
#include "scene/PlayerEntity.h"

namespace {

constexpr const char* kBodyMesh = "characters/PLAYER_BODY.hsm2";
constexpr const char* kHeadMesh = "characters/PLAYER_HEAD.ssm";

struct Dress {
    ModelManager::MaterialType type;
    const char* file;
};
// The stand-in home kit (worn when a team's kit does not compose), then
// what every player of the match wears beside his kit.
constexpr Dress kDress[] = {{ModelManager::kShirtShorts, "home_kit.pim"}, {ModelManager::kSleeveSocks, "home_socks.pim"},
                            {ModelManager::kSkin, "skin.pim"},            {ModelManager::kBoot, "boots.pim"},
                            {ModelManager::kFace, "face.pim"},            {ModelManager::kHair, "hair.pim"}};
constexpr int kDressCount = int(sizeof kDress / sizeof kDress[0]);

int gTextureIds[kDressCount] = {-1, -1, -1, -1, -1, -1};
// The pictures' files: their bitmaps read the texels in place.
void* gImages[kDressCount] = {};
bool gBodyMade = false, gHeadMade = false;

// The kit templates (the goalkeepers' when the disc has them), read with
// the meshes and kept in their files.
constexpr const char* kTemplates[4] = {MatchKits::kShirtTemplate, MatchKits::kSleeveTemplate,
                                       MatchKits::kKeeperShirtTemplate, MatchKits::kKeeperSleeveTemplate};
void* gTemplateFiles[4] = {};
LayerTemplate gTemplates[4];
// The composed kit's two textures and the team and kind they show.
constexpr const char* kTeamKitNames[2] = {"_menukit_shirt.pim", "_menukit_socks.pim"};
int gTeamKitIds[2] = {-1, -1};
int gTeamKitOf = -1;  // team * 2 + keeper
uint32_t gTeamKitShirt = 0;

// The player's composed face and whose it is.
constexpr const char* kFaceName = "_menukit_face.pim";
constexpr const char* kHeadChunk = "genericheadtextures";
// The collections' groups of the head chunk's pictures and palettes.
constexpr const char* kHeadBitmaps = "GenericHeadBitmaps";
constexpr const char* kHeadPalettes = "GenericHeadPalettes";
int gFaceId = -1;
int gFaceOf = -1;

void RemoveFace() {
    if (gFaceId >= 0) TexManager::RemoveTex(gFaceId);
    gFaceId = -1;
    gFaceOf = -1;
}

void RemoveTeamKit() {
    for (int& id : gTeamKitIds) {
        if (id >= 0) TexManager::RemoveTex(id);
        id = -1;
    }
    gTeamKitOf = -1;
}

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
    for (int i = 0; i < 4; ++i) {
        // The goalkeepers' templates are optional, as in the match.
        if (i >= 2 && !FileSystem::FileExists(kTemplates[i])) continue;
        if (void* file = ReadWhole(kTemplates[i], &size)) {
            gTemplateFiles[i] = file;
            gTemplates[i] = LayerTemplate::Read(file, uint32_t(size), kTemplates[i]);
        }
    }
    bool all = gBodyMade && gHeadMade && gTemplateFiles[0] != nullptr && gTemplateFiles[1] != nullptr;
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

bool MenuKits::ComposeTeamKit(int16_t team, bool keeper, uint32_t* shirtColour) {
    if (!Load() || team < 0 || team >= gStatsDatabase.NumTeams()) return false;
    const int of = team * 2 + (keeper ? 1 : 0);
    if (of == gTeamKitOf) {
        if (shirtColour != nullptr) *shirtColour = gTeamKitShirt;
        return true;
    }
    RemoveTeamKit();
    auto data = std::make_unique<StaticTeamData>();
    gStatsDatabase.LoadTeamFullData(team, *data);
    // The team's slot as the match dresses its home side: its outfield or
    // goalkeeper kit, composed at the match's size.
    static const SingleKitData kNoOfficials{};
    const MatchKits::SlotKits kits = MatchKits::KitsOfSlot(keeper ? 1 : 0, *data, *data, kNoOfficials);
    BitMap* parts[2] = {};
    for (int part = 0; part < 2; ++part) {
        const int keeperTemplate = 2 + part;
        const LayerTemplate& templ =
            keeper && gTemplateFiles[keeperTemplate] != nullptr ? gTemplates[keeperTemplate] : gTemplates[part];
        parts[part] = MatchKits::ComposeSlotPart(kits, templ, part, KzGameSettings::m_GameVersion,
                                                 MatchKits::kTextureSide);
    }
    if (parts[0] == nullptr || parts[1] == nullptr) {
        delete parts[0];
        delete parts[1];
        return false;
    }
    gTeamKitShirt = MatchKits::ShirtColour(*parts[0]);
    for (int part = 0; part < 2; ++part) {
        // Through the second ring, as the figure's other pictures.
        gTeamKitIds[part] =
            TexManager::AddTex(parts[part], kTeamKitNames[part], Texture::kPath3, Texture::kPath3, nullptr, true);
        if (Texture* t = TexManager::GetTexture(gTeamKitIds[part])) t->m_ringClass = 1;
    }
    gTeamKitOf = of;
    if (shirtColour != nullptr) *shirtColour = gTeamKitShirt;
    return true;
}

bool MenuKits::ComposePlayerFace(int16_t playerId) {
    if (!Load() || playerId < 0 || playerId >= gStatsDatabase.NumPlayers()) return false;
    if (playerId == gFaceOf) return true;
    RemoveFace();
    char path[64];
    std::snprintf(path, sizeof path, "chunks/%s.cft", kHeadChunk);
    if (gPictureList == nullptr || gAnimationList == nullptr || !FileSystem::FileExists(path)) return false;
    // The pictures and palettes read the chunk's bytes in place: they leave
    // the collections before the chunk goes.
    void* chunk = ChunkFile::Load(kHeadChunk);
    StaticPlayerData record;
    record.playerId = playerId;
    record.likeness = gStatsDatabase.GetPlayerLikenessStats(playerId);
    GenericHeadInfo info = PlayerEntity::HeadInfoOf(record);
    auto* face = new BitMap;
    // As in the match: a head missing some layers shows the ones there are.
    GenericHeadTables::CreatePlayerFace(info, *face);
    gPictureList->RemoveLabel(kHeadBitmaps);
    gAnimationList->RemoveLabel(kHeadPalettes);
    Free(chunk);
    if (face->m_texels == nullptr) {
        delete face;
        return false;
    }
    // Through the second ring, as the figure's other pictures.
    gFaceId = TexManager::AddTex(face, kFaceName, Texture::kPath3, Texture::kPath3, nullptr, true);
    if (Texture* t = TexManager::GetTexture(gFaceId)) t->m_ringClass = 1;
    gFaceOf = playerId;
    return true;
}

bool MenuKits::DressMenuPlayer(MenuPlayer& player, int16_t team, bool keeper, int16_t playerId) {
    if (!Load()) return false;
    player.AddHardMesh(kBodyMesh);
    player.AddSoftMesh(kHeadMesh);
    for (int i = 0; i < kDressCount; ++i) player.SetMaterial(kDress[i].type, TexManager::GetTexture(gTextureIds[i]));
    if (ComposePlayerFace(playerId)) {
        player.SetMaterial(ModelManager::kFace, TexManager::GetTexture(gFaceId));
        LogPrintf(kLogInfo, "Menu figure: player %d's own face, %d x %d\n", int(playerId),
                  int(TexManager::GetTexture(gFaceId)->Bitmap()->m_width),
                  int(TexManager::GetTexture(gFaceId)->Bitmap()->m_height));
    }
    uint32_t shirt = 0;
    if (ComposeTeamKit(team, keeper, &shirt)) {
        player.SetMaterial(ModelManager::kShirtShorts, TexManager::GetTexture(gTeamKitIds[0]));
        player.SetMaterial(ModelManager::kSleeveSocks, TexManager::GetTexture(gTeamKitIds[1]));
        LogPrintf(kLogInfo, "Menu figure: %s and %s in team %d's %s kit (shirt %06X), target menuplayer%d\n",
                  kBodyMesh, kHeadMesh, int(team), keeper ? "goalkeeper" : "outfield", shirt, int(player.Slot() + 1));
        return true;
    }
    LogPrintf(kLogInfo, "Menu figure: %s and %s in %s, target menuplayer%d\n", kBodyMesh, kHeadMesh, kDress[0].file,
              int(player.Slot() + 1));
    return true;
}

void MenuKits::ResetMenuPlayerTextures() {
    KzEditPlayerStatsMenu::ReleaseFigure();
    RemoveTeamKit();
    RemoveFace();
    for (int i = 0; i < 4; ++i) {
        if (gTemplateFiles[i] != nullptr) Free(gTemplateFiles[i]);
        gTemplateFiles[i] = nullptr;
        gTemplates[i] = LayerTemplate{};
    }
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
