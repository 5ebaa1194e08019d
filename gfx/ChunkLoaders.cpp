/*
 * Hands pictures and palettes from a chunk file to the graphics collections. The bitmap and
 * palette loaders differ in the group name they pass on and share two helpers, while the ".pim"
 * loader builds a bitmap over the chunk's data and registers it as a texture.
 */
#include "gfx/ChunkLoaders.h"

#include "gfx/BitMap.h"
#include "gfx/PictureLists.h"
#include "gfx/TexManager.h"

namespace {

// The chunk's data stays the chunk file's: the collections neither copy nor
// free it. A name already registered keeps its first picture.
void AddBitmap(void* data, const char* entry, int size, const char* group) {
    // The sign test must come before the cast: a size of -1 would become 4294967295 bytes.
    if (gPictureList == nullptr || data == nullptr || size < 0) return;
    gPictureList->AddFromMemory(data, static_cast<uint32_t>(size), entry, group);
}

void AddPalette(void* data, const char* entry, int size, const char* group) {
    if (gAnimationList == nullptr || data == nullptr || size < 0) return;
    gAnimationList->AddFromMemory(data, static_cast<uint32_t>(size), entry, group);
}

}  // namespace

void LoadChunkFileBitmap(void* data, const char* entry, int size, const FileTypeHandler*) {
    AddBitmap(data, entry, size, "ChunkFileBitmaps");
}
void LoadGenericHeadBitmap(void* data, const char* entry, int size, const FileTypeHandler*) {
    AddBitmap(data, entry, size, "GenericHeadBitmaps");
}
void LoadManagerHeadBitmap(void* data, const char* entry, int size, const FileTypeHandler*) {
    AddBitmap(data, entry, size, "ManagerHeadBitmaps");
}
void LoadChunkFilePalette(void* data, const char* entry, int size, const FileTypeHandler*) {
    AddPalette(data, entry, size, "ChunkFilePalettes");
}
void LoadGenericHeadPalette(void* data, const char* entry, int size, const FileTypeHandler*) {
    AddPalette(data, entry, size, "GenericHeadPalettes");
}
void LoadPimChunk(void* data, const char* entry, int size, const FileTypeHandler*) { LoadPimChunk(data, entry, size); }

int LoadPimChunk(void* data, const char* name, int size) {
    const int known = TexManager::GetTexId(name);
    // The complement tells a reused texture from a new one: id 5 comes back as -6, and ~(-6) gives
    // 5 again. No bitmap is built in that case.
    if (known != -1) return ~known;
    BitMap* bitmap = new BitMap(false);
    // A negative size is passed as 0, so that it cannot wrap to a huge length and hide a truncated
    // image.
    bitmap->InitPim(data, size < 0 ? 0u : static_cast<uint32_t>(size), name);
    return TexManager::AddTex(bitmap, name, Texture::kPath3, Texture::kPath3, nullptr, true);
}
