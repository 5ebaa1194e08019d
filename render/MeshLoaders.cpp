#include "render/MeshLoaders.h"

#include "render/RunStreamFileManager.h"

void LoadHsmChunk(void*, const char*, int, const FileTypeHandler*) {}
void LoadSsmChunk(void*, const char*, int, const FileTypeHandler*) {}

void LoadCompMeshChunk(void* data, const char* entry, int, const FileTypeHandler*) {
    // The chunk file keeps the data: the entry owns nothing.
    if (RunStreamFileManager::m_pInstance != nullptr)
        RunStreamFileManager::m_pInstance->AddData(data, entry, "ChunkFileRsFiles", 0, 0);
}
