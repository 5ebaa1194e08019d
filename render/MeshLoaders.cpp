/*
 * Hands a loaded chunk's data straight to the manager of its kind, under the entry's base name or,
 * for composites, the entry itself.
 */
#include "render/MeshLoaders.h"

#include "render/HardSkinned.h"
#include "render/RunStreamFileManager.h"
#include "render/SoftSkinned.h"

void LoadHsmChunk(void* data, const char* entry, int size, const FileTypeHandler*) {
    HardSkinnedManager::ConstructMesh(data, SkinnedMeshBaseName(entry).c_str(), size, false);
}

void LoadSsmChunk(void* data, const char* entry, int size, const FileTypeHandler*) {
    SoftSkinnedManager::ConstructMesh(data, SkinnedMeshBaseName(entry).c_str(), size, false);
}

// Without a registry instance the chunk is skipped silently, so the registry must exist first.
void LoadCompMeshChunk(void* data, const char* entry, int, const FileTypeHandler*) {
    // The chunk file keeps the data: the entry owns nothing.
    if (RunStreamFileManager::m_pInstance != nullptr)
        RunStreamFileManager::m_pInstance->AddData(data, entry, "ChunkFileRsFiles", 0, 0);
}
