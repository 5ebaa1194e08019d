// The resources the match's characters share, taken before they are made
// and let go when the match ends.
#include <cstdio>

#include "core/ChunkFile.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "platform/Print.h"
#include "scene/OfficialEntity.h"
#include "scene/PlayerEntity.h"
#include "scene/character/AiAnimEntity.h"

namespace {

constexpr int32_t kGenericHeadChunk = 0;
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
    FreeChunk(kGenericHeadChunk);
    OfficialEntity::FreeDescription();
}

bool AiAnimEntity::IsChunkLoaded(int32_t index) { return index >= 0 && index < 3 && gChunks[index] != nullptr; }

void AiAnimEntity::FreeResources() {
    for (int32_t i = 0; i < 3; ++i) FreeChunk(i);
    OfficialEntity::FreeDescription();
    PlayerEntity::FreePlayerResources();
}
