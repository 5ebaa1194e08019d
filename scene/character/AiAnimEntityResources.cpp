// The resources the match's characters share, taken before they are made
// and let go when the match ends.
#include <cstdio>

#include "core/ChunkFile.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "gfx/PictureLists.h"
#include "platform/Print.h"
#include "scene/OfficialEntity.h"
#include "scene/PlayerEntity.h"
#include "scene/character/AiAnimEntity.h"

namespace {

constexpr int32_t kGenericHeadChunk = 0;
// The collections' groups of the chunk's "hbmp" and "hact" entries.
constexpr const char* kGenericHeadBitmaps = "GenericHeadBitmaps";
constexpr const char* kGenericHeadPalettes = "GenericHeadPalettes";
void* gChunks[3] = {};

void FreeChunk(int32_t index) {
    if (gChunks[index] != nullptr) Free(gChunks[index]);
    gChunks[index] = nullptr;
}

}  // namespace

int32_t AiAnimEntity::LoadResources(uint32_t random) {
    int32_t chunks = 0;
    for (int32_t i = 0; i < 3; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "chunks/%s.cft", kChunkFiles[i]);
        if (gChunks[i] == nullptr && FileSystem::FileExists(path)) gChunks[i] = ChunkFile::Load(kChunkFiles[i]);
        chunks += gChunks[i] != nullptr;
    }
    OfficialEntity::LoadOfficialResources(random);
    const int32_t officialKit = OfficialEntity::LoadKitTextures();
    const int32_t templates = PlayerEntity::LoadPlayerResources();
    platform::Printf(
        "Characters: resources loaded: %d of 3 chunk files, player description %s, official description %s, %d "
        "officials' kit pictures, %d shirt templates\n",
        int(chunks), PlayerEntity::GetDescription() != nullptr ? "read" : "absent",
        OfficialEntity::GetDescription() != nullptr ? "read" : "absent", int(officialKit), int(templates));
    return officialKit;
}

void AiAnimEntity::Initialise() {
    // The faces are composed while the generic heads' pictures are loaded;
    // the collections read the chunk's bytes in place, so its pictures and
    // palettes leave them before the chunk goes.
    const int32_t faces = PlayerEntity::MakeFaceTextures();
    if (gChunks[kGenericHeadChunk] != nullptr)
        platform::Printf("Characters: %d face textures composed from the generic heads\n", int(faces));
    if (gPictureList != nullptr) gPictureList->RemoveLabel(kGenericHeadBitmaps);
    if (gAnimationList != nullptr) gAnimationList->RemoveLabel(kGenericHeadPalettes);
    FreeChunk(kGenericHeadChunk);
    OfficialEntity::FreeDescription();
}

bool AiAnimEntity::IsChunkLoaded(int32_t index) { return index >= 0 && index < 3 && gChunks[index] != nullptr; }

void AiAnimEntity::FreeResources() {
    if (gPictureList != nullptr) gPictureList->RemoveLabel(kGenericHeadBitmaps);
    if (gAnimationList != nullptr) gAnimationList->RemoveLabel(kGenericHeadPalettes);
    for (int32_t i = 0; i < 3; ++i) FreeChunk(i);
    PlayerEntity::FreeFaceTextures();
    OfficialEntity::FreeDescription();
    PlayerEntity::FreePlayerResources();
}
