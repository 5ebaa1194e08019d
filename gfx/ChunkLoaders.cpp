#include "gfx/ChunkLoaders.h"

#include "gfx/BitMap.h"
#include "gfx/TexManager.h"

void LoadChunkFileBitmap(void*, const char*, int, const FileTypeHandler*) {}
void LoadChunkFilePalette(void*, const char*, int, const FileTypeHandler*) {}
void LoadGenericHeadBitmap(void*, const char*, int, const FileTypeHandler*) {}
void LoadManagerHeadBitmap(void*, const char*, int, const FileTypeHandler*) {}
void LoadGenericHeadPalette(void*, const char*, int, const FileTypeHandler*) {}
void LoadPimChunk(void* data, const char* entry, int size, const FileTypeHandler*) { LoadPimChunk(data, entry, size); }

int LoadPimChunk(void* data, const char* name, int size) {
    const int known = TexManager::GetTexId(name);
    if (known != -1) return ~known;
    BitMap* bitmap = new BitMap(false);
    bitmap->InitPim(data, size < 0 ? 0u : static_cast<uint32_t>(size), name);
    return TexManager::AddTex(bitmap, name, Texture::kPath3, Texture::kPath3, nullptr, true);
}
